#include "script/interaction_interpreter.h"

#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "base/not_built.h"
#include "data/interactions.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_runs.h"

namespace script {

namespace {

constexpr int kRunScriptProgress = 4001;

bool only_run_script(const data::NewInteractionCommandList& list) {
  const int count = list.command_count < data::kMaxInteractionCommands ? list.command_count : data::kMaxInteractionCommands;
  for (int i = 0; i < count; i++)
    if (list.commands[i].type != kCommandRunScript) return false;
  return true;
}

// The "Run script" command: the target's handler, queued behind a running
// script or run at once. -1 when it changed the room.
int run_script_handler(const data::NewInteractionCommand& command) {
  const int room_changes = play_state.room_changes;
  base::ProgressGuard progress(kRunScriptProgress);
  const char* format = interaction_target_format();
  // The stored value of the first argument picks the handler's letter.
  const char* name = make_interaction_function_name(format, interaction_target_id(), command.args[0].value);
  char function[64];
  std::snprintf(function, sizeof function, "%s", name);
  const bool global = std::strstr(format, "character") || std::strstr(format, "inventory");
  if (in_script_count > 0) {
    if (global) {
      request_record().queue_script_call(function, 0, 0);
    } else {
      char queued[sizeof function + 1];
      std::snprintf(queued, sizeof queued, "|%s", function);
      request_record().queue_script_call(queued, 0, 0);
    }
  } else {
    run_script_function_noargs(global ? global_script_instance : room_script_instance, function);
  }
  return play_state.room_changes != room_changes ? -1 : 0;
}

}  // namespace

int run_interaction_commandlist(data::NewInteractionCommandList* list, int32_t& times_run, int32_t& command_count) {
  if (!list) return -1;
  if (!only_run_script(*list)) return interpret_interaction_commands(list, times_run, command_count);
  const int count = list->command_count < data::kMaxInteractionCommands ? list->command_count : data::kMaxInteractionCommands;
  for (int i = 0; i < count; i++) {
    command_count++;
    if (run_script_handler(list->commands[i]) != 0) return -1;
  }
  return 0;
}

int interpret_interaction_commands(data::NewInteractionCommandList* /*list*/, int32_t& /*times_run*/,
                                   int32_t& /*command_count*/) {
  QAV_NOT_BUILT("script::interpret_interaction_commands");
  return 0;
}

}  // namespace script
