// The standard dialogs: save, restore, quit and the like.
#pragma once

namespace ui {

// The restore dialog (RestoreGameDialog).
void restore_game_dialog();

}  // namespace ui
