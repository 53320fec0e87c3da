// The interaction command interpreter over a recording host: every command
// type run from a list, with its effect on the script engine's own state or
// the hand-off it makes to the engine (recorded as "type(arguments)"), the
// conditions and their children, the stops, the counters and the limits.
#include "script/interaction_interpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/interactions.h"
#include "data/room_file.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "testkit/fatal_capture.h"

namespace {

// Takes the place of the engine behind the interpreter: it writes down what it is asked to do and
// does nothing else, unless a test sets stop_on, answer or during.
class RecordingHost : public script::InteractionCommandHost {
 public:
  // Commands and questions share this one list, so a test also sees their order; a question
  // carries a leading "?", as in "?46(2) 4(1)".
  std::vector<std::string> calls;
  int stop_on = -1;  // the type whose hand-off stops the list
  // Given to every condition passed on to the host, whatever its type or arguments.
  bool answer = true;
  int polls = 0;
  std::function<void(int)> during;  // what happens in the game frames a hand-off runs
  int perform(int type, const int32_t* a) override {
    calls.push_back(describe(type, a));
    // Runs after the call is recorded but before perform returns, so the interpreter meets the
    // changed state as soon as it gets control back.
    if (during) during(type);
    // A result of -1 tells the interpreter to end the list; 0 lets it go on.
    return type == stop_on ? -1 : 0;
  }
  bool condition_holds(int type, const int32_t* a) override {
    calls.push_back("?" + describe(type, a));
    return answer;
  }
  void poll_sound() override { polls++; }

  // Writes a call as "type(arguments)" without trailing zeros, so 2,1,0 for type 8 gives "8(2,1)"
  // and all zeros for type 6 give "6". A zero before a nonzero value stays, as in "19(0,30,40,1)".
  // An expected string therefore cannot tell a last argument of 0 from one that was not given.
  static std::string describe(int type, const int32_t* a) {
    // The array must hold this many values however few the command uses, since the count starts
    // from its end.
    int n = data::kInteractionCommandArgs;
    while (n > 0 && a[n - 1] == 0) n--;
    std::string s = std::to_string(type);
    if (n == 0) return s;
    s += "(";
    for (int i = 0; i < n; i++) s += (i ? "," : "") + std::to_string(a[i]);
    return s + ")";
  }
};

// A command written as {type, {arguments}, {children}}; a negative argument
// value below -100000 stands for a variable argument naming variable
// -(value + 100000).
struct Cmd {
  int type;
  std::vector<int32_t> args;
  std::vector<Cmd> children;
  // Set by the three-argument constructor even when the child list is empty; build() makes a child
  // list only when this is set.
  bool has_children = false;
  Cmd(int t, std::vector<int32_t> a = {}) : type(t), args(std::move(a)) {}
  Cmd(int t, std::vector<int32_t> a, std::vector<Cmd> c) : type(t), args(std::move(a)), children(std::move(c)), has_children(true) {}
};
// Variable n is written kVar - n, so kVar itself names variable 0. Ordinary arguments must stay
// above this value.
constexpr int32_t kVar = -100000;

// Turns the test's notation into the interpreter's own structure, one recursive call for each
// child list. The caller owns the result; child lists belong to the commands that hold them and go
// when those go.
data::NewInteractionCommandList* build(const std::vector<Cmd>& cmds) {
  auto* list = new data::NewInteractionCommandList();
  list->command_count = static_cast<int32_t>(cmds.size());
  for (size_t i = 0; i < cmds.size(); i++) {
    data::NewInteractionCommand& c = list->commands[i];
    c.type = cmds[i].type;
    for (size_t k = 0; k < cmds[i].args.size(); k++) {
      int32_t v = cmds[i].args[k];
      // The comparison includes kVar, or variable 0 would be taken for a plain number. For kVar -
      // 10001 the value is -110001, and taking kVar away and changing the sign gives back 10001.
      if (v <= kVar) {
        c.args[k].kind = data::kArgumentVariable;
        c.args[k].value = -(v - kVar);
      } else {
        c.args[k].value = v;
      }
    }
    if (cmds[i].has_children) {
      c.children = build(cmds[i].children);
      // Only the first command of a child list gets a parent, and that is the child list itself;
      // the outermost list gets none.
      c.children->commands[0].parent = c.children;
    }
  }
  return list;
}

// Puts the global state that the interpreter works on into a small known world: three characters,
// two global variables and two room variables. The globals point into this object, so TearDown has
// to detach them before it is destroyed. Both SetUp and TearDown must bear being called
// repeatedly, as the table test calls them for each case.
class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    script::set_interaction_command_host(&host);
    level.init();
    // With a script marked as running, handlers are queued on it instead of run at once, which
    // lets queued() read their names.
    script::current_executing_script = &level;
    script::in_script_count = 1;
    std::memset(chars, 0, sizeof chars);
    chars[0].x = 160, chars[0].y = 150;
    // The player holds item 5 and nothing else, so command 21 succeeds for 5 and fails for 6.
    chars[0].inventory[5] = 1;
    // Any test of command 22 relies on character 2 walking while character 1 stands still.
    chars[2].walking = 3;
    script::characters = chars;
    // Valid characters are 0 to 2; the bad-command cases use 3 and -1 to fall just outside.
    data::game_definition.character_count = 3;
    data::game_definition.player_character = 0;
    // Clears the option that one case sets to keep a used item, which would otherwise change the
    // cases after it.
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    // Against these bounds the player's start at (160, 150) is far from every edge; the edge cases
    // move one coordinate to within a few pixels of a bound, such as x 8 or y 195.
    data::current_room.left = 0, data::current_room.right = 319;
    data::current_room.top = 40, data::current_room.bottom = 199;
    data::num_interaction_variables = 2;
    data::interaction_variables[0] = {"Door", 4};
    data::interaction_variables[1] = {"Lamp", 0};
    // Room variables are numbered from 10000, so 10000 is "Here", 10001 is "There" with value 6,
    // and 10002 is already out of range.
    data::current_room.local_variables = {{"Here", 1}, {"There", 6}};
    script::play_state.used_inventory_item = 0;
    script::play_state.room_changes = 0;
    script::reset_interaction_events();
    // The target makes the first part of a handler's name: "hotspot%d" with 3 gives "hotspot3", to
    // which the command adds "_a", "_b" and so on for arguments 0, 1 and so on.
    script::set_interaction_target("hotspot%d", 3);
  }
  void TearDown() override {
    script::set_interaction_command_host(nullptr);
    script::current_executing_script = nullptr;
    script::in_script_count = 0;
    script::characters = nullptr;
    data::game_definition.character_count = 0;
    data::num_interaction_variables = 0;
    data::current_room.local_variables.clear();
    script::reset_interaction_events();
  }

  // Starts the command counter afresh but leaves times_run alone, so a test can set it beforehand.
  // The result is 0 when the list ran to its end and -1 when it was stopped.
  int run(const std::vector<Cmd>& cmds) {
    // The member owns the list, rather than a local, so that a hand-off can free it in the middle
    // of the run.
    running.reset(build(cmds));
    command_count = 0;
    return script::run_interaction_commandlist(running.get(), times_run, command_count);
  }
  // A hand-off of `type` that enters another room, which frees the lists of
  // the room that was shown (the running one among them).
  void change_room_during(int type) {
    // The hook acts inside perform, which still returns 0. The interpreter must notice the room
    // change by itself and read nothing more from the list, which is freed memory by then.
    host.during = [this, type](int t) {
      if (t != type) return;
      script::play_state.room_changes++;
      running.reset();  // its commands own their child lists
    };
  }
  std::string calls() {
    std::string s;
    for (const std::string& c : host.calls) s += (s.empty() ? "" : " ") + c;
    return s;
  }
  // Names queued on the running script, in order. A leading "|" marks a handler in the room's
  // script; a global function has none.
  std::string queued() {
    std::string s;
    for (int i = 0; i < level.queued_call_count; i++) s += (s.empty() ? "" : " ") + std::string(level.queued_call_names[i]);
    return s;
  }

  RecordingHost host;
  std::unique_ptr<data::NewInteractionCommandList> running;
  script::ExecutingScript level;
  data::Character chars[3];
  // Passed by reference, because the score command 2 reads and raises it: from 0 it scores and
  // leaves 1, so a second such command in the same list does nothing; from 4 it neither scores nor
  // changes it.
  int32_t times_run = 0;
  // Commands in child lists count too. A condition that fails is still counted, except command 20
  // when another item was used.
  int32_t command_count = 0;
};

TEST_F(Interpreter, EveryCommandTypeRunsFromAList) {
  struct Case {
    const char* what;
    std::vector<Cmd> list;
    // Runs after SetUp and before the list, to change the standard world for one case; null when
    // nothing needs changing.
    std::function<void()> setup;
    const char* calls;  // the hand-offs, in order
    int result;
    int counted;  // commands counted
    // Looks at effects that never reach the host, such as queued handlers and changed variables;
    // may be null.
    std::function<void()> check;
  };
  using namespace script;
  // The edge codes of command 12 add the player's position along the edge to a base: at y 150 the
  // left gives 2150 and the right 1150, at x 160 the top gives 3160 and the bottom 4160, and away
  // from the edges only y remains, 150. A code given in the list, such as 1100, is passed on
  // unchanged.
  const std::vector<Case> cases = {
      {"0 nothing", {{0}, {4, {1}}}, nullptr, "4(1)", 0, 2, nullptr},
      {"1 a room handler, queued behind the running script", {{1, {1}}}, nullptr, "", 0, 1,
       [&] { EXPECT_EQ(queued(), "|hotspot3_b"); }},
      {"1 a character's handler, a global function", {{1, {0}}}, [] { set_interaction_target("character%d", 2); }, "", 0, 1,
       [&] { EXPECT_EQ(queued(), "character2_a"); }},
      {"2 score on the first run only, once per list", {{2, {5}}, {2, {5}}}, nullptr, "3(5)", 0, 2,
       [&] { EXPECT_EQ(times_run, 1); }},
      {"2 after the first run", {{2, {5}}}, [&] { times_run = 4; }, "", 0, 1, [&] { EXPECT_EQ(times_run, 4); }},
      {"3 score", {{3, {7}}}, nullptr, "3(7)", 0, 1, nullptr},
      {"4 message", {{4, {12}}}, nullptr, "4(12)", 0, 1, nullptr},
      {"5 music", {{5, {3}}}, nullptr, "5(3)", 0, 1, nullptr},
      {"6 stop music", {{6}}, nullptr, "6", 0, 1, nullptr},
      {"7 sound", {{7, {4}}}, nullptr, "7(4)", 0, 1, nullptr},
      {"8 flic", {{8, {2, 1}}}, nullptr, "8(2,1)", 0, 1, nullptr},
      {"9 dialog", {{9, {1}}, {4, {2}}}, nullptr, "9(1) 4(2)", 0, 2, nullptr},
      {"9 a dialog that changed the room stops the list", {{9, {1}}, {4, {2}}}, [&] { host.stop_on = 9; }, "9(1)", -1, 1,
       nullptr},
      {"10 enable option", {{10, {1, 2}}}, nullptr, "10(1,2)", 0, 1, nullptr},
      {"11 disable option", {{11, {1, 2}}}, nullptr, "11(1,2)", 0, 1, nullptr},
      {"12 new room with its edge code, then stop", {{12, {4, 1100}}, {4, {1}}}, nullptr, "12(4,1100)", -1, 1, nullptr},
      {"12 edge code from the left edge", {{12, {4, 0}}}, [&] { chars[0].x = 8; }, "12(4,2150)", -1, 1, nullptr},
      {"12 edge code from the right edge", {{12, {4, 0}}}, [&] { chars[0].x = 312; }, "12(4,1150)", -1, 1, nullptr},
      {"12 edge code from the top edge", {{12, {4, 0}}}, [&] { chars[0].y = 45; }, "12(4,3160)", -1, 1, nullptr},
      {"12 edge code from the bottom edge", {{12, {4, 0}}}, [&] { chars[0].y = 195; }, "12(4,4160)", -1, 1, nullptr},
      {"12 edge code away from the edges", {{12, {4, 0}}}, nullptr, "12(4,150)", -1, 1, nullptr},
      {"13 give item", {{13, {5}}}, nullptr, "13(5)", 0, 1, nullptr},
      {"14 move object and wait", {{14, {1, 100, 50, 3, 1}}}, nullptr, "14(1,100,50,3,1)", 0, 1, nullptr},
      {"15 object off", {{15, {2}}}, nullptr, "15(2)", 0, 1, nullptr},
      {"16 object on", {{16, {2}}}, nullptr, "16(2)", 0, 1, nullptr},
      {"17 object view", {{17, {2, 3}}}, nullptr, "17(2,3)", 0, 1, nullptr},
      {"18 animate object", {{18, {2, 1, 4, 1}}}, nullptr, "18(2,1,4,1)", 0, 1, nullptr},
      {"19 move character", {{19, {1, 30, 40, 1}}}, nullptr, "19(1,30,40,1)", 0, 1, nullptr},
      {"20 the item used: lost, then the children", {{20, {5}, {{4, {1}}}}, {4, {2}}},
       [] { play_state.used_inventory_item = 5; }, "38(5) 4(1) 4(2)", 0, 3, nullptr},
      {"20 with option 15 the item is kept", {{20, {5}, {{4, {1}}}}},
       [] { play_state.used_inventory_item = 5, data::game_definition.options[data::kOptionKeepUsedInventory] = 1; }, "4(1)", 0, 2, nullptr},
      {"20 another item used: no children, not counted", {{20, {5}, {{4, {1}}}}, {4, {2}}},
       [] { play_state.used_inventory_item = 3; }, "4(2)", 0, 1, nullptr},
      {"21 the player has the item", {{21, {5}, {{4, {1}}}}}, nullptr, "4(1)", 0, 2, nullptr},
      {"21 the player has none", {{21, {6}, {{4, {1}}}}}, nullptr, "", 0, 1, nullptr},
      {"22 a character walking", {{22, {2}, {{4, {1}}}}, {22, {1}, {{4, {2}}}}}, nullptr, "4(1)", 0, 3, nullptr},
      {"23 equal values, one read from a room variable", {{23, {kVar - 10001, 6}, {{4, {1}}}}, {23, {kVar - 0, 5}, {{4, {2}}}}},
       nullptr, "4(1)", 0, 3, nullptr},
      {"24 stop character", {{24, {1}}}, nullptr, "24(1)", 0, 1, nullptr},
      {"25 new room at a place, then stop", {{25, {2, 10, 20}}, {4, {1}}}, nullptr, "25(2,10,20)", -1, 1, nullptr},
      {"26 NPC to another room", {{26, {1, 7}}}, nullptr, "", 0, 1, [&] { EXPECT_EQ(chars[1].room, 7); }},
      {"27 character view", {{27, {1, 2}}}, nullptr, "27(1,2)", 0, 1, nullptr},
      {"28 release view", {{28, {1}}}, nullptr, "28(1)", 0, 1, nullptr},
      {"29 follow", {{29, {1, 2}}}, nullptr, "29(1,2)", 0, 1, nullptr},
      {"30 stop following", {{30, {1}}}, nullptr, "30(1)", 0, 1, nullptr},
      {"31 disable hotspot", {{31, {2}}}, nullptr, "31(2)", 0, 1, nullptr},
      {"32 enable hotspot", {{32, {2}}}, nullptr, "32(2)", 0, 1, nullptr},
      {"33 set a variable named by the stored value", {{33, {kVar - 1, 9}}, {33, {10000, kVar - 0}}}, nullptr, "", 0, 2, [] {
         // The first argument names the variable by its stored number, 1, and is not replaced by
         // that variable's value. Had it been, Lamp's value 0 would have sent the 9 to Door.
         EXPECT_EQ(data::interaction_variables[1].value, 9);
         // The second argument is evaluated as usual: variable 0, Door, holds 4, and that goes to
         // room variable 10000.
         EXPECT_EQ(data::current_room.local_variables[0].value, 4);
       }},
      {"34 run animation", {{34, {1, 2, 3}}}, nullptr, "34(1,2,3)", 0, 1, nullptr},
      {"35 quick animation", {{35, {1, 2, 3, 4}}}, nullptr, "35(1,2,3,4)", 0, 1, nullptr},
      {"36 idle view", {{36, {1, 3, 20}}}, nullptr, "36(1,3,20)", 0, 1, nullptr},
      {"37 no idle view", {{37, {1}}}, nullptr, "37(1)", 0, 1, nullptr},
      {"38 lose item", {{38, {5}}}, nullptr, "38(5)", 0, 1, nullptr},
      {"39 show GUI", {{39, {2}}}, nullptr, "39(2)", 0, 1, nullptr},
      {"40 hide GUI", {{40, {2}}}, nullptr, "40(2)", 0, 1, nullptr},
      {"41 stop running more commands", {{4, {1}}, {41}, {4, {2}}}, nullptr, "4(1)", -1, 2, nullptr},
      {"41 in a child list stops the parent too", {{23, {1, 1}, {{41}}}, {4, {2}}}, nullptr, "", -1, 2, nullptr},
      {"42 face location", {{42, {1, 30, 40}}}, nullptr, "42(1,30,40)", 0, 1, nullptr},
      {"43 wait", {{43, {10}}}, nullptr, "43(10)", 0, 1, nullptr},
      {"44 change view", {{44, {1, 3}}}, nullptr, "44(1,3)", 0, 1, nullptr},
      {"45 the player is", {{45, {0}, {{4, {1}}}}, {45, {1}, {{4, {2}}}}}, nullptr, "4(1)", 0, 3, nullptr},
      {"46 the cursor mode is", {{46, {2}, {{4, {1}}}}}, nullptr, "?46(2) 4(1)", 0, 2, nullptr},
      {"47 been to the room", {{47, {3}, {{4, {1}}}}}, [&] { host.answer = false; }, "?47(3)", 0, 1, nullptr},
      {"a wait during which the room changed stops the list it freed", {{43, {10}}, {4, {1}}},
       [&] { change_room_during(43); }, "43(10)", -1, 1, nullptr},
      {"a blocking walk in a child list that changed the room stops both lists",
       {{23, {1, 1}, {{19, {0, 30, 40, 1}}, {4, {1}}}}, {4, {2}}}, [&] { change_room_during(19); }, "19(0,30,40,1)", -1, 2,
       nullptr},
      {"a message during which the room changed, in the last command", {{4, {3}}}, [&] { change_room_during(4); }, "4(3)", -1,
       1, nullptr},
      {"a condition without children", {{23, {1, 1}}, {4, {2}}}, nullptr, "4(2)", 0, 2, nullptr},
      {"nested conditions", {{23, {1, 1}, {{45, {0}, {{4, {1}}, {4, {2}}}}}}, {4, {3}}}, nullptr, "4(1) 4(2) 4(3)", 0, 5,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh world, so none depends on the order of the table. The framework has
    // already called SetUp once before the first case.
    SetUp();
    // SetUp leaves the recorder and times_run as they were, so they are reset here; a leftover
    // hook would otherwise change the room during a later case.
    host.calls.clear(), host.stop_on = -1, host.answer = true, host.during = nullptr;
    times_run = 0;
    if (c.setup) c.setup();
    const int result = run(c.list);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(command_count, c.counted);
    // Has to come before TearDown, which empties the room variables that some checks read.
    if (c.check) c.check();
    TearDown();
  }
}

// Without the engine's host neither a handler's sound poll nor a command
// handed off can run: the list ends with a fatal error before either.
TEST_F(Interpreter, ACommandListRunBeforeTheEngineInstalledItsHostIsFatal) {
  script::set_interaction_command_host(nullptr);
  // One list queues a handler and the other hands a command to the host, so both ways of needing
  // the host are covered.
  for (const std::vector<Cmd>& list : {std::vector<Cmd>{{1, {0}}}, std::vector<Cmd>{{4, {1}}}}) {
    level.init();
    EXPECT_EQ(testkit::fatal_message_of([&] { run(list); }),
              "Interaction commands were run before the engine installed their host");
    // The error must come before the handler is queued, not merely before the sound is polled.
    EXPECT_EQ(queued(), "");
  }
}

TEST_F(Interpreter, ScriptHandlersPollTheSoundAroundTheirRun) {
  // Queued behind the running script, the rest of the list runs first.
  EXPECT_EQ(run({{1, {0}}, {4, {1}}, {1, {2}}}), 0);
  // Two handlers, each with one poll before and one after, make four; the message between them
  // adds none.
  EXPECT_EQ(host.polls, 4);
  EXPECT_EQ(queued(), "|hotspot3_a |hotspot3_c");
  EXPECT_EQ(calls(), "4(1)");
  // The room's own events name room_a, room_b, ...
  level.init();
  // This format has no place for a number, so the 0 does not show in the handler's name.
  script::set_interaction_target("room", 0);
  EXPECT_EQ(run({{1, {1}}}), 0);
  EXPECT_EQ(queued(), "|room_b");
}

// One world serves the whole table, since each list is expected to fail on its first command. The
// out-of-range variable and character numbers are mostly the first ones past the end, such as
// variable 2 of two and character 3 of three.
TEST_F(Interpreter, BadCommandsEndTheGame) {
  struct Case {
    const char* what;
    std::vector<Cmd> list;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"type 48", {{48}}, "unknown new interaction command"},
      {"a negative type", {{-1}}, "unknown new interaction command"},
      {"a variable beyond the globals", {{4, {kVar - 2}}}, "!invalid interaction variable specified"},
      {"a room variable beyond the room's", {{4, {kVar - 10002}}}, "!invalid interaction variable specified"},
      {"setting a variable that is not there", {{33, {7, 1}}}, "!invalid interaction variable specified"},
      {"26 with an invalid character", {{26, {3, 1}}}, "!Move NPC to different room: invalid character specified"},
      {"21 with an item beyond the items", {{21, {301}, {{4, {1}}}}},
       "!If player has inventory item: invalid inventory item specified"},
      {"22 with an invalid character", {{22, {-1}, {{4, {1}}}}}, "!If character is moving: invalid character specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testkit::fatal_message_of([&] { run(c.list); }), c.message);
  }
  // A null list is not fatal: it reports a stop and leaves the counter untouched.
  int32_t counter = 0;
  EXPECT_EQ(script::run_interaction_commandlist(nullptr, times_run, counter), -1);
  EXPECT_EQ(counter, 0);
}

TEST_F(Interpreter, ChildListsNestUpToTheLimit) {
  // A chain of "if 1 equals 1" conditions, `depth` lists deep in all, with a
  // message at the bottom.
  auto chain = [](int depth) {
    std::vector<Cmd> inner = {{4, {1}}};
    // Each pass wraps a copy of the list so far in one more condition. Depth 1 is the bare
    // message, and depth 3 is a condition holding a condition holding the message.
    for (int d = 1; d < depth; d++) inner = {Cmd(23, {1, 1}, inner)};
    return inner;
  };
  EXPECT_EQ(run(chain(data::kMaxInteractionNesting)), 0);
  EXPECT_EQ(calls(), "4(1)");
  // All the conditions but the innermost list's message add up to the depth less one, and the
  // message makes it equal to the limit.
  EXPECT_EQ(command_count, data::kMaxInteractionNesting);
  EXPECT_EQ(testkit::fatal_message_of([&] { run(chain(data::kMaxInteractionNesting + 1)); }),
            "!Interaction commands: conditions are nested too deeply");
  // The limit is on the depth, not on the lists run: the next run starts at
  // the top again.
  host.calls.clear();
  // The run before was cut off by a fatal error deep inside its lists, so this also shows that no
  // depth is carried over from it.
  EXPECT_EQ(run(chain(3)), 0);
  EXPECT_EQ(calls(), "4(1)");
}

}  // namespace
