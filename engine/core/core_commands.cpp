#include "core/core_commands.h"

#include "core/events.h"
#include "core/general_commands.h"

namespace core {

namespace {

const ScriptCommand kCoreCommands[] = {
    // pause and cutscenes
    {"EndCutscene", script_command<&script_EndCutscene>},
    {"IsGamePaused", script_command<&script_IsGamePaused>},
    {"PauseGame", script_command<&script_PauseGame>},
    {"SkipUntilCharacterStops", script_command<&script_SkipUntilCharacterStops>},
    {"StartCutscene", script_command<&script_StartCutscene>},
    {"UnPauseGame", script_command<&script_UnPauseGame>},
    // general commands
    {"QuitGame", script_command<&QuitGame>},
    {"Random", script_command<&Random>},
};

}  // namespace

ScriptCommandTable core_script_commands() { return kCoreCommands; }

}  // namespace core
