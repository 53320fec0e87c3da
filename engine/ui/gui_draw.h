// Drawing the GUIs into the bitmaps the renderer keeps for them, and the
// mouse-over poll of each GUI the renderer adds to the frame.
#pragma once

struct BITMAP;

namespace ui {

// Draws GUI `gui` with its controls at (0, 0) of `target` (the draw target).
void draw_gui(int gui, BITMAP* target);
// Follows the mouse over the GUI's controls (mouse-over, mouse-leave).
void poll_gui(int gui);

}  // namespace ui
