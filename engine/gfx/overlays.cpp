#include "gfx/overlays.h"

#include "base/not_built.h"

namespace gfx {

int text_overlay_count() {
  QAV_NOT_BUILT("gfx::text_overlay_count");
  return 0;
}

int complete_overlay_count() {
  QAV_NOT_BUILT("gfx::complete_overlay_count");
  return 0;
}

void remove_text_overlays() { QAV_NOT_BUILT("gfx::remove_text_overlays"); }

}  // namespace gfx
