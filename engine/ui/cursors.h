// Mouse cursors and cursor modes: which cursor is on show and the picture the
// pointer shows for it.
#pragma once

namespace ui {

// The cursor on show; -1 none.
int current_cursor();
// The pointer shows sprite `sprite` (a frame of the cursor's animation, or
// the cursor's own picture).
void set_pointer_sprite(int sprite);

}  // namespace ui
