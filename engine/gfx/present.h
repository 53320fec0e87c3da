// Presenting the frame: the third render step copies back_buffer to the
// display, shaken, tinted and flipped as the game asks. The engine runs it in
// pieces with its own parts between them (the cursor animation, the debug
// console, the pointer and the hotspot the mouse moved over): see
// frame_presentable and the functions after it.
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

// The pieces of presenting, in the order the engine calls them.
// False without a back buffer, and while a room of more than 256 colours is
// being entered (the frame waits for its fade-in): nothing is presented.
bool frame_presentable(bool entering_room);
// The plug-ins' pre-present event.
void begin_present();
// The debug console's last lines across the top of back_buffer (dirty).
void draw_debug_console();
// The plug-ins' present event; unless a plug-in handled it or the screen is
// faded out, back_buffer goes to the display (waiting for the retrace first
// when asked), flipped as the game asks, and draw_target is back_buffer
// again.
void show_frame(bool wait_for_retrace);
// The palette waits for re-applying and the screen is not faded out; the
// engine applies it and clears palette_reapply_request.
bool palette_reapply_due();

// back_buffer to draw_target at (0, shake offset), tinted first when asked.
void present_screen();
// draw_target := the display, then present_screen; the caller restores it.
void present_screen_direct();
// present_screen, the whole screen dirty, draw_target := back_buffer.
void present_and_invalidate();

// The shake offset in screen rows for the current loop counter.
int shake_offset();

}  // namespace gfx
