// The one place where core installs what the lower parts ask of the engine
// above them: the hosts of the script runs, the input layer, the room change
// and the renderer, the sound part's questions, and the diagnostics' view of
// the game. The game frame's host needs no installing: its defaults are the
// engine's own.
#include "core/engine_wiring.h"

#include "audio/sound_config.h"
#include "base/diagnostics.h"
#include "core/engine_env.h"
#include "core/engine_render_host.h"
#include "core/engine_room_host.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "core/startup.h"
#include "gfx/render.h"
#include "script/script_runs.h"
#include "ui/input.h"
#include "world/room.h"

namespace core {

namespace {

// The window's close button, seen by the sound polling of every wait, and
// the game speed the music queue times its crossfades by.
class EngineSoundHost : public audio::SoundHost {
 public:
  bool take_abort_request() override {
    FrameEnv& env = frame_env();
    // A quit asked for while no script waits is left to the main loop, which
    // ends the run with its normal end once the frame is over.
    if (quit_requested && env.in_script_count() == 0) return false;
    if (!env.take_abort_request()) return false;
    env.set_exited_properly();
    return true;
  }
  int game_speed_fps() override { return core::game_speed_fps; }
};

}  // namespace

void install_engine_wiring() {
  static EngineSoundHost sound_host;
  audio::set_sound_host(&sound_host);
  static EngineInputEnvironment input_env;
  static EngineScriptHooks script_hooks;
  static EngineRoomHost room_host;
  static EngineRenderHost render_host;
  ui::set_input_environment(&input_env);
  set_engine_hooks(&script_hooks);
  set_room_host(&room_host);
  gfx::set_render_host(&render_host);
  base::set_diagnostics_context(diagnostics_context);
}

}  // namespace core
