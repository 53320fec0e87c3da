// The frame timer on the graphics library's timer thread.
#include <allegro.h>

#include "platform/frame_clock.h"

namespace platform {

namespace {
constexpr int kIdleSleepMs = 5;
}

AllegroFrameClock::~AllegroFrameClock() { remove(); }

bool AllegroFrameClock::install(int period_ms) {
  if (period_ms <= 0) return false;
  if (install_timer() != 0) return false;
  // install_int_ex on a handler already installed only changes its period.
  if (install_int_ex(frame_timer_tick, MSEC_TO_TIMER(period_ms)) != 0) return false;
  period_ms_ = period_ms;
  installed_ = true;
  return true;
}

void AllegroFrameClock::remove() {
  if (!installed_) return;
  remove_int(frame_timer_tick);
  installed_ = false;
}

// A sleep, not a spin: a waiting engine should cost next to no processor.
// Streaming sound buffers last far longer than the longest sleep.
void AllegroFrameClock::idle() { sleep_until_tick(kIdleSleepMs); }

}  // namespace platform
