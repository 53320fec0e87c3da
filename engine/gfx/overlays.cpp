#include "gfx/overlays.h"

#include "base/not_built.h"

namespace gfx {

std::vector<RenderOverlay> screen_overlays() {
  QAV_NOT_BUILT("gfx::screen_overlays");
  return {};
}

bool complete_screen_overlay_shown() {
  QAV_NOT_BUILT("gfx::complete_screen_overlay_shown");
  return false;
}

void move_overlay_by(int, int, int) { QAV_NOT_BUILT("gfx::move_overlay_by"); }

void remove_overlays_of_type(int /*type*/) { QAV_NOT_BUILT("gfx::remove_overlays_of_type"); }

int text_overlay_count() {
  QAV_NOT_BUILT("gfx::text_overlay_count");
  return 0;
}

void remove_text_overlays() { QAV_NOT_BUILT("gfx::remove_text_overlays"); }

}  // namespace gfx
