#include "core/game_load.h"

#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/not_built.h"
#include "core/events.h"
#include "core/setup_file.h"
#include "core/step_trace.h"
#include "core/script_interface.h"
#include "data/game_file.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_api.h"
#include "script/script_instance.h"
#include "script/script_runs.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "ui/gui_runtime.h"
#include "world/room_state.h"

namespace core {

namespace {

// Font n from "qavfnt<n>.ttf", else "qavfnt<n>.wfn", else "qavfnt0.wfn".
void load_fonts() {
  for (int n = 0; n < data::game_definition.font_count && n < gfx::kMaxFonts; n++) {
    gfx::load_game_font(n, data::game_definition.font_flags[n], setup_config.screen_resolution);
  }
}

// The records LoadGame read become the "character" array and the "player"
// record of script memory.
void move_loaded_characters_into_script_memory() {
  std::vector<data::Character>& loaded = data::loaded_characters();
  const int count = data::game_definition.character_count;
  script::characters = loaded.empty() ? nullptr : loaded.data();
  if (!script::move_characters_into_script_memory(count, data::game_definition.player_character)) {
    base::shutdown_with_messagef("Unable to place %d characters in script memory", count);
  }
  loaded.clear();
  loaded.shrink_to_fit();
}

bool global_script_running() {
  return script::global_script_instance && (script::global_script_instance->busy || script::global_script_instance->pc != 0);
}

}  // namespace

int load_game_file() {
  pause_level = 0;
  trace_step("ui::clear_popup_gui");
  ui::clear_popup_gui();

  base::program_pointer = -18;
  register_script_interface();
  const int read = data::LoadGame();
  if (read != 0) return read;
  gfx::allocate_character_image_caches(data::game_definition.character_count);
  trace_step("ui::update_gui_zorder");
  ui::update_gui_zorder();

  base::program_pointer = -22;
  load_fonts();
  gfx::set_text_background_mode(0);  // transparent
  script::play_state.fade_effect = data::game_definition.options[data::kOptionStartTransition];

  base::program_pointer = -21;
  move_loaded_characters_into_script_memory();

  base::program_pointer = -23;
  trace_step("base::plugin_startup_hook");
  base::plugin_startup_hook();
  base::program_pointer = -24;
  script::set_hung_loop_limit(kHungLoopLimit);

  // The instance publishes the script's exports; the fork comes with it.
  if (!script::create_global_script_instances(data::global_script.get())) return -3;
  return 0;
}

void unload_game_file() {
  if (global_script_running()) base::shutdown_with_message("Error: unload_game called while script still running");
  script::free_global_script_instances();
  gfx::allocate_character_image_caches(0);  // the caches go
  trace_step("ui::destroy_gui_bitmaps");
  ui::destroy_gui_bitmaps();
  data::unload_game();
  script::characters = nullptr;
  script::player_character = nullptr;

  trace_step("base::plugin_shutdown_hook");
  base::plugin_shutdown_hook();
  script::clear_symbol_table();
  gfx::free_game_fonts();
  world::free_room_states();
  world::allocate_room_states();
}

void run_qav_game(int /*mode*/) { QAV_NOT_BUILT("core::run_qav_game"); }

}  // namespace core
