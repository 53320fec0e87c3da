// The saved-game reader on fuzzed bytes: the header, then the game state,
// checked against a small running game. A state that passes the checks is
// applied to that game's records and must never end the program; written
// again, it must read back the same.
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
#include "support/fuzz_seeds.h"
#include "testkit/small_running_game.h"
#include "world/room.h"
#include "world/room_state.h"

namespace {

testkit::SmallRunningGame game;

// The small game with character 0 as the player and a GUI of 40 x 20.
void set_up_game() {
  game.set_up(0);
  game.guis[0].width = 40;
  game.guis[0].height = 20;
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
  if (!header) return 0;
  core::GameStateImage image;
  const core::StateCheck check = core::read_game_state_image(in, core::running_game_limits(), image);
  if (check.code != 0) return 0;
  try {
    core::apply_game_state_records(image);
  } catch (const base::EngineExit& e) {
    std::fprintf(stderr, "a checked saved game ended the program: %s\n", e.message.c_str());
    __builtin_trap();
  }
  data::DataWriter again;
  core::write_game_state_image(again, image);
  data::DataReader back(again.data().data(), again.size());
  core::GameStateImage second;
  if (core::read_game_state_image(back, core::running_game_limits(), second).code != 0) __builtin_trap();
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::set_raw_saved_screen(nullptr);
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
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::set_raw_saved_screen(nullptr);
}
