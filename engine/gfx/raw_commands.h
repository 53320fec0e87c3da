// The script commands of raw drawing on the room background.
#pragma once

#include "script/script_api.h"

namespace gfx {

// RawSaveScreen to RawDrawTriangle, in the interface's order.
script::ScriptCommandTable raw_script_commands();

}  // namespace gfx
