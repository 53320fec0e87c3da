#include "world/areas.h"

#include "base/not_built.h"

namespace world {

void rebuild_walkable_mask() { QAV_NOT_BUILT("world::rebuild_walkable_mask"); }

void rebuild_light_table() { QAV_NOT_BUILT("world::rebuild_light_table"); }

}  // namespace world
