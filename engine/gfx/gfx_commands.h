// The script commands of the graphics folder.
#pragma once

#include "script/script_api.h"

namespace gfx {

// Sprites, then raw drawing and screenshots.
script::ScriptCommandTable gfx_script_commands();

}  // namespace gfx
