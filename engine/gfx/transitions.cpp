#include "gfx/transitions.h"

#include "base/not_built.h"

namespace gfx {

void room_exit_transition() { QAV_NOT_BUILT("gfx::room_exit_transition"); }

}  // namespace gfx
