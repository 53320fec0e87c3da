/*
 * Brings a game data file into memory, takes it down again, and switches a running game to another
 * file. Loading runs a fixed row of steps, with program_pointer values marking how far it got. A
 * switch has two halves: RunQAVGame checks its arguments and leaves a request, and run_qav_game
 * does the work, unloading the old game, loading the new one, then restoring a saved slot or
 * beginning afresh. The halves share game_file_path and restore_after_switch_slot, which must hold
 * their values before the second half runs.
 */
#include "core/game_load.h"

#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/not_built.h"
#include "core/new_game.h"
#include "core/saved_games.h"
#include "core/startup.h"
#include "data/archive.h"
#include "gfx/sprite_cache.h"
#include "platform/files.h"
#include "world/room.h"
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
  // The loop is held to kMaxFonts as well as to the game's own count; fonts past that limit are
  // not loaded.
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
  // The vector may be emptied only after the move, because script::characters was pointed into its
  // storage. clear alone keeps the capacity, so shrink_to_fit asks for that memory back.
  loaded.clear();
  loaded.shrink_to_fit();
}

bool global_script_running() {
  return script::global_script_instance && (script::global_script_instance->busy || script::global_script_instance->pc != 0);
}

}  // namespace

int load_game_file() {
  pause_level = 0;
  // Nothing of the GUIs of a game before (its popup, its button animations)
  // carries over.
  trace_step("ui::reset_gui_runtime");
  ui::reset_gui_runtime();

  base::program_pointer = -18;
  register_script_interface();
  const int read = data::LoadGame();
  // A failed read hands its code on before the steps that take their sizes and settings from the
  // loaded definition.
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
  // Tested before anything is freed, since a running function would otherwise lose the instance it
  // executes in.
  if (global_script_running()) base::shutdown_with_message("Error: unload_game called while script still running");
  script::free_global_script_instances();
  gfx::allocate_character_image_caches(0);  // the caches go
  trace_step("ui::destroy_gui_bitmaps");
  ui::destroy_gui_bitmaps();
  data::unload_game();
  // Both pointers are nulled so that code testing them, such as Debug, does not follow pointers
  // into the old game.
  script::characters = nullptr;
  script::player_character = nullptr;

  trace_step("base::plugin_shutdown_hook");
  base::plugin_shutdown_hook();
  script::clear_symbol_table();
  gfx::free_game_fonts();
  world::free_room_states();
  world::allocate_room_states();
}

int restore_after_switch_slot = -1;

int32_t RunQAVGame(const char* file, int32_t mode, int32_t data) {
  script::forbid_in_rep_exec_always();
  // Only the two flag bits may be set: modes 0 and 1 pass, 2 ends the program. Mode 1 becomes
  // 0x8000001 below and mode 0 becomes 0x8000000, so a request is never zero.
  if ((mode & ~(kGameSwitchKeepGlobals | kGameSwitchReady)) != 0) base::shutdown_with_message("!RunQAVGame: mode value unknown");
  // The other game must stand in this game's folder.
  if (!platform::is_plain_name(file)) base::shutdown_with_message("!RunQAVGame: the game file must be in the game's folder");
  game_file_path = file;
  setup_config.data_file = file;
  script::play_state.takeover_data = data;
  restore_after_switch_slot = -1;
  // A script only ever prepares the switch: it is performed once no script runs.
  const int32_t ready = (mode & kGameSwitchKeepGlobals) | kGameSwitchReady;
  if (script::in_script_count > 0) {
    script::request_record().game_switch = ready;
    if (script::current_script_instance) script::abort_script_instance(script::current_script_instance);
  } else {
    run_game_request = ready;
  }
  return 0;
}

void run_qav_game(int mode) {
  // The room is left first, while the data of the game it belongs to is still loaded.
  world::leave_current_room();
  world::displayed_room = world::kNoRoomYet;
  unload_game_file();
  if (data::open_archive(game_file_path.c_str()) != 0) base::shutdown_with_message("!RunQAVGame: unable to load new game file");
  show_preload_image();
  const int loaded = load_game_file();
  // The old game is already gone here, so no error code can be handed back to it.
  if (loaded != 0) base::shutdown_with_messagef("!RunQAVGame: error %d loading new game file", loaded);
  gfx::sprite_cache.reset();
  if (gfx::sprite_cache.open_file("mwsprset.spr") != 0) base::shutdown_with_message("!RunQAVGame: error loading new sprites");
  if (!(mode & kGameSwitchKeepGlobals)) {
    for (int32_t& v : script::play_state.global_ints) v = 0;
  }
  reset_game_state_after_load();
  if (restore_after_switch_slot >= 0) {
    // The slot is cleared before it is used, so that it cannot carry over into a later switch.
    const int slot = restore_after_switch_slot;
    restore_after_switch_slot = -1;
    restore_game_slot(slot);
  } else {
    begin_new_game();
  }
}

}  // namespace core
