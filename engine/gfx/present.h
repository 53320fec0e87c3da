// Presenting the frame: the third render step animates the mouse cursor,
// draws the debug console and the pointer into back_buffer, and copies
// back_buffer to the display, shaken, tinted and flipped as the game asks.
// Loops that run their own frames (GUIs, dialogs, text windows) present
// through present_screen_direct and present_and_invalidate.
#pragma once

namespace gfx {

// Set to 1 by begin_room_frame every frame; the screen tint is applied
// only while it is 1 and clears it, so at most once per frame.
extern int screen_tint_request;
// Set by the background-frame change; presenting re-applies the palette.
extern int palette_reapply_request;

// Plug-in hook events of presenting.
constexpr int kPluginPrePresent = 4;
constexpr int kPluginPresentScreen = 0x800;

void present_frame();
// back_buffer to draw_target at (0, shake offset), tinted first when asked.
void present_screen();
// draw_target := the display, then present_screen; the caller restores it.
void present_screen_direct();
// present_screen, the whole screen dirty, draw_target := back_buffer.
void present_and_invalidate();

// The shake offset in screen rows for the current loop counter.
int shake_offset();

// Cursor animation state, back to its start (frame 0, no delay).
void reset_cursor_animation();

}  // namespace gfx
