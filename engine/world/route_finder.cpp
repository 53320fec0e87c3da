#include "world/route_finder.h"

#include "base/not_built.h"

namespace world {

void init_pathfinder() { QAV_NOT_BUILT("world::init_pathfinder"); }

}  // namespace world
