// The interaction command interpreter: runs one command list of an
// interaction event. The "Run script" command, which runs the thing's script
// handler, is built; lists that hold any other command go to the full
// interpreter, which is not built yet.
#pragma once

#include <cstdint>

namespace data {
class NewInteractionCommandList;
}  // namespace data

namespace script {

constexpr int kCommandRunScript = 1;

// Runs `list` with the event's times-run counter and a command counter; 0
// when every command ran, -1 when a command stopped the list or the list is
// null.
int run_interaction_commandlist(data::NewInteractionCommandList* list, int32_t& times_run, int32_t& command_count);
// The interpreter for lists with the commands beyond "Run script".
int interpret_interaction_commands(data::NewInteractionCommandList* list, int32_t& times_run, int32_t& command_count);

}  // namespace script
