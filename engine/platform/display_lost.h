// Losing the X display (the desktop closes, the X server goes away) ends the
// process: Xlib calls its I/O error handler, which may not return, and
// running the program's exit handlers from there would wait for ever on the
// graphics library's own threads. Installed after the library has opened
// the display, the handler calls `report` (which must not touch the display)
// and ends the process at once with `exit_code`.
#pragma once

namespace platform {

using DisplayLostFn = void (*)();
void on_display_lost(DisplayLostFn report, int exit_code);

}  // namespace platform
