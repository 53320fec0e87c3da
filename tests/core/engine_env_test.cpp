// What the engine tells its diagnostics: debug mode, the room, and where the
// running script is.
#include <gtest/gtest.h>

#include "core/engine_env.h"
#include "data/compiled_script.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_instance.h"
#include "script/script_runs.h"
#include "script/vm.h"
#include "ui/mouse.h"
#include "world/room.h"

namespace {

// Swaps the engine's script pointers for local instances and reads the context again for each
// running script. A fork counts as its parent, so both global instances give "G" and both room
// instances "R"; an instance that matches none of the four gives "?".
TEST(EngineDiagnosticsContext, NamesTheRunningScriptItsLineAndTheRoom) {
  // Only the instances' addresses are compared: the records stay unused.
  script::ScriptInstance global, global_fork, room, room_fork, other;
  // The order matters: the end of the test restores the pointers by index, 0 to 4.
  script::ScriptInstance* saved[] = {script::global_script_instance, script::global_script_fork, script::room_script_instance, script::room_script_fork,
                             script::current_script_instance};
  script::global_script_instance = &global;
  script::global_script_fork = &global_fork;
  script::room_script_instance = &room;
  script::room_script_fork = &room_fork;
  const int saved_room = world::displayed_room;
  world::displayed_room = 4;
  // The last row overflows the location: the line has ten digits, and only nine fit after "G ".
  struct Case {
    script::ScriptInstance* running;
    int line;
    const char* location;
  } cases[] = {{nullptr, 5, ""},     {&global, 12, "G 12"}, {&global_fork, 1, "G 1"},
               {&room, 3, "R 3"},    {&room_fork, 8, "R 8"}, {&other, 7, "? 7"},
               {&global, 2000000000, "G 200000000"}};
  for (const Case& k : cases) {
    script::current_script_instance = k.running;
    data::current_script_line = k.line;
    const base::DiagnosticsContext c = core::diagnostics_context();
    EXPECT_STREQ(c.script_location, k.location);
    EXPECT_EQ(c.room, 4);
  }
  // The context is built on each call, so the new mode shows at once.
  script::play_state.debug_mode = 1;
  EXPECT_TRUE(core::diagnostics_context().debug_mode);
  script::play_state.debug_mode = 0;
  EXPECT_FALSE(core::diagnostics_context().debug_mode);
  data::current_script_line = 0;
  world::displayed_room = saved_room;
  // The instances above are locals, so these globals must not keep pointing at them after the
  // test.
  script::global_script_instance = saved[0];
  script::global_script_fork = saved[1];
  script::room_script_instance = saved[2];
  script::room_script_fork = saved[3];
  script::current_script_instance = saved[4];
}

// "mouse" holds the mouse in game units: screen pixels over the multiplier.
TEST(EngineScriptHooks, TheMouseInGameUnits) {
  const int saved_x = gfx::resolution_multiplier_x, saved_y = gfx::resolution_multiplier_y;
  const int saved_mx = ui::mouse_x, saved_my = ui::mouse_y;
  ui::mouse_x = 101;
  ui::mouse_y = 60;
  struct Case {
    // The division drops the remainder: 101 / 2 gives 50 and 60 / 2 gives 30. A multiplier of 0
    // must not be divided by and gives the same position as 1.
    int multiplier, x, y;
  } cases[] = {{2, 50, 30}, {1, 101, 60}, {0, 101, 60}};  // 0: not set yet
  core::EngineScriptHooks hooks;
  for (const Case& k : cases) {
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = k.multiplier;
    // Neither -1 is an expected result, so an output that the hook fails to write is noticed.
    int x = -1, y = -1;
    hooks.mouse_position(&x, &y);
    EXPECT_EQ(x, k.x) << k.multiplier;
    EXPECT_EQ(y, k.y) << k.multiplier;
  }
  gfx::resolution_multiplier_x = saved_x;
  gfx::resolution_multiplier_y = saved_y;
  ui::mouse_x = saved_mx;
  ui::mouse_y = saved_my;
}

// The frame's environment answers from the engine's own state by default.
TEST(EngineFrameEnv, TheDefaultsReadTheWorld) {
  core::FrameEnv& env = core::frame_env();
  const int saved_room = world::displayed_room;
  world::displayed_room = 3;
  // Zeroed, so character 0 does not walk unless told to. The array is local, and its pointers are
  // cleared at the end of the test.
  data::Character chars[2] = {};
  chars[0].room = 3;
  chars[0].x = 40;
  chars[0].y = 70;
  chars[1].room = 5;
  chars[1].walking = 1;
  script::characters = chars;
  script::player_character = &chars[0];
  data::game_definition.character_count = 2;
  EXPECT_EQ(env.displayed_room(), 3);
  int x = 0, y = 0;
  env.player_position(&x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 70);
  EXPECT_TRUE(env.character_index_valid(1));
  // The count is 2, so index 2 is the first one that is not valid.
  EXPECT_FALSE(env.character_index_valid(2));
  EXPECT_EQ(env.character_room(1), 5);
  // Asking for the room of a character that does not exist gives -1, not a read past the array.
  EXPECT_EQ(env.character_room(7), -1);
  EXPECT_TRUE(env.character_walking(1));
  EXPECT_FALSE(env.character_walking(0));
  // Compared with the room record itself, so the check holds for whatever frame count the record
  // has now.
  EXPECT_EQ(env.background_count(), data::current_room.frame_count);
  env.set_interaction_target("hotspot%d", 4);
  // The format comes back unexpanded; the number is kept beside it and put in by whoever uses the
  // target.
  EXPECT_STREQ(env.interaction_target_format(), "hotspot%d");
  EXPECT_EQ(env.interaction_target_id(), 4);
  // The target outlives the test, so it is emptied here.
  env.set_interaction_target("", 0);
  script::characters = nullptr;
  script::player_character = nullptr;
  data::game_definition.character_count = 0;
  world::displayed_room = saved_room;
}

}  // namespace
