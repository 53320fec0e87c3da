// Drawing the GUIs into the bitmaps the renderer keeps for them, and the
// mouse-over poll of each GUI the renderer adds to the frame. A GUI draws its
// background colour, border and background picture, then each control in
// number order: buttons (pictures with mouse-over and pushed pictures, or a
// bevelled text button), labels (tokens such as "@score@" expanded), text
// boxes, list boxes with their scroll arrows, sliders and inventory windows;
// disabled controls are greyed out or left out as the game asks.
#pragma once

#include <cstddef>

#include "data/gui.h"

struct BITMAP;

namespace ui {

// Draws GUI `gui` with its controls at (0, 0) of `target` (the draw target).
void draw_gui(int gui, BITMAP* target);
// Follows the mouse over the GUI's controls (mouse-over, mouse-leave).
void poll_gui(int gui);

// Draws `gui` at (x, y) of gfx::draw_target.
void draw_gui_at(data::GUIMain& gui, int x, int y);
// A text box drawn where it stands on the draw target (the conversations'
// parser box, which belongs to no GUI).
void draw_text_box_control(const data::GUITextBox& box);

// Copies `text` to `out` (at most size - 1 characters and the terminator)
// with its tokens expanded: "@score@", "@totalscore@", "@scoretext@",
// "@gamename@" and "@overhotspot@", in any case; anything else stays as it is.
void expand_label_tokens(const char* text, char* out, size_t size);

}  // namespace ui
