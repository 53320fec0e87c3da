#include "gfx/video.h"

#include "base/not_built.h"

namespace gfx {

void PlayFlic(int, int) { QAV_NOT_BUILT("gfx::PlayFlic"); }

}  // namespace gfx
