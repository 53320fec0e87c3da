// The script commands of the user-interface folder.
#pragma once

#include "script/script_api.h"

namespace ui {

// The inventory window, replays, then per-frame input.
script::ScriptCommandTable ui_script_commands();

}  // namespace ui
