// The anti-aliased scaler: sprites stretched with their edges smoothed, used
// for zoomed characters when the setup asks for it. Every destination pixel
// is the area-weighted average of the source pixels its footprint covers
// (positions in 1/256 pixel units); the mask colour counts as transparent
// area, and a pixel whose footprint is more than half transparent is left as
// it is. When enlarging, the first and last destination pixels fall on the
// first and last source pixels and those between interpolate. A footprint
// wider or taller than 16 source pixels in both directions is averaged over
// its top-left 16 x 16 pixels only.
//
// Depths 8 (through the current palette, written through the library's
// colour mapping table when one is set), 15, 16, 24 and 32 on either side;
// any other depth, or a source that is the display, draws nothing.
#pragma once

struct BITMAP;

namespace gfx {

// The setup's "antialias" option: zoomed characters are stretched with this
// scaler (unless the game state turns it off). The engine sets it from the
// setup file at start-up.
extern bool smooth_scaling_wanted;

// Stretches the whole of `src` to w x h at (x, y) of `dst`, mask-colour
// pixels transparent.
void smooth_stretch_sprite(BITMAP* dst, BITMAP* src, int x, int y, int w, int h);

// The rectangle (sx, sy, sw, sh) of `src` onto (dx, dy, dw, dh) of `dst`,
// cut to the destination's clipping rectangle without shifting the picture.
// `masked` false counts the mask colour as a colour like any other.
void smooth_stretch_core(BITMAP* src, BITMAP* dst, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                         bool masked);

// The byte positions of red, green and blue inside a 24-bit pixel (the
// library's 24-bit shifts / 8); run by the scaler when either side is 24-bit.
void smooth_prepare_24bit();

}  // namespace gfx
