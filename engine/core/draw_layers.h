// The second render step as the engine runs it: the renderer's draw list of
// sorted room sprites gets the screen overlays, then the GUI layer (each
// shown GUI's picture, redrawn when the GUIs changed, in the game state's
// draw order; a disabled interface may hide them), and is drawn; the frame
// counters and the script step debugger's box go on top.
//
// The third step as the engine runs it: gfx's presenting pieces with the
// cursor animation, the debug console, the pointer and the hotspot the mouse
// moved over between them.
#pragma once

namespace core {

class FrameEnv;

void draw_things();
// Presents the frame: unless gfx says there is nothing to present, the
// plug-ins' pre-present event, the cursor's animation step, the debug
// console, the pointer drawn into back_buffer (and taken away at once while
// the game hides it), the frame shown, the palette re-applied when it waits,
// the pointer removed, the mouse-moves-over event of the hotspot under a
// mouse that moved meanwhile, and the speech's just-finished mark cleared.
void present_frame(FrameEnv& env);

}  // namespace core
