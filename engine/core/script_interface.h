// The script interface as a game load registers it: every folder's command
// table, joined in the interface's order, then the engine's data symbols.
#pragma once

#include <vector>

#include "script/script_api.h"

namespace core {

// The folders' command tables in registration order: the script engine's
// own, core's, graphics', the rooms', the user interface's, and last the
// commands bound to the C library.
std::vector<script::ScriptCommandTable> script_interface_tables();

// Registers the tables' commands in that order, then the data symbols and the
// statistics records (register_engine_symbols). Run at every game load,
// before anything is linked.
void register_script_interface();

}  // namespace core
