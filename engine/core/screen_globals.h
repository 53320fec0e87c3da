// TEMPORARY: the screen globals of the drawing layer, which start-up sets.
// The drawing layer (engine/gfx) owns them; when it is merged, delete this
// header and screen_globals_stub.cpp and include the drawing layer's header.
#pragma once

struct BITMAP;

extern int screen_width, screen_height;          // the game screen, in pixels
extern int gfx_screen_width, gfx_screen_height;  // the same, as the drawing code sees it
extern int resolution_multiplier_x, resolution_multiplier_y;
extern int text_scale;
extern BITMAP* back_buffer;
extern BITMAP* real_screen;       // the library's display bitmap
extern BITMAP* letterbox_screen;  // the game screen's band inside it, when letterboxed
extern BITMAP* draw_target;
extern int fix_16bit_channels;
extern int channel_reduce_shifts[3];  // red, green, blue
