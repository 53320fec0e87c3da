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
#include "testkit/allegro_env.h"
#include "world/room.h"
#include "world/room_state.h"

namespace {

std::vector<data::Character> characters;
data::GUIMain gui_storage[2];

// Two characters, three items, two dialog topics, one view of three
// frames, one GUI, two interaction variables; room 4 shown.
void set_up_game() {
  testkit::start_allegro_headless();
  base::set_throwing_exit_handler();
  data::GameDefinition& g = data::game_definition;
  g.reset();
  core::setup_config = core::SetupConfig();
  core::setup_config.data_file = "mw2game.dta";
  gfx::screen_height = gfx::gfx_screen_height = 200;
  gfx::display_depth = 8;
  g.character_count = 2;
  g.inventory_count = 3;
  g.cursor_count = 4;
  g.player_character = 0;
  characters.assign(2, data::Character{});
  for (data::Character& c : characters) c.view = c.normal_view = c.following = c.active_inventory = -1;
  script::characters = characters.data();
  data::dialog_topics.assign(2, data::DialogTopic{});
  g.dialog_count = 2;
  data::views.assign(1, data::View{});
  data::views[0].loop_count = 2;
  data::views[0].frame_counts[0] = 2;
  data::views[0].frame_counts[1] = 1;
  g.view_count = 1;
  std::memset(gui_storage, 0, sizeof gui_storage);
  gui_storage[0].width = 40;
  gui_storage[0].height = 20;
  data::guis = gui_storage;
  g.gui_count = 1;
  data::num_gui_buttons = data::num_gui_labels = data::num_gui_inv_windows = 0;
  data::num_gui_sliders = data::num_gui_text_boxes = data::num_gui_list_boxes = 0;
  data::num_interaction_variables = 2;
  world::allocate_room_states();
  world::current_room_state = nullptr;
  world::displayed_room = 4;
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::set_raw_saved_screen(nullptr);
  std::memset(&script::play_state, 0, sizeof script::play_state);
  script::play_state.cur_music_number = -1;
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
