#include "world/inventory.h"

#include "base/not_built.h"

namespace world {

void update_inventory() { QAV_NOT_BUILT("world::update_inventory"); }

}  // namespace world
