#include "world/areas.h"

#include "base/not_built.h"

namespace world {

int hotspot_at(int, int) {
  QAV_NOT_BUILT("world::hotspot_at");
  return 0;
}

int region_at(int, int) {
  QAV_NOT_BUILT("world::region_at");
  return 0;
}

void run_hotspot_event(int, int) { QAV_NOT_BUILT("world::run_hotspot_event"); }

void run_region_event(int, int) { QAV_NOT_BUILT("world::run_region_event"); }

void update_location_under(int, int) { QAV_NOT_BUILT("world::update_location_under"); }

}  // namespace world
