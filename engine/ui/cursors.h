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

// The current cursor mode (0 walk, 1 look, 2 use an item, ...).
int cursor_mode();
void set_cursor_mode(int mode);
// Shows cursor `cursor` (7 the wait cursor) without changing the mode.
void set_mouse_cursor(int cursor);
// Back to the current mode's own cursor.
void set_default_cursor();
// True when the cursor on show is the current mode's own cursor.
bool showing_mode_cursor();

}  // namespace ui
