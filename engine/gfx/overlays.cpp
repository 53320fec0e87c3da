#include "gfx/overlays.h"

#include "base/not_built.h"

namespace gfx {

void remove_overlays_of_type(int /*type*/) { QAV_NOT_BUILT("gfx::remove_overlays_of_type"); }

}  // namespace gfx
