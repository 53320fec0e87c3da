// Screen overlays: pictures drawn above the room and below the GUIs every
// frame, in screen coordinates, until they are removed (the boxes of text
// display, speech in the background, what scripts place, and the
// complete-screen overlay that hides the room).
#pragma once

#include <vector>

#include "gfx/render.h"

namespace gfx {

constexpr int kAllOverlayTypes = -1;

// The overlays on show, in their order.
std::vector<RenderOverlay> screen_overlays();
// Whether a complete-screen overlay is shown (no room sprites, no tint).
bool complete_screen_overlay_shown();
// Moves overlay `index` by (dx, dy) screen pixels.
void move_overlay_by(int index, int dx, int dy);
// Removes every overlay of `type` (kAllOverlayTypes: every overlay).
void remove_overlays_of_type(int type);

// Text overlays on show (speech, Display as an overlay).
int text_overlay_count();
// True while an overlay takes the whole screen's input (a blocking text
// window).
bool complete_screen_overlay_shown();
// Removes the text overlays (a skipped speech line).
void remove_text_overlays();

}  // namespace gfx
