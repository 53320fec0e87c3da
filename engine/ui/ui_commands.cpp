/*
 * Lists the user-interface commands that game scripts can call, each as a script name paired with
 * a wrapper around its C++ function, and hands the table out through ui_script_commands.
 */
#include "ui/ui_commands.h"

#include "ui/frame_input.h"
#include "ui/input.h"
#include "ui/inventory_window.h"

namespace ui {

namespace {

const script::ScriptCommand kUiCommands[] = {
    // the inventory window
    {"InventoryScreen", script::script_command<&InventoryScreen>},
    // replays
    {"StartRecording", script::script_command<&script_StartRecording>},
    // per-frame input
    {"IsButtonDown", script::script_command<&script_IsButtonDown>},
    {"IsKeyPressed", script::script_command<&script_IsKeyPressed>},
};

}  // namespace

script::ScriptCommandTable ui_script_commands() { return kUiCommands; }

}  // namespace ui
