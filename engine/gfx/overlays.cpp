#include "gfx/overlays.h"

#include "base/not_built.h"

namespace gfx {

int text_overlay_count() {
  QAV_NOT_BUILT("gfx::text_overlay_count");
  return 0;
}

bool complete_screen_overlay_shown() {
  QAV_NOT_BUILT("gfx::complete_screen_overlay_shown");
  return false;
}

void remove_text_overlays() { QAV_NOT_BUILT("gfx::remove_text_overlays"); }

}  // namespace gfx
