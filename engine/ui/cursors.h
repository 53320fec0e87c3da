// Cursor modes and the mouse cursor on show.
#pragma once

namespace ui {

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
