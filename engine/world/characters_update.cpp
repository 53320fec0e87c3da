#include "world/characters_update.h"

#include "base/not_built.h"

namespace world {

void stop_moving(int /*character*/) { QAV_NOT_BUILT("world::stop_moving"); }

void update_objects_and_characters() { QAV_NOT_BUILT("world::update_objects_and_characters"); }

}  // namespace world
