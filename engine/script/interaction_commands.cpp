/*
 * Offers scripts two commands that read and write a graphical variable by name; each wrapper takes
 * the text out of the script's string and forwards it to the engine function behind it.
 */
#include "script/interaction_commands.h"

#include "script/interaction_events.h"

namespace script {

namespace {

int32_t script_GetGraphicalVariable(ScriptString name) { return GetGraphicalVariable(name.text); }
void script_SetGraphicalVariable(ScriptString name, int32_t value) { SetGraphicalVariable(name.text, value); }

const ScriptCommand kInteractionVariableCommands[] = {
    {"GetGraphicalVariable", script_command<&script_GetGraphicalVariable>},
    {"SetGraphicalVariable", script_command<&script_SetGraphicalVariable>},
};

}  // namespace

ScriptCommandTable interaction_variable_commands() { return kInteractionVariableCommands; }

}  // namespace script
