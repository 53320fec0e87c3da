// Script runs for the engine's events: nesting, deferred requests and their
// order, claimable events, the forks' repeatedly_execute_always, and aborts.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "data/gui.h"
#include "script/play_state.h"
#include "script/export_index.h"
#include "script/script_api.h"
#include "script/script_runs.h"
#include "script_fixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// What happened, in order: the scripts' Log values as numbers, the engine's
// carried-out requests as words.
std::vector<std::string> g_trace;

// Stands in for the engine behind the script runs. Requests are written to g_trace in the order
// they are carried out, so a test can compare the whole sequence at once.
struct RecordingHooks : script::EngineHooks {
  int room = 1;
  std::function<void(int)> on_restore;  // runs inside restore_slot
  std::function<void(int)> on_dialog;
  int displayed_room() override { return room; }
  void change_room(int r) override {
    g_trace.push_back("room " + std::to_string(r));
    // displayed_room() must answer with the new room from here on, as it would in a game.
    room = r;
  }
  void inventory_screen() override { g_trace.push_back("inventory"); }
  void run_dialog(int topic) override {
    g_trace.push_back("dialog " + std::to_string(topic));
    if (on_dialog) on_dialog(topic);
  }
  void restore_game_dialog() override { g_trace.push_back("restore dialog"); }
  void restore_slot(int slot) override {
    g_trace.push_back("restore " + std::to_string(slot));
    if (on_restore) on_restore(slot);
  }
  void restart_game() override { g_trace.push_back("restart"); }
  void request_game_switch(int32_t v) override { g_trace.push_back("switch " + std::to_string(v)); }
  int mouse_x = 0, mouse_y = 0;  // in game units
  void mouse_position(int* x, int* y) override {
    *x = mouse_x;
    *y = mouse_y;
  }
};

// Engine commands of the test scripts; requests go where real commands put
// theirs.
int32_t Log(int32_t v) {
  g_trace.push_back(std::to_string(v));
  return 0;
}
// Commands that write their argument (or 1) into one request field.
template <int32_t script::ExecutingScript::*Field>
int32_t Request(int32_t v) {
  // Field is a template argument, so each request field gets a function of its own that can be
  // registered as a command. The value is stored for the run to act on later; nothing happens at
  // this point.
  script::request_record().*Field = v;
  return 0;
}
// For requests that a script makes without an argument, such as a restart.
template <int32_t script::ExecutingScript::*Field>
int32_t Ask() {
  return Request<Field>(1);
}
// The call is put in the current run's record and made later, so the script's own next lines run
// first.
int32_t Queue(script::ScriptString name, int32_t a, int32_t b) { return script::request_record().queue_script_call(name.text, a, b); }
int32_t Event(int32_t type, int32_t data) {
  script::dispatch_on_event(type, data);
  return 0;
}
// Runs the room's function "inner" as a nested run.
int32_t RunRoom() { return run_script_function_noargs(script::room_script_instance, "inner"); }
// Lets a room script start a nested run in the global script, the reverse of RunRoom.
int32_t RunGlobal() { return run_script_function_noargs(script::global_script_instance, "inner"); }
// Records the run state while a script runs.
int32_t Probe() {
  g_trace.push_back("levels " + std::to_string(script::executing_script_count) + " runs " + std::to_string(script::in_script_count) +
                    " always " + std::to_string(script::in_rep_exec_always));
  return 0;
}

// Each nested run goes to the next instance of this list (an instance cannot
// run twice at once).
std::vector<script::ScriptInstance*> g_chain;
int g_deepest = 0;
// depth is the number of runs already started. With nine instances, Deeper(1) runs g_chain[1] with
// argument 2, and so on until Deeper(9) finds no tenth entry and returns.
int32_t Deeper(int32_t depth) {
  g_deepest = std::max(g_deepest, script::executing_script_count);
  if (depth < static_cast<int32_t>(g_chain.size())) run_text_script1(g_chain[static_cast<size_t>(depth)], "f", 1, depth + 1);
  return 0;
}

class ScriptRunTest : public ScriptTest {
 protected:
  void SetUp() override {
    // Has to come first, because it clears the native functions that are registered below.
    ScriptTest::SetUp();
    script::reset_script_runs();
    g_trace.clear();
    g_chain.clear();
    g_deepest = 0;
    set_engine_hooks(&hooks_);
    script::register_native_function("Log", script::script_command<&Log>);
    script::register_native_function("NewRoom", script::script_command<&Request<&script::ExecutingScript::new_room>>);
    script::register_native_function("Queue", script::script_command<&Queue>);
    script::register_native_function("Restore", script::script_command<&Request<&script::ExecutingScript::restore>>);
    script::register_native_function("Restart", script::script_command<&Ask<&script::ExecutingScript::restart>>);
    script::register_native_function("Topic", script::script_command<&Request<&script::ExecutingScript::dialog_topic>>);
    script::register_native_function("Inventory", script::script_command<&Ask<&script::ExecutingScript::inventory_window>>);
    script::register_native_function("Switch", script::script_command<&Request<&script::ExecutingScript::game_switch>>);
    script::register_native_function("Event", script::script_command<&Event>);
    script::register_native_function("RunRoom", script::script_command<&RunRoom>);
    script::register_native_function("RunGlobal", script::script_command<&RunGlobal>);
    script::register_native_function("Probe", script::script_command<&Probe>);
    script::register_native_function("Deeper", script::script_command<&Deeper>);
    script::register_native_function("ClaimEvent", script::script_command<&script::ClaimEvent>);
  }
  // Frees the instances while their compiled scripts still exist. The hooks are taken out because
  // hooks_ is destroyed with the fixture and the engine would be left with a dangling pointer.
  void TearDown() override {
    script::free_room_script_instances();
    script::free_global_script_instances();
    script::reset_script_runs();
    script::set_engine_hooks(nullptr);
    ScriptTest::TearDown();
  }
  // A failed ASSERT in here leaves this helper but not the test that called it.
  void global(const std::string& source) { ASSERT_TRUE(script::create_global_script_instances(compile(source))) << data::script_error_text; }
  void room(const std::string& source) { script::create_room_script_instance(compile(source)); }
  // A function body that logs `v`.
  static std::string logs(int v) { return "$mov bx, " + std::to_string(v) + "\nfarcall Log, bx\n"; }

  RecordingHooks hooks_;
};

// Handlers of the queued-call tests: "g0" and "g2$2" in the global script,
// "r0" and "r1$1" in the room script; each logs what identifies it.
const char kGlobalHandlers[] =
    ".func g0$0\n$mov bx, 200\nfarcall Log, bx\nret\n"
    ".func g1$1\narg 0, bx\nfarcall Log, bx\nret\n"
    ".func g2$2\narg 0, bx\narg 1, cx\nfarcall Log, bx\nfarcall Log, cx\nret\n";
// r1 adds 1000 to its argument, so a trace entry of 1006 can only come from the room's handler
// with argument 6.
const char kRoomHandlers[] =
    ".func r0$0\n$mov bx, 100\nfarcall Log, bx\nret\n"
    ".func r1$1\narg 0, bx\n$add bx, 1000\nfarcall Log, bx\nret\n";

// The prefix picks both the script and the argument count: '#' is the global script with two, '!'
// the global script with one, '$' the room script with one, '|' the room script with none, and no
// prefix the global script with none.
TEST_F(ScriptRunTest, QueuedCallsRunByTheirPrefix) {
  struct Case {
    const char* name;
    int a, b;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"#g2", 7, 8, {"7", "8"}},
      {"!g1", 5, 0, {"5"}},
      {"|r0", 0, 0, {"100"}},
      {"$r1", 6, 0, {"1006"}},
      {"g0", 0, 0, {"200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds both scripts anew, so the run state and the old instances are cleared
    // before the next sources are linked.
    script::reset_script_runs();
    script::free_global_script_instances();
    script::free_room_script_instances();
    g_trace.clear();
    script::play_state.room_script_call_done = 0;
    std::string f = ".strings\nn: .asciz \"" + std::string(c.name) + "\"\n.code\n.func f$0\n$mov bx, @str n\n$mov cx, " +
        std::to_string(c.a) + "\n$mov ax, " + std::to_string(c.b) + "\nfarcall Queue, bx, cx, ax\nret\n";
    global(f + kGlobalHandlers);
    room(kRoomHandlers);
    EXPECT_EQ(run_script_function_noargs(script::global_script_instance, "f"), 0) << data::script_error_text;
    // The trace is complete when the run returns, because queued calls are made as the outermost
    // run ends.
    EXPECT_EQ(g_trace, c.trace);
    // '$' sets this mark. '|' also runs a room function but leaves it at 0.
    EXPECT_EQ(script::play_state.room_script_call_done, c.name[0] == '$' ? 1 : 0);
    EXPECT_EQ(script::in_script_count, 0);
    EXPECT_EQ(script::executing_script_count, 0);
  }
}

// The function "f" of a global script that queues each of `calls` with its
// number as the first argument, then runs `tail`.
std::string queue_calls(const std::vector<std::string>& calls, const std::string& tail) {
  // Call number i gets the string label n0, n1 and so on, and i + 1 as its first argument. For
  // {"!g1", "g0"}, g1 is queued with 1 and g0 with 2. The text ends inside the .code section, so
  // handlers can be appended directly.
  std::string strings = ".strings\n", code = ".code\n.func f$0\n";
  for (size_t i = 0; i < calls.size(); i++) {
    strings += "n" + std::to_string(i) + ": .asciz \"" + calls[i] + "\"\n";
    code += "$mov bx, @str n" + std::to_string(i) + "\n$mov cx, " + std::to_string(i + 1) +
            "\n$mov ax, 0\nfarcall Queue, bx, cx, ax\n";
  }
  return strings + code + tail + "ret\n";
}

TEST_F(ScriptRunTest, FourQueuedCallsRunTheFirstSecondAndFourth) {
  global(queue_calls({"!g1", "!g1", "!g1", "!g1"}, "") + kGlobalHandlers);
  run_script_function_noargs(script::global_script_instance, "f");
  // Each call logs its own position, so the gap shows the third being passed over while the fourth
  // still runs.
  EXPECT_THAT(g_trace, ElementsAre("1", "2", "4"));
}

TEST_F(ScriptRunTest, ARoomChangeDropsTheQueuedCalls) {
  global(queue_calls({"!g1", "g0"}, "$mov bx, 5\nfarcall NewRoom, bx\n") + kGlobalHandlers);
  run_script_function_noargs(script::global_script_instance, "f");
  // The room change is carried out, and neither queued handler gets to log.
  EXPECT_THAT(g_trace, ElementsAre("room 5"));
}

TEST_F(ScriptRunTest, ANestedRoomChangeHappensWhenTheOutermostRunEnds) {
  global(".func f$0\nfarcall RunRoom\n" + logs(1) + "ret\n");
  // inner goes on after its request and logs 2, and f then logs 1. The room stays the same under
  // both until no run is left.
  room(".func inner$0\n$mov bx, 7\nfarcall NewRoom, bx\n" + logs(2) + "ret\n");
  run_script_function_noargs(script::global_script_instance, "f");
  EXPECT_THAT(g_trace, ElementsAre("2", "1", "room 7"));
}

TEST_F(ScriptRunTest, RequestsAreCarriedOutInOrder) {
  // Inventory window, conversation, queued calls, then restore and restart.
  global(queue_calls({"g0"}, "$mov bx, 2\nfarcall Restart\nfarcall Restore, bx\nfarcall Inventory\n"
                             "$mov bx, 3\nfarcall Topic, bx\n") + kGlobalHandlers);
  // The script asks for the restart first and the conversation last. The trace shows a fixed order
  // of carrying out, not the order of asking.
  run_script_function_noargs(script::global_script_instance, "f");
  EXPECT_THAT(g_trace, ElementsAre("inventory", "dialog 3", "200", "restore 2", "restart"));
}

TEST_F(ScriptRunTest, TheRestoreDialogAbortsNothing) {
  // Slot 1000 stands for the restore dialog: the hook for the dialog is called, not the one for a
  // slot.
  global(".func f$0\n$mov bx, 1000\nfarcall Restore, bx\nret\n");
  run_script_function_noargs(script::global_script_instance, "f");
  EXPECT_THAT(g_trace, ElementsAre("restore dialog"));
}

TEST_F(ScriptRunTest, AConversationThatChangesTheRoomDropsTheRest) {
  // Changes the displayed room in the middle of the conversation. The queued g0 and the restart
  // belong to the room that was left, so both are dropped.
  hooks_.on_dialog = [this](int) { hooks_.room = 9; };
  global(queue_calls({"g0"}, "$mov bx, 4\nfarcall Topic, bx\nfarcall Restart\n") + kGlobalHandlers);
  run_script_function_noargs(script::global_script_instance, "f");
  EXPECT_THAT(g_trace, ElementsAre("dialog 4"));
}

TEST_F(ScriptRunTest, AGameSwitchStopsTheQueuedCallsAfterTheFirst) {
  global(queue_calls({"g0", "g0"}, "$mov bx, 0x8000005\nfarcall Switch, bx\nfarcall Restart\n") + kGlobalHandlers);
  run_script_function_noargs(script::global_script_instance, "f");
  // The first queued g0 still runs before the switch; the second, and the restart, do not follow.
  EXPECT_THAT(g_trace, ElementsAre("200", "switch " + std::to_string(0x8000005)));
}

TEST_F(ScriptRunTest, RunsNestNineDeepAndTheTenthEndsTheGame) {
  const std::string f = ".func f$1\narg 0, bx\nfarcall Deeper, bx\nret\n";
  for (int i = 0; i < 10; i++) g_chain.push_back(link(f));
  // Ten instances are linked, but the chain keeps nine. The tenth stays in instances_ and is added
  // for the second half of the test.
  g_chain.resize(9);
  EXPECT_EQ(run_text_script1(g_chain[0], "f", 1, 1), 0) << data::script_error_text;
  EXPECT_EQ(g_deepest, 9);
  EXPECT_EQ(script::executing_script_count, 0);
  EXPECT_EQ(script::in_script_count, 0);

  g_chain.push_back(instances_.back());
  try {
    // The exception leaves the nine outer runs unfinished; TearDown clears the run state.
    run_text_script1(g_chain[0], "f", 1, 1);
    FAIL() << "a tenth nested run was allowed";
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "too many nested text script instances created");
  }
}

TEST_F(ScriptRunTest, TheRoomHandlerCanClaimKeyAndMouseEvents) {
  // The room's handler logs 1 and claims the event when its argument is 1.
  room(".func on_mouse_click$1\n" + logs(1) +
       "arg 0, ax\n$sub ax, 1\njz claim\nret\nclaim: farcall ClaimEvent\nret\n"
       ".func on_key_press$1\n" + logs(3) + "ret\n");
  global(".func on_mouse_click$1\n" + logs(2) + "ret\n.func on_key_press$1\n" + logs(4) + "ret\n" +
         queue_calls({"!on_mouse_click"}, ""));
  // The room's handler runs first although the global script is the one named. With 1 it subtracts
  // to zero, jumps to the claim, and the global handler is skipped; with 2 both run.
  run_script_function_int(script::global_script_instance, "on_mouse_click", 1);
  EXPECT_THAT(g_trace, ElementsAre("1"));
  g_trace.clear();
  run_script_function_int(script::global_script_instance, "on_mouse_click", 2);
  EXPECT_THAT(g_trace, ElementsAre("1", "2"));
  g_trace.clear();
  // The key handler claims nothing, so the event goes on to the global script.
  run_script_function_int(script::global_script_instance, "on_key_press", 65);
  EXPECT_THAT(g_trace, ElementsAre("3", "4"));
  g_trace.clear();
  // Queued with "!", the claim works the same; the queued argument is 1.
  run_script_function_noargs(script::global_script_instance, "f");
  EXPECT_THAT(g_trace, ElementsAre("1"));
  // A claim must not outlast its event, or the next one would be taken as claimed too.
  EXPECT_EQ(script::claim_state, 0);
}

TEST_F(ScriptRunTest, ClaimEventOutsideARoomHandlerEndsTheGame) {
  global(".func f$0\nfarcall ClaimEvent\nret\n");
  try {
    // f is started directly and not as an event offered to the room first, so there is nothing for
    // it to claim.
    run_script_function_noargs(script::global_script_instance, "f");
    FAIL();
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "!ClaimEvent: no event to claim");
  }
}

TEST_F(ScriptRunTest, ForksRunRepeatedlyExecuteAlwaysWithoutARunLevel) {
  global(".func repeatedly_execute_always$0\nfarcall Probe\nret\n");
  room(".func other$0\nret\n");
  script::run_rep_exec_always_all();
  // The function runs without being counted as a level or a run; in_rep_exec_always is the one
  // sign that it is active.
  EXPECT_THAT(g_trace, ElementsAre("levels 0 runs 0 always 1"));
  EXPECT_EQ(script::global_fork_has_rep_exec, 1);
  // The room script has none: it is asked once, then no more.
  EXPECT_EQ(script::room_fork_has_rep_exec, 0);
  EXPECT_EQ(data::script_error_flag, 0);
  EXPECT_EQ(script::in_rep_exec_always, 0);
  // The global function is found and runs again, which makes two entries.
  script::run_rep_exec_always_all();
  EXPECT_EQ(g_trace.size(), 2u);
}

TEST_F(ScriptRunTest, GameChangingCommandsAreRefusedInRepExecAlways) {
  script::forbid_in_rep_exec_always();  // outside repeatedly_execute_always: allowed
  // Set by hand in place of a real run, and put back below before the check so that it does not
  // stay set for later code.
  script::in_rep_exec_always = 1;
  std::string message;
  try {
    script::forbid_in_rep_exec_always();
  } catch (const base::EngineExit& e) {
    message = e.message;
  }
  script::in_rep_exec_always = 0;
  EXPECT_EQ(message, "!This command cannot be used within repeatedly_execute_always");
}

TEST_F(ScriptRunTest, OnEventIsQueuedWhileAScriptRuns) {
  global(".func on_event$2\narg 0, bx\narg 1, cx\nfarcall Log, bx\nfarcall Log, cx\nret\n"
         ".func f$0\n$mov bx, 5\n$mov cx, 6\nfarcall Event, bx, cx\n" + logs(1) + "ret\n");
  // With no script running, the handler is called at once. From inside f the same event waits, so
  // f logs 1 before the handler logs 5 and 6.
  script::dispatch_on_event(3, 4);
  EXPECT_THAT(g_trace, ElementsAre("3", "4"));
  g_trace.clear();
  run_script_function_noargs(script::global_script_instance, "f");
  EXPECT_THAT(g_trace, ElementsAre("1", "5", "6"));
}

TEST_F(ScriptRunTest, InterfaceClickMarksTheGuisChanged) {
  global(".func Interface_Click_x$2\nret\n.func other$2\nret\n");
  data::guis_changed = 0;
  // Both functions take the same two arguments and do nothing, so it is the name that marks the
  // GUIs as changed.
  run_script_function_2ints(script::global_script_instance, "Interface_Click_x", 1, 2);
  EXPECT_EQ(data::guis_changed, 1);
  data::guis_changed = 0;
  run_script_function_2ints(script::global_script_instance, "other", 1, 2);
  EXPECT_EQ(data::guis_changed, 0);
  EXPECT_TRUE(g_trace.empty());
}

TEST_F(ScriptRunTest, PreparingARunRefreshesMouseInGameUnits) {
  global(".func f$0\nret\n");
  hooks_.mouse_x = 50;
  hooks_.mouse_y = 30;
  run_script_function_noargs(script::global_script_instance, "f");
  // The record begins with x, and y follows four bytes later. The script itself does nothing, so
  // both values come from preparing the run.
  EXPECT_EQ(script::script_memory().read_i32(script::kMouseRecordAddress), 50);
  EXPECT_EQ(script::script_memory().read_i32(script::kMouseRecordAddress + 4), 30);
}

TEST_F(ScriptRunTest, ARunWithoutTheEnginesHooksIsFatal) {
  global(".func f$0\nret\n");
  script::set_engine_hooks(nullptr);
  try {
    run_script_function_noargs(script::global_script_instance, "f");
    FAIL() << "a run went without the engine's hooks";
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "Script runs need the engine's hooks, and none are installed");
  }
  set_engine_hooks(&hooks_);
}

TEST_F(ScriptRunTest, AFinishAfterTheStackWasEmptiedDoesNothing) {
  // The nested room run asks for a restart: the stack is emptied under the
  // outer run, which then ends as aborted, with its own requests dropped.
  global(queue_calls({"g0"}, "farcall RunRoom\n" + logs(1)) + kGlobalHandlers);
  room(".func inner$0\nfarcall Restart\nret\n");
  // 100 is the answer of an aborted run. Unlike a room change, the restart is carried out as the
  // nested run ends, so the outer script stops there: it does not log 1, and its queued g0 is
  // lost.
  EXPECT_EQ(run_script_function_noargs(script::global_script_instance, "f"), 100);
  EXPECT_THAT(g_trace, ElementsAre("restart"));
  EXPECT_EQ(script::executing_script_count, 0);
  EXPECT_EQ(script::in_script_count, 0);
  EXPECT_EQ(script::current_executing_script, nullptr);
  // The engine is ready for the next event.
  run_script_function_noargs(script::global_script_instance, "g0");
  EXPECT_THAT(g_trace, ElementsAre("restart", "200"));
}

TEST_F(ScriptRunTest, ARoomReplacedUnderItsRunningScriptIsFreedAfterwards) {
  // The room's script runs a global function that restores a game; the
  // restore loads another room while the old room's run is still active.
  data::CompiledScript* next_room = compile(".func other$0\nret\n");
  // Called while the run below is still on the stack, so next_room, captured by reference, is
  // still in scope.
  hooks_.on_restore = [&](int) { script::create_room_script_instance(next_room); };
  global(".func inner$0\n$mov bx, 1\nfarcall Restore, bx\nret\n");
  room(".func f$0\nfarcall RunGlobal\n" + logs(1) + "ret\n");
  script::ScriptInstance* old_room = script::room_script_instance;
  EXPECT_EQ(run_script_function_noargs(old_room, "f"), 100);
  EXPECT_THAT(g_trace, ElementsAre("restore 1"));
  // The new instance is created while the old one still exists, so the two addresses cannot
  // coincide.
  EXPECT_NE(script::room_script_instance, old_room);
  EXPECT_EQ(script::room_script_instance->script, next_room);
}

TEST_F(ScriptRunTest, FatalRunFailures) {
  // Raises a script error from inside a command. The return value does not matter: the run stops
  // with -6.
  script::register_native_function("Fails", +[](const int32_t*, int32_t) -> int32_t {
    data::script_error("it broke");
    return 0;
  });
  global(".func f$0\nsourceline 3\nfarcall Fails\nret\n.func repeatedly_execute_always$0\nfarcall Fails\nret\n");
  room(".func r$0\nret\n");
  // Appears as "(Room 4)" in the message about the missing room function.
  hooks_.room = 4;
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string message;
  };
  const Case cases[] = {
      {"failed run", [] { run_script_function_noargs(script::global_script_instance, "f"); },
       "run_text_script1: error -6 (Error (line 3): it broke) running function 'f'"},
      {"room function missing", [] { run_script_function_noargs(script::room_script_instance, "nope"); },
       "prepare_script: error -18 (Runtime error: no such function in script) trying to run 'nope'   (Room 4)"},
      {"four arguments", [] { run_text_script1(script::global_script_instance, "f", 4); },
       "Too many parameters to run_script_function_if_exist"},
      {"repeatedly_execute_always fails", [] { script::run_rep_exec_always_all(); },
       "run_rep_exec: error -6 (Runtime error: it broke) running function 'repeatedly_execute_always'"},
      {"room instance of nothing", [] { script::create_room_script_instance(nullptr); },
       "Unable to create local script: Runtime error: null pointer passed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fatal stop skips the normal end of a run, so the levels it left are cleared before the
    // next case.
    script::reset_script_runs();
    try {
      c.run();
      ADD_FAILURE() << "no fatal error";
    } catch (const base::EngineExit& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
}

TEST_F(ScriptRunTest, MissingFunctionsThatAreNotErrors) {
  global(".func f$0\nret\n");
  data::script_error_flag = 0;
  // A missing function in the global script is skipped without an error. In the room script the
  // same thing is fatal, as the test above shows.
  EXPECT_EQ(run_script_function_noargs(script::global_script_instance, "missing"), script::kRunNotPrepared);
  EXPECT_EQ(data::script_error_flag, 0);
  // No room script at all (none loaded): room events are skipped.
  EXPECT_EQ(run_script_function_noargs(script::room_script_instance, "room_a"), script::kRunNotPrepared);
  EXPECT_EQ(script::executing_script_count, 0);
}

TEST_F(ScriptRunTest, PrepareScriptResults) {
  global(".func f$0\nret\n");
  const char* name = "f";
  // The results are -1 for no instance, -2 for a function that cannot be found, -3 for a busy
  // instance and 0 for success.
  EXPECT_EQ(script::prepare_script(nullptr, &name), -1);
  name = "g";
  EXPECT_EQ(prepare_script(script::global_script_instance, &name), -2);
  EXPECT_STREQ(data::script_error_text, "Runtime error: no such function in script");
  // The name fills the whole buffer size and leaves no place for the NUL. It is answered like a
  // missing function.
  std::string long_name(script::kPreparedFunctionNameSize, 'f');
  name = long_name.c_str();
  EXPECT_EQ(prepare_script(script::global_script_instance, &name), -2);
  // Stands in for a run in progress; an instance cannot be entered twice.
  script::global_script_instance->busy = true;
  name = "f";
  EXPECT_EQ(prepare_script(script::global_script_instance, &name), -3);
  EXPECT_STREQ(data::script_error_text, "Runtime error: script is already in execution");
  script::global_script_instance->busy = false;
  EXPECT_EQ(prepare_script(script::global_script_instance, &name), 0);
  // On success the caller's pointer is moved to the engine's own copy of the name. The run also
  // counts as started, and since no finish follows here, TearDown clears it.
  EXPECT_EQ(name, script::prepared_function_name);
  EXPECT_EQ(script::in_script_count, 1);
  EXPECT_EQ(script::current_executing_script, &script::executing_scripts[0]);
  EXPECT_EQ(script::current_executing_script->instance, script::global_script_instance);
}

TEST(ExecutingScript, QueuedNamesAreBoundedCopies) {
  script::ExecutingScript e;
  e.init();
  // -1 means that nothing was requested, which leaves 0 usable as a room, slot or topic number.
  EXPECT_EQ(e.new_room, -1);
  EXPECT_EQ(e.restore, -1);
  EXPECT_EQ(e.dialog_topic, -1);
  // The longest name that fits together with its NUL. One character more is refused outright, not
  // cut, and the count stays as it was.
  std::string fits(script::kQueuedCallNameSize - 1, 'a');
  EXPECT_TRUE(e.queue_script_call(fits.c_str(), 1, 2));
  EXPECT_STREQ(e.queued_call_names[0], fits.c_str());
  EXPECT_FALSE(e.queue_script_call((fits + "b").c_str(), 3, 4));
  EXPECT_FALSE(e.queue_script_call(nullptr, 3, 4));
  EXPECT_EQ(e.queued_call_count, 1);
  // A count a caller broke is brought back into range.
  e.queued_call_count = 77;
  EXPECT_TRUE(e.queue_script_call("#x", 5, 6));
  // The new name goes into entry 2 and the count ends at 3, so the broken 77 is not used as an
  // index.
  EXPECT_EQ(e.queued_call_count, 3);
  EXPECT_STREQ(e.queued_call_names[2], "#x");
}

TEST(ExportIndex, FindsTheFirstExportANameSelects) {
  data::CompiledScript s;
  for (const char* n : {"a$1", "a", "ab$2", "x$y$3", "data"}) s.exports.push_back({n, 0});
  struct Case {
    const char* name;
    int index;
  };
  // A name selects an export when it matches up to the end or up to a '$'. "x" and "x$y" both
  // select "x$y$3", while "a" does not select "ab$2". "a" gives 0 and not the exact match at 1,
  // because the first hit wins. "a$" fails because what follows in "a$1" is a digit.
  const Case cases[] = {{"a", 0}, {"a$1", 0}, {"ab", 2}, {"ab$2", 2}, {"x", 3},
                        {"x$y", 3}, {"x$y$3", 3}, {"data", 4}, {"b", -1}, {"a$", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(script::find_script_export(s, c.name), c.index) << c.name;
  EXPECT_EQ(script::find_script_export(s, nullptr), -1);
}

}  // namespace
