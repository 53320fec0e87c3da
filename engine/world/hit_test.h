// Hit-testing: what lies under a point of the screen (a character, a room
// object or a hotspot).
#pragma once

namespace world {

// What lies at a screen point in game units: 0 nothing, 1 a hotspot, 2 a
// character, 3 an object.
int location_type_at(int x, int y);
// The hotspot at a screen point in game units; 0 none.
int hotspot_at(int x, int y);

}  // namespace world
