#include "world/objects.h"

#include "base/not_built.h"

namespace world {

void merge_object(int /*object*/) { QAV_NOT_BUILT("world::merge_object"); }

void update_room_objects() { QAV_NOT_BUILT("world::update_room_objects"); }

}  // namespace world
