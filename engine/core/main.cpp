// The engine's entry point; start-up and the main loop live in startup.cpp.
// The frame clock and the parts behind the hosts of engine_wiring.cpp are
// handed over here.
#include "core/engine_wiring.h"
#include "core/startup.h"
#include "platform/frame_clock.h"

int main(int argc, char** argv) {
  static platform::AllegroFrameClock frame_clock;
  platform::set_frame_clock(&frame_clock);
  core::install_engine_wiring();
  return core::engine_main(argc, argv);
}
