#include "script/script_runs.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/fatal.h"
#include "data/gui.h"
#include "script/play_state.h"
#include "script/export_index.h"
#include "script/vm.h"

namespace script {

ScriptInstance* global_script_instance = nullptr;
ScriptInstance* global_script_fork = nullptr;
ScriptInstance* room_script_instance = nullptr;
ScriptInstance* room_script_fork = nullptr;
int32_t global_fork_has_rep_exec = 0;
int32_t room_fork_has_rep_exec = 0;

ExecutingScript executing_scripts[kExecutingScriptSlots];
int executing_script_count = 0;
ExecutingScript* current_executing_script = nullptr;
int in_script_count = 0;
int in_rep_exec_always = 0;

void forbid_in_rep_exec_always() {
  if (in_rep_exec_always) base::shutdown_with_message("!This command cannot be used within repeatedly_execute_always");
}
int claim_state = 0;
char prepared_function_name[kPreparedFunctionNameSize];

namespace {

EngineHooks* g_hooks = nullptr;

// Raised by every abort_running_scripts: a run whose level was pushed before
// the last abort no longer owns a level of the stack.
uint32_t g_abort_epoch = 0;
// Requests made while no level is on the stack; they are never carried out.
ExecutingScript g_spare_record;
// Instances freed while a run of theirs was still active further up the call
// chain (a room changed by a restore that a nested run asked for). They are
// freed once nothing runs on any of them, in the order they were retired.
std::vector<ScriptInstance*> g_retired;

bool instance_running(const ScriptInstance* inst) { return inst != nullptr && (inst->pc != 0 || inst->busy); }

void retire_instance(ScriptInstance* inst) {
  if (inst == nullptr) return;
  if (g_retired.empty() && !instance_running(inst)) {
    free_script_instance(inst);
    return;
  }
  g_retired.push_back(inst);
}

// A fork shares its first instance's data, so the retired ones are freed
// together, when none of them runs.
void free_retired_instances() {
  if (std::any_of(g_retired.begin(), g_retired.end(), instance_running)) return;
  for (ScriptInstance* inst : g_retired) free_script_instance(inst);
  g_retired.clear();
}

void set_top() {
  current_executing_script = executing_script_count > 0 ? &executing_scripts[executing_script_count - 1] : nullptr;
}

// "mouse": the mouse position in game units.
void refresh_script_mouse() {
  int x = 0, y = 0;
  engine_hooks().mouse_position(&x, &y);
  ScriptMemory& mem = script_memory();
  mem.write_i32(kMouseRecordAddress, x);
  mem.write_i32(kMouseRecordAddress + 4, y);
}

void run_queued_call(const ExecutingScript& done, int i) {
  const char* name = done.queued_call_names[i];
  int32_t first = done.queued_call_first[i];
  int32_t second = done.queued_call_second[i];
  switch (name[0]) {
    case '#':
      run_script_function_2ints(global_script_instance, name + 1, first, second);
      break;
    case '!':
      run_script_function_int(global_script_instance, name + 1, first);
      break;
    case '|':
      run_script_function_noargs(room_script_instance, name + 1);
      break;
    case '$':
      run_script_function_int(room_script_instance, name + 1, first);
      play_state.room_script_call_done = 1;
      break;
    default:
      run_script_function_noargs(global_script_instance, name);
      break;
  }
}

// Ends the run of the level at `depth` (1 = the bottom) and carries out its
// requests. The order matters: what can change the room comes first, and a
// room change or a switch drops what was asked after it.
void finish_script_run(int depth, uint32_t epoch) {
  if (data::script_error_flag) base::shutdown_with_message(data::script_error_text);
  if (epoch != g_abort_epoch || depth != executing_script_count || depth <= 0) {
    // The stack was emptied under this run: its requests went with it.
    if (in_script_count > 0) in_script_count--;
    return;
  }
  ExecutingScript done = executing_scripts[depth - 1];
  executing_script_count--;
  in_script_count--;
  set_top();

  EngineHooks& hooks = engine_hooks();
  int room_before = hooks.displayed_room();
  if (done.inventory_window) hooks.inventory_screen();
  if (done.dialog_topic >= 0) hooks.run_dialog(done.dialog_topic);

  if (done.new_room >= 0) {
    if (executing_script_count == 0) {
      hooks.change_room(done.new_room);
      return;
    }
    current_executing_script->new_room = done.new_room;
  }
  if (hooks.displayed_room() != room_before) return;

  int queued = std::clamp(done.queued_call_count, 0, kMaxQueuedScriptCalls);
  for (int i = 0; i < queued; i++) {
    int room = hooks.displayed_room();
    run_queued_call(done, i);
    if (hooks.displayed_room() != room || done.game_switch != 0) break;
  }

  if (done.game_switch != 0) {
    abort_running_scripts();
    hooks.request_game_switch(done.game_switch);
    return;
  }
  if (done.restore == kRestoreDialogRequest) {
    hooks.restore_game_dialog();
  } else if (done.restore >= 0) {
    abort_running_scripts();
    hooks.restore_slot(done.restore);
  }
  if (done.restart) {
    abort_running_scripts();
    hooks.restart_game();
  }
}

// -2 or -3 with the reason in script_error_text, 0 when a run may start.
int check_prepare(ScriptInstance* instance, const char* name) {
  if (strnlen(name, kPreparedFunctionNameSize) >= static_cast<size_t>(kPreparedFunctionNameSize)) {
    data::script_error("function name '%.40s...' is too long to run", name);
    return -2;
  }
  if (find_script_export(*instance->script, name) < 0) {
    data::script_error("no such function in script");
    return -2;
  }
  if (instance_running(instance)) {
    data::script_error("script is already in execution");
    return -3;
  }
  return 0;
}

}  // namespace

void ExecutingScript::init() {
  instance = nullptr;
  new_room = -1;
  inventory_window = 0;
  restore = -1;
  game_switch = 0;
  dialog_topic = -1;
  std::memset(queued_call_names, 0, sizeof queued_call_names);
  std::memset(queued_call_first, 0, sizeof queued_call_first);
  std::memset(queued_call_second, 0, sizeof queued_call_second);
  queued_call_count = 0;
  restart = 0;
}

bool ExecutingScript::queue_script_call(const char* prefixed_name, int32_t first, int32_t second) {
  if (prefixed_name == nullptr) return false;
  size_t n = strnlen(prefixed_name, kQueuedCallNameSize);
  if (n >= static_cast<size_t>(kQueuedCallNameSize)) return false;
  // A full list loses its third call to the new one.
  int slot = std::clamp(queued_call_count, 0, kMaxQueuedScriptCalls - 1);
  std::memcpy(queued_call_names[slot], prefixed_name, n + 1);
  queued_call_first[slot] = first;
  queued_call_second[slot] = second;
  queued_call_count = slot + 1;
  return true;
}

void set_engine_hooks(EngineHooks* hooks) { g_hooks = hooks; }

EngineHooks& engine_hooks() {
  if (g_hooks == nullptr) base::shutdown_with_message("Script runs need the engine's hooks, and none are installed");
  return *g_hooks;
}

ExecutingScript& request_record() {
  if (current_executing_script != nullptr) return *current_executing_script;
  g_spare_record.init();
  return g_spare_record;
}

int prepare_script(ScriptInstance* instance, const char** name) {
  data::script_error_flag = 0;
  if (instance == nullptr) return -1;
  // The reasons below are the engine's, not about a line of a script.
  int saved_line = data::current_script_line;
  data::current_script_line = 0;
  int result = check_prepare(instance, *name);
  data::current_script_line = saved_line;
  if (result != 0) return result;
  size_t n = std::strlen(*name);
  if (executing_script_count >= kMaxNestedScriptRuns) {
    base::shutdown_with_message("too many nested text script instances created");
  }
  ExecutingScript& level = executing_scripts[executing_script_count++];
  level.init();
  level.instance = instance;
  set_top();
  std::memmove(prepared_function_name, *name, n + 1);
  *name = prepared_function_name;
  refresh_script_mouse();
  in_script_count++;
  return 0;
}

int run_text_script1(ScriptInstance* instance, const char* name, int count, int32_t a, int32_t b, int32_t c) {
  if (count < 0 || count > kMaxQueuedScriptCalls) {
    base::shutdown_with_message("Too many parameters to run_script_function_if_exist");
  }
  int saved_flag = data::script_error_flag;
  const char* prepared = name;
  if (prepare_script(instance, &prepared) != 0) {
    data::script_error_flag = saved_flag;
    return kRunNotPrepared;
  }
  // Nested runs reuse prepared_function_name; the messages below need this
  // run's name.
  char function[kPreparedFunctionNameSize];
  std::memcpy(function, prepared, sizeof function);
  int depth = executing_script_count;
  uint32_t epoch = g_abort_epoch;
  data::script_error_text[0] = 0;
  const int32_t args[3] = {a, b, c};
  int result = call_script_function(instance, function, count, args);
  if (result != 0 && result != -2 && result != 100) {
    base::shutdown_with_messagef("run_text_script1: error %d (%s) running function '%s'", result, data::script_error_text,
                           function);
  }
  finish_script_run(depth, epoch);
  free_retired_instances();
  data::script_error_flag = saved_flag;
  return result;
}

int run_script_function_noargs(ScriptInstance* instance, const char* name) {
  int result = run_text_script1(instance, name, 0);
  // A missing room script (none was loaded) skips the event like a missing
  // global function; a room script without the function ends the game.
  if (result == kRunNotPrepared && instance != nullptr && instance == room_script_instance) {
    base::shutdown_with_messagef("prepare_script: error %d (%s) trying to run '%s'   (Room %d)", result, data::script_error_text,
                           name, engine_hooks().displayed_room());
  }
  return result;
}

int run_script_function_int(ScriptInstance* instance, const char* name, int32_t value) {
  if (std::strcmp(name, "on_key_press") == 0 || std::strcmp(name, "on_mouse_click") == 0) {
    claim_state = 1;
    int room_result = run_text_script1(room_script_instance, name, 1, value);
    if (claim_state == 2) {
      claim_state = 0;
      return room_result;
    }
    claim_state = 0;
  }
  return run_text_script1(instance, name, 1, value);
}

int run_script_function_2ints(ScriptInstance* instance, const char* name, int32_t a, int32_t b) {
  int result = run_text_script1(instance, name, 2, a, b);
  if (strncasecmp(name, "interface_click", 15) == 0) data::guis_changed = 1;
  return result;
}

void abort_running_scripts() {
  for (int i = 0; i < executing_script_count; i++) {
    abort_script_instance(executing_scripts[i].instance);
    executing_scripts[i].queued_call_count = 0;
  }
  executing_script_count = 0;
  current_executing_script = nullptr;
  g_abort_epoch++;
}

void run_rep_exec(ScriptInstance* fork, int32_t& has_function) {
  if (has_function == 0 || fork == nullptr) return;
  static const char kName[] = "repeatedly_execute_always";
  in_rep_exec_always++;
  int result = call_script_function(fork, kName, 0, nullptr);
  in_rep_exec_always--;
  if (result == -2) {
    // Not an error: the fork is not asked again.
    has_function = 0;
    data::script_error_flag = 0;
    return;
  }
  if (result == 0 || result == 100) return;
  base::shutdown_with_messagef("run_rep_exec: error %d (%s) running function '%s'", result, data::script_error_text, kName);
}

void run_rep_exec_always_all() {
  run_rep_exec(global_script_fork, global_fork_has_rep_exec);
  run_rep_exec(room_script_fork, room_fork_has_rep_exec);
}

void dispatch_on_event(int32_t type, int32_t data) {
  if (in_script_count > 0) {
    request_record().queue_script_call("#on_event", type, data);
    return;
  }
  run_script_function_2ints(global_script_instance, "on_event", type, data);
}

void create_room_script_instance(data::CompiledScript* script) {
  free_room_script_instances();
  data::script_error_flag = 0;
  room_script_instance = new_script_instance(script, ScriptPool::RoomScript);
  if (room_script_instance == nullptr || data::script_error_flag) {
    free_room_script_instances();
    base::shutdown_with_messagef("Unable to create local script: %s", data::script_error_text);
  }
  room_script_fork = fork_script_instance(room_script_instance);
  if (room_script_fork == nullptr) {
    free_room_script_instances();
    base::shutdown_with_message("Unable to create forked room instance");
  }
  room_fork_has_rep_exec = 1;
}

void free_room_script_instances() {
  retire_instance(room_script_fork);
  retire_instance(room_script_instance);
  room_script_fork = room_script_instance = nullptr;
  room_fork_has_rep_exec = 0;
}

bool create_global_script_instances(data::CompiledScript* script) {
  free_global_script_instances();
  data::script_set_option(data::kScriptOptionPublishExports, 1);
  global_script_instance = new_script_instance(script, ScriptPool::GlobalScript);
  data::script_set_option(data::kScriptOptionPublishExports, 0);
  if (global_script_instance == nullptr) return false;
  global_script_fork = fork_script_instance(global_script_instance);
  if (global_script_fork == nullptr) {
    free_global_script_instances();
    return false;
  }
  global_fork_has_rep_exec = 1;
  return true;
}

void free_global_script_instances() {
  retire_instance(global_script_fork);
  retire_instance(global_script_instance);
  global_script_fork = global_script_instance = nullptr;
  global_fork_has_rep_exec = 0;
}

int32_t ClaimEvent() {
  if (claim_state == 0) base::shutdown_with_message("!ClaimEvent: no event to claim");
  claim_state = 2;
  return 0;
}

void reset_script_runs() {
  executing_script_count = 0;
  current_executing_script = nullptr;
  in_script_count = 0;
  in_rep_exec_always = 0;
  claim_state = 0;
  prepared_function_name[0] = 0;
  g_abort_epoch++;
  // Nothing runs now, whatever the instances' run state says (a test's fatal
  // error leaves it set).
  for (ScriptInstance* inst : g_retired) free_script_instance(inst);
  g_retired.clear();
}

}  // namespace script
