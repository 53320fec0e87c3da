// Starts the graphics library without a display, for tests, fuzzers and
// benchmarks that draw into memory bitmaps.
#pragma once

namespace testkit {

// install_allegro(SYSTEM_NONE) once per process, then pin_colour_shifts().
void start_allegro_headless();
// Pins every depth's channel shifts to red high, blue low (15: 10/5/0,
// 16: 11/5/0, 24 and 32: 16/8/0), the layout game data is stored in, and
// selects 8-bit ASCII text.
void pin_colour_shifts();

}  // namespace testkit
