// Room objects: their commands and their update. Not built yet: its steps say
// so and change nothing.
#pragma once

namespace world {

// MergeObject: draws object `object` into the current background frame for
// good (on = 2).
void merge_object(int object);

}  // namespace world
