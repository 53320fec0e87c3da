/*
 * Fills the engine's global records with a small fixed game and takes them down again. The globals
 * point into the members of the SmallRunningGame object, so it has to stay in place between set_up
 * and tear_down. set_up resets the game definition and configuration before filling them in,
 * because they are shared by whatever ran earlier in the process.
 */
#include "testkit/small_running_game.h"

#include <cstring>

#include "base/fatal.h"
#include "core/setup_file.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/raw_drawing.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "world/room.h"
#include "world/room_state.h"

namespace testkit {

void SmallRunningGame::set_up(int player) {
  start_allegro_headless();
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
  g.player_character = player;
  characters.assign(2, data::Character{});
  // These are indices, and 0 would name the first entry; -1 names none.
  for (data::Character& c : characters) c.view = c.normal_view = c.following = c.active_inventory = -1;
  // Points into the vector, so resizing characters after this would leave the global dangling.
  script::characters = characters.data();
  data::dialog_topics.assign(2, data::DialogTopic{});
  g.dialog_count = 2;
  data::views.assign(1, data::View{});
  data::views[0].loop_count = 2;
  // Loop 0 has two frames and loop 1 has one.
  data::views[0].frame_counts[0] = 2;
  data::views[0].frame_counts[1] = 1;
  g.view_count = 1;
  std::memset(guis, 0, sizeof guis);
  data::guis = guis;
  g.gui_count = 1;
  data::num_gui_buttons = data::num_gui_labels = data::num_gui_inv_windows = 0;
  data::num_gui_sliders = data::num_gui_text_boxes = data::num_gui_list_boxes = 0;
  data::num_interaction_variables = 2;
  world::allocate_room_states();
  world::current_room_state = nullptr;
  world::displayed_room = 4;
  // Also done in tear_down; repeated here for a previous game that didn't get that far.
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::set_raw_saved_screen(nullptr);
  std::memset(&script::play_state, 0, sizeof script::play_state);
  // Set after the memset, which would otherwise leave 0.
  script::play_state.cur_music_number = -1;
}

// Clears the global pointers so that none refers to this object once it is gone.
void SmallRunningGame::tear_down() {
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::set_raw_saved_screen(nullptr);
  script::characters = nullptr;
  script::player_character = nullptr;
  data::guis = nullptr;
  data::views.clear();
  data::dialog_topics.clear();
  data::num_interaction_variables = 0;
  world::free_room_states();
  base::set_exit_handler(nullptr);
}

}  // namespace testkit
