#include "ui/ui_commands.h"

#include "ui/frame_input.h"
#include "ui/input.h"

namespace ui {

namespace {

const ScriptCommand kUiCommands[] = {
    // replays
    {"StartRecording", script_command<&script_StartRecording>},
    // per-frame input
    {"IsButtonDown", script_command<&script_IsButtonDown>},
    {"IsKeyPressed", script_command<&script_IsKeyPressed>},
};

}  // namespace

ScriptCommandTable ui_script_commands() { return kUiCommands; }

}  // namespace ui
