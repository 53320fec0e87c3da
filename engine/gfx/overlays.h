// Screen overlays: text and picture overlays, speech and text windows shown
// as overlays.
#pragma once

namespace gfx {

// Text overlays on show (speech, Display as an overlay).
int text_overlay_count();
// Overlays that take the whole screen's input (a blocking text window).
int complete_overlay_count();
// Removes the text overlays (a skipped speech line).
void remove_text_overlays();

}  // namespace gfx
