#include "world/areas.h"

#include "base/not_built.h"

namespace world {

int region_at(int, int) {
  QAV_NOT_BUILT("world::region_at");
  return 0;
}

int walkable_area_at(int, int) {
  QAV_NOT_BUILT("world::walkable_area_at");
  return 0;
}

bool walkable_area_scaled(int) {
  QAV_NOT_BUILT("world::walkable_area_scaled");
  return false;
}

int area_zoom_at_y(int, int) {
  QAV_NOT_BUILT("world::area_zoom_at_y");
  return 100;
}

void rebuild_walkable_mask() { QAV_NOT_BUILT("world::rebuild_walkable_mask"); }

void move_to_walkable_area(int) { QAV_NOT_BUILT("world::move_to_walkable_area"); }

void rebuild_light_table() { QAV_NOT_BUILT("world::rebuild_light_table"); }

void run_hotspot_event(int, int) { QAV_NOT_BUILT("world::run_hotspot_event"); }

void run_region_event(int, int) { QAV_NOT_BUILT("world::run_region_event"); }

void update_location_under(int, int) { QAV_NOT_BUILT("world::update_location_under"); }

}  // namespace world
