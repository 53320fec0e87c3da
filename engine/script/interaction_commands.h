// The script commands of the interaction variables.
#pragma once

#include "script/script_api.h"

namespace script {

ScriptCommandTable interaction_variable_commands();

}  // namespace script
