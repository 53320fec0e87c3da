// The world's update of every frame: objects' and characters' animations,
// moves, following and idle views.
#pragma once

namespace world {

void update_objects_and_characters();

}  // namespace world
