// The engine's answers to the renderer and the presenter: the room now shown
// from the room change and the game state, the settings of the run, the
// hotspot under the mouse, and the host that the engine wiring installs.
#include "core/engine_render_host.h"
#include "core/frame_env.h"

#include <gtest/gtest.h>

#include <allegro.h>

#include <memory>

#include "base/fatal.h"
#include "core/engine_wiring.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "script/play_state.h"
#include "script/system_info.h"
#include "testkit/allegro_env.h"
#include "testkit/game_writer.h"
#include "testkit/hit_test_queries.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "ui/mouse.h"
#include "world/hit_test.h"
#include "ui/input.h"
#include "world/room.h"
#include "world/room_state.h"

namespace {

// Checks both ends of the wiring: without a host the renderer stops with a message, and after
// install_engine_wiring the host in place is the engine's own class.
TEST(EngineRenderHost, TheWiringInstallsItAndRenderingWithoutAHostIsFatal) {
  // Turns a fatal exit into an exception, so the message can be read and the test goes on.
  base::set_throwing_exit_handler();
  // Another test may have left a host installed, and the fatal path needs none.
  gfx::set_render_host(nullptr);
  std::string message;
  try {
    gfx::render_host();
  } catch (const base::EngineExit& e) {
    message = e.message;
  }
  EXPECT_EQ(message, "The renderer was used before the engine installed its host");
  core::install_engine_wiring();
  // The cast gives null if the installed host is of another class, so this checks its type and not
  // just that there is one.
  EXPECT_NE(dynamic_cast<core::EngineRenderHost*>(&gfx::render_host()), nullptr);
  gfx::set_render_host(nullptr);
  base::set_exit_handler(nullptr);
}

// The frame shown is the game state's background frame; a number the room
// lacks, or a frame that is missing, shows frame 0.
TEST(EngineRenderHost, BackgroundIsTheGameStatesFrameElseTheFirst) {
  testkit::start_allegro_headless();
  core::EngineRenderHost host;
  BITMAP* frames[3] = {create_bitmap_ex(8, 4, 4), nullptr, create_bitmap_ex(8, 4, 4)};
  for (int i = 0; i < 3; i++) data::current_room.frames[i] = frames[i];
  data::current_room.frame_count = 3;
  const int saved_room = world::displayed_room;
  world::displayed_room = 2;
  struct Case {
    int frame;
    BITMAP* shown;
  };
  for (Case c : {Case{0, frames[0]}, Case{2, frames[2]}, Case{1, frames[0]}, Case{3, frames[0]}, Case{-1, frames[0]},
                 Case{data::kMaxBackgroundFrames, frames[0]}}) {
    script::play_state.bg_frame = c.frame;
    EXPECT_EQ(host.room_background(), c.shown) << c.frame;
  }
  EXPECT_EQ(host.room_height(), data::current_room.height);
  world::displayed_room = world::kNoRoomYet;
  EXPECT_EQ(host.room_background(), nullptr);
  EXPECT_EQ(host.room_height(), 0);
  world::displayed_room = saved_room;
  script::play_state.bg_frame = 0;
  for (int i = 0; i < 3; i++) {
    if (frames[i]) destroy_bitmap(frames[i]);
    data::current_room.frames[i] = nullptr;
  }
  data::current_room.frame_count = 0;
}

// Presenting waits for the retrace only while a script asks for it and the
// game is not windowed.
TEST(FrameEnvPresenting, RetraceWaitNeedsTheVsyncFieldAndAFullScreen) {
  core::FrameEnv env;
  struct Case {
    int vsync, window_mode;
    bool wanted;
  };
  for (Case c : {Case{1, 0, true}, Case{0, 0, false}, Case{-1, 0, false}, Case{1, 1, false}, Case{1, 2, false}}) {
    script::system_info.vsync = c.vsync;
    core::setup_config.window_mode = c.window_mode;
    EXPECT_EQ(env.vsync_wanted(), c.wanted) << c.vsync << " " << c.window_mode;
  }
  script::system_info.vsync = 0;
  core::setup_config.window_mode = 0;
}

}  // namespace

namespace {
bool g_gui_under_mouse = false;
bool gui_under_mouse() { return g_gui_under_mouse; }
}  // namespace

// The mouse-over event goes to the hotspot that is the location under the
// mouse: none while a GUI covers it, and none where a character stands in
// front of it.
TEST(FrameEnvPresenting, TheHotspotUnderTheMouseIsTheLocationThere) {
  testkit::start_allegro_headless();
  base::set_throwing_exit_handler();
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 2;
  gfx::viewport_x = gfx::viewport_y = 0;
  data::current_room.width = 320;
  data::current_room.height = 200;
  data::current_room.hotspot_mask = create_bitmap_ex(8, 320, 200);
  data::current_room.walkbehind_mask = create_bitmap_ex(8, 320, 200);
  clear_to_color(data::current_room.hotspot_mask, 1);
  clear_bitmap(data::current_room.walkbehind_mask);
  auto state = std::make_unique<world::RoomState>();
  state->hotspot_enabled[1] = 1;
  world::current_room_state = state.get();
  world::current_room_objects = state->objects;
  BITMAP* picture = create_bitmap_ex(8, 20, 20);
  clear_to_color(picture, 5);
  gfx::sprite_cache.set_image(1, picture);
  gfx::sprite_width[1] = gfx::sprite_height[1] = 20;
  data::views.clear();
  data::views.push_back(testkit::make_view(1, 1, 1));
  data::Character chars[1] = {};
  chars[0].room = 1;
  chars[0].x = 150;
  chars[0].y = 120;  // its picture covers x 140..160, y 100..120
  chars[0].on = 1;
  script::characters = chars;
  data::game_definition.character_count = 1;
  world::displayed_room = 1;
  world::reset_hit_test();
  world::HitTestGuiQueries q = testkit::no_gui_queries();
  q.gui_under_mouse = gui_under_mouse;
  world::set_hit_test_gui_queries(q);

  core::FrameEnv env;
  ui::mouse_x = 2 * 50;  // screen pixels over room point (50, 60)
  ui::mouse_y = 2 * 60;
  EXPECT_EQ(env.hotspot_at_mouse(), 1);
  g_gui_under_mouse = true;
  EXPECT_EQ(env.hotspot_at_mouse(), 0) << "a GUI covers the hotspot";
  g_gui_under_mouse = false;
  ui::mouse_x = 2 * 150;
  ui::mouse_y = 2 * 110;
  EXPECT_EQ(env.hotspot_at_mouse(), 0) << "the character stands in front of it";

  world::set_hit_test_gui_queries({});
  world::displayed_room = world::kNoRoomYet;
  script::characters = nullptr;
  data::game_definition.character_count = 0;
  data::views.clear();
  gfx::sprite_cache.release_image(1);
  destroy_bitmap(picture);
  destroy_bitmap(data::current_room.hotspot_mask);
  destroy_bitmap(data::current_room.walkbehind_mask);
  data::current_room.hotspot_mask = data::current_room.walkbehind_mask = nullptr;
  world::current_room_state = nullptr;
  world::current_room_objects = nullptr;
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
  ui::mouse_x = ui::mouse_y = 0;
  base::set_exit_handler(nullptr);
}
