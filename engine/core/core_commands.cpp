/*
 * Lists the script names of the core's commands beside the functions that carry them out, each
 * wrapped by script_command to fit the common table type. core_script_commands hands the list out.
 */
#include "core/core_commands.h"

#include "core/events.h"
#include "core/general_commands.h"

namespace core {

namespace {

// Names are alphabetical within each group and are the spelling scripts use.
const script::ScriptCommand kCoreCommands[] = {
    // pause and cutscenes
    {"EndCutscene", script::script_command<&script_EndCutscene>},
    {"IsGamePaused", script::script_command<&script_IsGamePaused>},
    {"PauseGame", script::script_command<&script_PauseGame>},
    {"SkipUntilCharacterStops", script::script_command<&script_SkipUntilCharacterStops>},
    {"StartCutscene", script::script_command<&script_StartCutscene>},
    {"UnPauseGame", script::script_command<&script_UnPauseGame>},
    // general commands
    {"QuitGame", script::script_command<&QuitGame>},
    {"Random", script::script_command<&Random>},
};

}  // namespace

script::ScriptCommandTable core_script_commands() { return kCoreCommands; }

}  // namespace core
