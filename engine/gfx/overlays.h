// Screen overlays: text and picture overlays, speech and text windows shown
// as overlays.
#pragma once

namespace gfx {

// Text overlays on show (speech, Display as an overlay).
int text_overlay_count();
// True while an overlay takes the whole screen's input (a blocking text
// window).
bool complete_screen_overlay_shown();
// Removes the text overlays (a skipped speech line).
void remove_text_overlays();

}  // namespace gfx
