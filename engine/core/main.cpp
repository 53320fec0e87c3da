// The engine's entry point; start-up and the main loop live in startup.cpp.
// The frame timer, the shutdown's plug-in hook, the sprite cache's log
// ("mw.log") and the parts behind every seam (engine_wiring.cpp) are handed
// over here.
#include "base/diagnostics.h"
#include "core/engine_wiring.h"
#include "core/game_frame.h"
#include "core/startup.h"
#include "gfx/sprite_cache.h"
#include "platform/frame_clock.h"

int main(int argc, char** argv) {
  static platform::AllegroFrameClock frame_clock;
  platform::set_frame_clock(&frame_clock);
  StartupHooks& hooks = startup_hooks();
  hooks.set_game_speed = core::set_game_speed;
  hooks.plugin_shutdown_hook = base::plugin_shutdown_hook;
  gfx::sprite_cache_log = [](const std::string& line) { base::write_log_line(line.c_str()); };
  core::install_engine_wiring();
  return engine_main(argc, argv);
}
