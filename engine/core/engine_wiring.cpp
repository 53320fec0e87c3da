// What each seam gets. Seams left empty here belong to parts not built yet;
// their interfaces say what stands in meanwhile.
#include "core/engine_wiring.h"

#include "core/engine_env.h"
#include "core/play_state_binding.h"
#include "script/script_runs.h"
#include "world/engine_room_host.h"
#include "world/room.h"

namespace core {

void install_engine_wiring() {
  static EngineFrameEnv frame_env;
  static EngineInputEnvironment input_env;
  static EngineScriptHooks script_hooks;
  static EngineRoomHost room_host;
  set_frame_env(&frame_env);
  ui::set_input_environment(&input_env);
  set_engine_hooks(&script_hooks);
  set_room_host(&room_host);
  bind_play_state_fields();
  base::set_diagnostics_context(diagnostics_context);
  // The restart point (slot 999) is written once saved games exist: they
  // fill core::save_game_slot and RoomHost::save_game_slot.
}

}  // namespace core
