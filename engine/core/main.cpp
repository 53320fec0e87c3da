// The engine's entry point; start-up and the main loop live in startup.cpp.
// The frame timer, the shutdown's plug-in hook and the sprite cache's log
// ("mw.log") are handed over here. The game cycle is handed over once a game can enter its first room
// (until then a cycle would end the program: no room is displayed).
#include "core/diagnostics.h"
#include "core/game_frame.h"
#include "core/startup.h"
#include "gfx/sprite_cache.h"
#include "platform/frame_clock.h"

int main(int argc, char** argv) {
  static platform::AllegroFrameClock frame_clock;
  platform::set_frame_clock(&frame_clock);
  StartupHooks& hooks = startup_hooks();
  hooks.set_game_speed = core::set_game_speed;
  hooks.plugin_shutdown_hook = core::plugin_shutdown_hook;
  gfx::sprite_cache_log = [](const std::string& line) { core::write_log_line(line.c_str()); };
  return engine_main(argc, argv);
}
