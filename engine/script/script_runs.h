// Running script functions for the engine's events. The engine keeps four
// instances (the global script, the current room's script and a fork of each
// for "repeatedly_execute_always"). Runs may nest: each keeps a level on a
// small stack, and requests that would change the game under a running
// script (a room change, a conversation, the inventory window, a restore, a
// restart, a switch to another game, further script calls) are written into
// the innermost level and carried out, in a fixed order, when its run ends.
#pragma once

#include <cstdint>

#include "data/compiled_script.h"
#include "script/script_instance.h"

namespace script {

constexpr int kExecutingScriptSlots = 10;
constexpr int kMaxNestedScriptRuns = 9;  // pushing a tenth level ends the game
constexpr int kMaxQueuedScriptCalls = 3;
constexpr int kQueuedCallNameSize = 30;  // prefix and name, with the NUL
constexpr int kPreparedFunctionNameSize = 44;
constexpr int32_t kRestoreDialogRequest = 1000;
// A failed prepare_script, as run_text_script1 reports it.
constexpr int kRunNotPrepared = -18;

// One level of the run stack with the requests of its run.
struct ExecutingScript {
  ScriptInstance* instance;
  int32_t new_room;          // -1 none
  int32_t inventory_window;  // 1 show it
  int32_t restore;           // slot, 1000 the restore dialog, -1 none
  int32_t game_switch;       // mode value with bit 0x8000000, 0 none
  int32_t dialog_topic;      // -1 none
  char queued_call_names[kMaxQueuedScriptCalls][kQueuedCallNameSize];
  int32_t queued_call_first[kMaxQueuedScriptCalls];
  int32_t queued_call_second[kMaxQueuedScriptCalls];
  int32_t queued_call_count;
  int32_t restart;

  // Nothing requested, no instance, no queued calls.
  void init();
  // Queues a call by its prefixed name: "#" global script with two arguments,
  // "!" global script with one (a claimable event), "|" room script without
  // arguments, "$" room script with one, no prefix the global script without
  // arguments. With 3 queued already, the new call replaces the third. A name
  // that does not fit in 29 characters is not queued (false): running a
  // shortened name would run some other function.
  bool queue_script_call(const char* prefixed_name, int32_t first, int32_t second);
};

// What the runs ask of the engine above them: the room, the requests they
// carry out when a run ends, and the mouse position that "mouse" holds while
// a run goes. The core installs its answers (core/engine_env.h); a run
// started before that is a fatal error.
class EngineHooks {
 public:
  virtual ~EngineHooks() = default;
  // The room now shown (displayed_room), -1 before the first one.
  virtual int displayed_room() = 0;
  // Changes to `room` with the player character (the room change).
  virtual void change_room(int room) = 0;
  // The built-in inventory window.
  virtual void inventory_screen() = 0;
  // Runs the conversation of `topic`.
  virtual void run_dialog(int topic) = 0;
  // The restore dialog, and restoring a slot with its message on failure.
  virtual void restore_game_dialog() = 0;
  virtual void restore_slot(int slot) = 0;
  // Restarts the game from its restart point.
  virtual void restart_game() = 0;
  // Stores a switch to another game (run_game_request); the main loop
  // carries it out after the current cycle.
  virtual void request_game_switch(int32_t value) = 0;
  // The mouse position in game units.
  virtual void mouse_position(int* x, int* y) = 0;
};
void set_engine_hooks(EngineHooks* hooks);  // null: none
EngineHooks& engine_hooks();

// The engine's instances; all null while no game is loaded.
extern ScriptInstance* global_script_instance;
extern ScriptInstance* global_script_fork;
extern ScriptInstance* room_script_instance;
extern ScriptInstance* room_script_fork;
// 1 while the fork is believed to have "repeatedly_execute_always".
extern int32_t global_fork_has_rep_exec;
extern int32_t room_fork_has_rep_exec;

// The run stack.
extern ExecutingScript executing_scripts[kExecutingScriptSlots];
extern int executing_script_count;
extern ExecutingScript* current_executing_script;  // the top level, null when none
// Runs in progress: commands that would change the game under a running
// script test this and write their request into request_record().
extern int in_script_count;
extern int in_rep_exec_always;
// Fatal "!This command cannot be used within repeatedly_execute_always" while
// that event runs; called first by commands that would block or change the
// game under the running frame.
void forbid_in_rep_exec_always();
// 0 no claimable event, 1 the room's key or mouse handler runs, 2 it called
// ClaimEvent.
extern int claim_state;
extern char prepared_function_name[kPreparedFunctionNameSize];

// Where a command writes a deferred request: the innermost level, or, while
// runs unwind after abort_running_scripts emptied the stack, a spare record
// whose requests are dropped. Never null.
ExecutingScript& request_record();

// 0 when a run may start, with a fresh level pushed and *name pointing at
// prepared_function_name; -1 no instance, -2 no such function (or a name too
// long for the buffer), -3 the instance is running. The tenth level ends the
// game.
int prepare_script(ScriptInstance* instance, const char** name);
// Runs a function with `count` (0..3) arguments and carries out the requests
// of its run. The call's result, or -18 when the run could not be prepared.
int run_text_script1(ScriptInstance* instance, const char* name, int count, int32_t a = 0, int32_t b = 0,
                     int32_t c = 0);
int run_script_function_noargs(ScriptInstance* instance, const char* name);
// "on_key_press" and "on_mouse_click" run on the room script first; the given
// instance runs only when the room's handler did not claim the event.
int run_script_function_int(ScriptInstance* instance, const char* name, int32_t value);
int run_script_function_2ints(ScriptInstance* instance, const char* name, int32_t a, int32_t b);

// Requests an abort on every running level and empties the stack. Runs that
// are still active further up the call chain end as aborted; their ends then
// do nothing.
void abort_running_scripts();

// "repeatedly_execute_always" on a fork, outside the run stack; the flag drops
// to 0 when the fork has no such function.
void run_rep_exec(ScriptInstance* fork, int32_t& has_function);
// Both forks, global first: once per game frame.
void run_rep_exec_always_all();

// "on_event"(type, data) on the global script, queued while a script runs.
void dispatch_on_event(int32_t type, int32_t data);

// The current room's instance and its fork, made after the room file is
// read; a failure ends the game. Any previous pair is freed first.
void create_room_script_instance(data::CompiledScript* script);
void free_room_script_instances();
// The global script's instance (its exports published) and its fork; false
// when either cannot be made, with the reason in script_error_text.
bool create_global_script_instances(data::CompiledScript* script);
void free_global_script_instances();

// Script command ClaimEvent.
int32_t ClaimEvent();

// Empties the run stack, resets the run state and frees the instances that
// were kept for runs still active (unloading a game, tests). No run may be
// active.
void reset_script_runs();

}  // namespace script
