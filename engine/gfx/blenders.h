// Tints, light and translucency: the engine's own blender functions for the
// graphics library's lit and translucent sprite drawing, and the tint step
// that colours a character's or object's picture. A blender gets (x, y, n):
// x the blender colour (the tint colour of a lit draw, the sprite pixel of a
// translucent draw), y the pixel it changes, n the level of the draw; it
// returns the new pixel.
#pragma once

#include <allegro.h>

namespace gfx {

// Hue and saturation of x, value of y lowered by (1 - n / 250), at least 0
// (and at most 1 for levels above 250).
unsigned long tint_blender15(unsigned long x, unsigned long y, unsigned long n);
unsigned long tint_blender16(unsigned long x, unsigned long y, unsigned long n);
unsigned long tint_blender32(unsigned long x, unsigned long y, unsigned long n);
// Hue and saturation of x, value of y.
unsigned long hue_blender15(unsigned long x, unsigned long y, unsigned long n);
unsigned long hue_blender16(unsigned long x, unsigned long y, unsigned long n);
unsigned long hue_blender32(unsigned long x, unsigned long y, unsigned long n);
// Each channel y + (x - y) * n' / 256 with n' = n + 1 for a non-zero n, so
// 255 gives x exactly and 0 gives y; no carry between channels; y's alpha
// byte is kept.
unsigned long translucent_blender32(unsigned long x, unsigned long y, unsigned long n);

// `bmp` drawn lit onto itself at `level` towards (red, green, blue) through
// the translucency blenders: each pixel except the mask colour moves that far
// towards the colour (the screen tint, at level 128).
void draw_lit_in_place(BITMAP* bmp, int red, int green, int blue, int level);

// The library's 15- and 16-bit translucency blenders and
// translucent_blender32, with (red, green, blue) as the blender colour and
// `amount` as its alpha.
void install_translucent_blenders(int red, int green, int blue, int amount);
// draw_trans_sprite of a 32-bit sprite onto a 32-bit memory bitmap through
// translucent_blender32 at opacity `amount`, pixel for pixel the same,
// without a blender call per pixel; mask-colour pixels are skipped. False
// (nothing drawn) when either bitmap is not of that kind.
bool draw_translucent_sprite32(BITMAP* target, BITMAP* sprite, int x, int y, int amount);

// Colours `source` into `destination` (same size): both must share a depth
// above 8 bits, else the warning "Image tint failed - images must both be
// hi-color" is given and the source copied as it is. A luminance below 250
// darkens (the tint blenders), 250 and above keeps the brightness (the hue
// blenders). An amount below 100 blends the tinted picture over the untinted
// one at amount * 25 / 10.
void apply_image_tint(BITMAP* source, BITMAP* destination, int red, int green, int blue, int amount,
                      int luminance);

// ---- Script commands.
// SetAmbientTint: red, green, blue 0..255, opacity and luminance 0..100, else
// the fatal error "!SetTint: invalid parameter. R,G,B must be 0-255, opacity &
// luminance 0-100". Stores the tint every object and character takes (an
// opacity of 0 switches it off), the luminance as luminance x 25 / 10.
void SetAmbientTint(int red, int green, int blue, int opacity, int luminance);
// TintScreen: each of red, green, blue 0..100, else the fatal error
// "!TintScreen: RGB values must be 0-100". All three 0 switch the screen tint
// off; else it is red | green << 8 | blue << 16, each percentage x 25 / 10.
// The whole screen is redrawn.
void TintScreen(int red, int green, int blue);

// Where the drawing code's warnings go: "warnings.log" in the game's debug
// mode (base::debug_warning) unless replaced; nothing while null.
extern void (*graphics_warning)(const char* text);

}  // namespace gfx
