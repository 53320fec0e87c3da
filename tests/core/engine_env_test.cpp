// What the engine tells its diagnostics: debug mode, the room, and where the
// running script is.
#include <gtest/gtest.h>

#include "core/engine_env.h"
#include "data/compiled_script.h"
#include "script/play_state.h"
#include "script/script_instance.h"
#include "script/script_runs.h"
#include "script/vm.h"
#include "world/room.h"

namespace {

TEST(EngineDiagnosticsContext, NamesTheRunningScriptItsLineAndTheRoom) {
  // Only the instances' addresses are compared: the records stay unused.
  ScriptInstance global, global_fork, room, room_fork, other;
  ScriptInstance* saved[] = {global_script_instance, global_script_fork, room_script_instance, room_script_fork,
                             current_script_instance};
  global_script_instance = &global;
  global_script_fork = &global_fork;
  room_script_instance = &room;
  room_script_fork = &room_fork;
  const int saved_room = displayed_room;
  displayed_room = 4;
  struct Case {
    ScriptInstance* running;
    int line;
    const char* location;
  } cases[] = {{nullptr, 5, ""},     {&global, 12, "G 12"}, {&global_fork, 1, "G 1"},
               {&room, 3, "R 3"},    {&room_fork, 8, "R 8"}, {&other, 7, "? 7"},
               {&global, 2000000000, "G 200000000"}};
  for (const Case& k : cases) {
    current_script_instance = k.running;
    current_script_line = k.line;
    const base::DiagnosticsContext c = core::diagnostics_context();
    EXPECT_STREQ(c.script_location, k.location);
    EXPECT_EQ(c.room, 4);
  }
  play_state.debug_mode = 1;
  EXPECT_TRUE(core::diagnostics_context().debug_mode);
  play_state.debug_mode = 0;
  EXPECT_FALSE(core::diagnostics_context().debug_mode);
  current_script_line = 0;
  displayed_room = saved_room;
  global_script_instance = saved[0];
  global_script_fork = saved[1];
  room_script_instance = saved[2];
  room_script_fork = saved[3];
  current_script_instance = saved[4];
}

}  // namespace
