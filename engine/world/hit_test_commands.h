// The script commands of hit-testing: location queries and collisions.
#pragma once

#include "script/script_api.h"

namespace world {

script::ScriptCommandTable hit_test_script_commands();

// GetLocationName: the name of what lies at the screen point into the
// script's buffer (an address at or below 4096 ends the game).
void GetLocationName(int x, int y, int32_t buffer);

}  // namespace world
