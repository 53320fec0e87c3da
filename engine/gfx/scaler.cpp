#include "gfx/scaler.h"

#include <allegro.h>

#include "base/not_built.h"

namespace gfx {

void smooth_stretch_sprite(BITMAP* dst, BITMAP* src, int x, int y, int w, int h) {
  QAV_NOT_BUILT("gfx::smooth_stretch_sprite");
  // Until then the library's masked stretch.
  stretch_sprite(dst, src, x, y, w, h);
}

}  // namespace gfx
