// The saved-game reader on fuzzed bytes: the header, then the game state,
// checked against a small running game whose room 4 is a file in a scratch
// folder. A state that passes the checks is restored as the engine restores
// it (the room left and loaded again, the GUI bitmaps, the sound restart),
// then a frame of button animations, walks and drawing runs on it; none of
// that may end the program. Written again, the state must read back.
#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/fatal.h"
#include "core/save_state.h"
#include "core/setup_file.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/save_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/raw_drawing.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "core/draw_layers.h"
#include "core/engine_wiring.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/room_writer.h"
#include "ui/gui_runtime.h"
#include "world/move_list.h"
#include "testkit/small_running_game.h"
#include "world/room.h"
#include "world/room_scene.h"
#include "world/room_state.h"

namespace {

testkit::SmallRunningGame game;

BITMAP* back = nullptr;

// The small game with character 0 as the player and a GUI of 40 x 20, a
// 320 x 200 screen, room 4 on disk, entered.
void set_up_game() {
  static const bool once = [] {
    core::install_engine_wiring();
    const std::vector<uint8_t> room = testkit::write_room_file(testkit::minimal_room());
    fuzz_write_file(fuzz_scratch_dir() + "/room4.zol", room.data(), room.size());
    if (chdir(fuzz_scratch_dir().c_str()) != 0) std::abort();
    return true;
  }();
  (void)once;
  game.set_up(0);
  game.guis[0].width = 40;
  game.guis[0].height = 20;
  gfx::set_screen_globals(320, 200, 320, 200);
  if (!back) back = create_bitmap_ex(8, 320, 200);
  gfx::back_buffer = gfx::draw_target = back;
  world::load_and_enter_room(4, nullptr);
}

void tear_down_game() {
  world::leave_current_room();
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::set_raw_saved_screen(nullptr);
}

// One frame of what a restored game goes on with: button animations, a move
// of every walker, the room drawn.
void run_a_frame() {
  for (int i = 0; i < ui::animating_gui_button_count;) {
    if (ui::advance_button_animation(i)) ui::remove_button_animation(i);
    else i++;
  }
  for (data::Character& c : game.characters) {
    int slot = c.walking % 1000;
    if (c.walking <= 0 || slot <= 0) continue;
    int x = c.x, y = c.y;
    world::movelist_move(slot, x, y);
  }
  world::collect_room_sprites(0);
  core::draw_things();
}

std::vector<uint8_t> saved_game() {
  core::GameStateImage image;
  core::capture_game_state(image, std::nullopt);
  data::DataWriter out;
  data::write_save_header(out, "fuzz");
  core::write_game_state_image(out, image);
  return out.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_game();
  data::DataReader in(data, size, "qavsave.001");
  std::string description;
  bool header = false;
  try {
    header = data::read_save_header(in, description);
  } catch (const data::DataError&) {
  }
  if (!header) {
    tear_down_game();
    return 0;
  }
  core::GameStateImage image;
  core::StateCheck check = core::read_game_state_image(in, core::running_game_limits(), image);
  if (check.code == 0) check = core::check_image_against_files(image);
  if (check.code != 0) {
    tear_down_game();
    return 0;
  }
  try {
    core::restore_from_image(image);
    run_a_frame();
  } catch (const base::EngineExit& e) {
    std::fprintf(stderr, "a checked saved game ended the program: %s\n", e.message.c_str());
    __builtin_trap();
  }
  data::DataWriter again;
  core::write_game_state_image(again, image);
  data::DataReader reread(again.data().data(), again.size());
  core::GameStateImage second;
  if (core::read_game_state_image(reread, core::running_game_limits(), second).code != 0) __builtin_trap();
  tear_down_game();
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  set_up_game();
  sink.add(saved_game());
  world::room_states[4].visited = 1;
  world::room_states[4].object_count = 2;
  world::set_room_script_data(world::room_states[4], std::vector<uint8_t>(12, 3), 4);
  BITMAP* b = create_bitmap_ex(8, 6, 2);
  clear_to_color(b, 4);
  gfx::create_screen_overlay(1, 2, gfx::kOverlayText, b);
  BITMAP* raw = create_bitmap_ex(8, 3, 3);
  clear_to_color(raw, 1);
  gfx::set_raw_saved_screen(raw);
  script::play_state.bg_frame_modified[0] = 0;
  sink.add(saved_game());
  // A walk under way, one that ended and a button animation.
  world::MoveList& walk = world::move_lists[21];
  walk = world::MoveList{};
  walk.pos[0] = world::move_point(10, 150);
  walk.pos[1] = world::move_point(60, 150);
  walk.pos[2] = world::move_point(60, 100);
  walk.numstage = 3;
  world::route_speed_x = world::route_speed_y = 3;
  world::calculate_move_stage(walk, 0);
  world::calculate_move_stage(walk, 1);
  walk.fromx = 10;
  walk.fromy = 150;
  game.characters[0].walking = 21;
  game.characters[0].room = 4;
  game.characters[0].x = 10;
  game.characters[0].y = 150;
  world::move_lists[22].onstage = 1;
  ui::animating_gui_button_count = 1;
  ui::animating_gui_buttons[0] = ui::AnimatingGUIButton{0, 0, 0, 0, 0, 1, 2, 1, 0};
  sink.add(saved_game());
  ui::animating_gui_button_count = 0;
  tear_down_game();
}
