// Mouse cursors and cursor modes. Not built yet: its steps say so and change
// nothing.
#pragma once

namespace ui {

// EnableCursorMode / DisableCursorMode.
void set_cursor_mode_enabled(int mode, bool enabled);
// The mouse bounds back to the whole screen (SetMouseBounds with all four 0).
void reset_mouse_bounds();

}  // namespace ui
