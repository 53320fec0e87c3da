// Mouse cursors and cursor modes: which cursor is on show and the picture the
// pointer shows for it.
#pragma once

namespace ui {

// The cursor on show; -1 none.
int current_cursor();
// The pointer shows sprite `sprite` (a frame of the cursor's animation, or
// the cursor's own picture).
void set_pointer_sprite(int sprite);

// EnableCursorMode / DisableCursorMode.
void set_cursor_mode_enabled(int mode, bool enabled);
// The mouse bounds back to the whole screen (SetMouseBounds with all four 0).
void reset_mouse_bounds();

}  // namespace ui
