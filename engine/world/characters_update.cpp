#include "world/characters_update.h"

#include "base/not_built.h"

namespace world {

void stop_moving(int /*character*/) { QAV_NOT_BUILT("world::stop_moving"); }

}  // namespace world
