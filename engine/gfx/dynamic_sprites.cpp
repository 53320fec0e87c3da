#include "gfx/dynamic_sprites.h"

#include "base/not_built.h"

namespace gfx {

void warn_undeleted_dynamic_sprites() { QAV_NOT_BUILT("gfx::warn_undeleted_dynamic_sprites"); }

}  // namespace gfx
