// The script commands of room changes and room state.
#pragma once

#include "script/script_api.h"

namespace world {

script::ScriptCommandTable room_script_commands();

}  // namespace world
