// TEMPORARY: definitions of the drawing layer's screen globals (see
// screen_globals.h); they go when the drawing layer is merged.
#include "core/screen_globals.h"

int screen_width = 320, screen_height = 200;
int gfx_screen_width = 320, gfx_screen_height = 200;
int resolution_multiplier_x = 1, resolution_multiplier_y = 1;
int text_scale = 1;
BITMAP* back_buffer = nullptr;
BITMAP* real_screen = nullptr;
BITMAP* letterbox_screen = nullptr;
BITMAP* draw_target = nullptr;
int fix_16bit_channels = 0;
int channel_reduce_shifts[3] = {3, 2, 3};
