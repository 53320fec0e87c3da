// The route finder over the walkable areas.
#pragma once

namespace world {

// Prepares the route finder's tables, once at start-up.
void init_pathfinder();

}  // namespace world
