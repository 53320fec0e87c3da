// The anti-aliased scaler: sprites stretched with their edges smoothed, used
// for zoomed characters when the setup asks for it.
#pragma once

struct BITMAP;

namespace gfx {

// Stretches `src` to w x h at (x, y) of `dst`, mask-colour pixels skipped.
void smooth_stretch_sprite(BITMAP* dst, BITMAP* src, int x, int y, int w, int h);

}  // namespace gfx
