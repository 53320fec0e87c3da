// Room objects: their commands and their update. Not built yet: its steps say
// so and change nothing.
#pragma once

namespace world {

// MergeObject: draws object `object` into the current background frame for
// good (on = 2).
void merge_object(int object);

// The per-frame step of the room objects that are on: they move along their
// move lists and animate.
void update_room_objects();

}  // namespace world
