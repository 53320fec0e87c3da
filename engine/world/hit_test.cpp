#include "world/hit_test.h"

#include "base/not_built.h"

namespace world {

int location_type_at(int, int) {
  QAV_NOT_BUILT("world::location_type_at");
  return 0;
}

int hotspot_at(int, int) {
  QAV_NOT_BUILT("world::hotspot_at");
  return 0;
}

}  // namespace world
