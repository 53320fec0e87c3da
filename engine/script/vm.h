// The script machine: runs linked instances' code, calls engine functions
// (far calls) and other instances' exported functions, checks the stack and
// every memory access, detects hung loops and traces into "script.log".
#pragma once

#include <cstdint>

#include "script/script_instance.h"

namespace script {

// An engine function as scripts call it: the int32 arguments in argument
// order (the most recently pushed value first) and their count, 0 to 9.
// Strings and records arrive as script addresses (see script_memory.h).
// Reporting a script error (script_error) makes the calling run fail.
using ScriptNativeFn = int32_t (*)(const int32_t* args, int32_t argc);

constexpr int kMaxNativeArguments = 9;
constexpr int kMaxPendingArguments = 20;
constexpr int kMaxCallLevels = 30;
constexpr int kMaxScriptFunctionArguments = 19;

// Registers an engine function under `name` (an engine symbol, so scripts
// import it by name) and returns its handle, an address that only $farcall
// accepts. Handles are given out in registration order.
uint32_t register_native_function(const char* name, ScriptNativeFn fn);
// Forgets every engine function (their symbols stay until the table is cleared).
void clear_native_functions();

// Runs code of `instance` from `start`: with a code base of 0, start is a code
// index; otherwise it is a code-space address, resolved to the code copy that
// holds it. 0 when the run ended (a ret popped 0, or an abort was noticed),
// -1 after a script_error.
int run_script_code(ScriptInstance* instance, int32_t start, uint32_t code_base);

// Runs an exported function with `argc` (0..19) arguments to its end.
// 0 success, 100 aborted, -1 wrong parameter count or not a function, -2 not
// found, -3 too many arguments, -4 already running, -5 the stack did not come
// back to its base, -6 the run failed. The function's own result is left in
// the instance's ax register.
int call_script_function(ScriptInstance* instance, const char* name, int argc, const int32_t* args);

// Calls the engine function at `address` with `count` arguments from `list`:
// list[first + count - 1] is the first argument, list[first] the last.
int32_t call_native_function(uint32_t address, int count, const int32_t* list, int first);

// Asks a running instance to stop after the instruction (or engine call) now
// executing.
void abort_script_instance(ScriptInstance* instance);
// Sets the alive bit of the running instance, which resets the hang detector.
void notify_script_alive();
// Backward jumps allowed without an alive notice; 0 or less switches the
// detector off.
void set_hung_loop_limit(int32_t limit);

using ScriptDebugHook = void (*)(ScriptInstance* instance, int32_t line);
// Called at every sourceline with (instance, line), and with (null, 0) when
// call_script_function ends. Null removes it.
void set_script_debug_hook(ScriptDebugHook hook);

// The instance whose code is executing, null when none.
extern ScriptInstance* current_script_instance;

// A cap on the work of all runs together, for untrusted scripts: every taken
// backward jump, call and return costs one step; a run that finds the budget
// spent fails. 0 removes the cap.
void set_script_step_budget(int64_t steps);

// The two builds of the dispatch loop; both run the same code.
enum class VmDispatch { Threaded, Switch };
void set_vm_dispatch(VmDispatch dispatch);

// Decodes the instance's code words for the machine (done by the linker).
void decode_script_code(ScriptInstance& instance);

}  // namespace script
