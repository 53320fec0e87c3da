#include "world/inventory.h"

#include "base/not_built.h"

namespace world {

void update_inventory() { QAV_NOT_BUILT("world::update_inventory"); }

void run_inventory_event(int, int) { QAV_NOT_BUILT("world::run_inventory_event"); }

void set_active_inventory(int) { QAV_NOT_BUILT("world::set_active_inventory"); }

void run_inventory_interaction(int, int) { QAV_NOT_BUILT("world::run_inventory_interaction"); }

}  // namespace world
