// The script commands of the engine core.
#pragma once

#include "script/script_api.h"

namespace core {

// Pause and cutscenes, then the general commands.
script::ScriptCommandTable core_script_commands();

}  // namespace core
