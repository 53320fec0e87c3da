// Conversations: a dialog topic's options, the player's choice and the
// topic's script.
#pragma once

namespace ui {

// Runs the conversation of `topic` until it ends.
void run_dialog(int topic);

}  // namespace ui
