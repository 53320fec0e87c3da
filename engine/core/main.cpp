// The engine's entry point; start-up and the main loop live in startup.cpp.
// The frame timer and the shutdown's plug-in hook are handed to start-up
// here. The game cycle is handed over once a game can enter its first room
// (until then a cycle would end the program: no room is displayed).
#include "core/diagnostics.h"
#include "core/game_frame.h"
#include "core/startup.h"
#include "platform/frame_clock.h"

int main(int argc, char** argv) {
  static platform::AllegroFrameClock frame_clock;
  platform::set_frame_clock(&frame_clock);
  StartupHooks& hooks = startup_hooks();
  hooks.set_game_speed = core::set_game_speed;
  hooks.plugin_shutdown_hook = core::plugin_shutdown_hook;
  return engine_main(argc, argv);
}
