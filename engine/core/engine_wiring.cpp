// What each seam gets. Seams left empty here belong to parts not built yet;
// their interfaces say what stands in meanwhile.
#include "core/engine_wiring.h"

#include "core/engine_env.h"
#include "base/fatal.h"
#include "core/game_frame.h"
#include "core/new_game.h"
#include "core/play_state_binding.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "script/script_api.h"
#include "script/script_runs.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "script/characters.h"
#include "world/engine_room_host.h"
#include "world/room.h"
#include "world/room_state.h"

namespace core {

namespace {

void install_startup_hooks() {
  StartupHooks& h = startup_hooks();
  h.allocate_room_states = ::allocate_room_states;
  h.clear_room_states = ::free_room_states;
  h.reset_game_state_after_load = reset_game_state_after_load;
  h.room_displayed = [] { return ::displayed_room >= 0; };
  h.begin_new_game = begin_new_game;
  h.game_cycle_with_wait = [] { game_cycle_with_wait(); };
  h.running_script_name = running_script_name;
}

void install_game_load_hooks() {
  GameLoadHooks& h = game_load_hooks();
  h.register_script_interface = register_script_api;
  h.publish_characters = [](Character*, int count, Character*) {
    if (!move_characters_into_script_memory(count, game_definition.player_character))
      shutdown_with_messagef("Unable to place %d characters in script memory", count);
  };
  h.set_hung_loop_limit = ::set_hung_loop_limit;
  // The instance and its fork are made together.
  h.create_global_script_instance = [](const CompiledScript* script) {
    return create_global_script_instances(const_cast<CompiledScript*>(script));
  };
  h.create_global_script_fork = [] { return global_script_fork != nullptr; };
  h.global_script_running = [] {
    return global_script_instance && (global_script_instance->busy || global_script_instance->pc != 0);
  };
  h.free_global_script_instances = ::free_global_script_instances;
  h.clear_script_symbols = clear_symbol_table;
  h.reset_room_states = [] {
    ::free_room_states();
    ::allocate_room_states();
  };
}

}  // namespace

void install_engine_wiring() {
  static EngineInputEnvironment input_env;
  static EngineScriptHooks script_hooks;
  static EngineRoomHost room_host;
  ui::set_input_environment(&input_env);
  set_engine_hooks(&script_hooks);
  set_room_host(&room_host);
  bind_play_state_fields();
  base::set_diagnostics_context(diagnostics_context);
  install_startup_hooks();
  install_game_load_hooks();
  // The restart point (slot 999) is written once saved games exist: they
  // fill new_game_hooks().save_game_slot and RoomHost::save_game_slot.
}

}  // namespace core
