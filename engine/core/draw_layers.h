// The second render step as the engine runs it: the renderer's draw list of
// sorted room sprites gets the screen overlays, then the GUI layer (each
// shown GUI's picture, redrawn when the GUIs changed, in the game state's
// draw order; a disabled interface may hide them), and is drawn; the frame
// counters and the script step debugger's box go on top.
#pragma once

namespace core {

void draw_things();

}  // namespace core
