// What each seam gets. Seams left empty here belong to parts not built yet;
// their interfaces say what stands in meanwhile.
#include "core/engine_wiring.h"

#include "core/engine_env.h"
#include "core/engine_render_host.h"
#include "core/engine_room_host.h"
#include "base/fatal.h"
#include "core/game_frame.h"
#include "core/new_game.h"
#include "core/play_state_binding.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "gfx/dirty.h"
#include "gfx/render.h"
#include "script/script_api.h"
#include "script/script_runs.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "script/characters.h"
#include "world/room.h"

namespace core {

void install_engine_wiring() {
  static EngineFrameEnv frame_env;
  static EngineInputEnvironment input_env;
  static EngineScriptHooks script_hooks;
  static EngineRoomHost room_host;
  static EngineRenderHost render_host;
  set_frame_env(&frame_env);
  ui::set_input_environment(&input_env);
  set_engine_hooks(&script_hooks);
  set_room_host(&room_host);
  gfx::set_render_host(&render_host);
  bind_play_state_fields();
  base::set_diagnostics_context(diagnostics_context);
}

}  // namespace core
