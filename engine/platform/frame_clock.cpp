// The frame timer's counters, the tick, and the unthrottled clock.
#include "platform/frame_clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

std::atomic<int> frame_timer_ticks{0};
MusicRestoreCountdown music_restore_countdown;

namespace {
// Lets a waiting main stack sleep until the tick instead of polling a flag:
// the tick raises the counter under the lock, so no wake-up is lost.
std::mutex g_tick_mutex;
std::condition_variable g_tick_signal;
}  // namespace

void frame_timer_tick() {
  {
    std::lock_guard<std::mutex> lock(g_tick_mutex);
    frame_timer_ticks.fetch_add(1, std::memory_order_release);
    // Only the timer raises a running counter and only the main stack starts
    // or clears it, so a lost race costs at most one tick of the countdown.
    if (music_restore_countdown.counter.load(std::memory_order_relaxed) > 0)
      music_restore_countdown.counter.fetch_add(1, std::memory_order_relaxed);
  }
  g_tick_signal.notify_all();
}

void sleep_until_tick(int max_ms) {
  std::unique_lock<std::mutex> lock(g_tick_mutex);
  g_tick_signal.wait_for(lock, std::chrono::milliseconds(max_ms),
                         [] { return frame_timer_ticks.load(std::memory_order_acquire) != 0; });
}

void frame_timer_tick_end() {}

bool UnthrottledFrameClock::install(int period_ms) {
  period_ms_ = period_ms;
  install_count++;
  installs_active = true;
  return true;
}

void UnthrottledFrameClock::idle() {
  idle_count++;
  frame_timer_tick();
}

namespace {
FrameClock* g_clock = nullptr;
}

void set_frame_clock(FrameClock* clock) { g_clock = clock; }

FrameClock& frame_clock() {
  static UnthrottledFrameClock own;
  return g_clock ? *g_clock : own;
}

}  // namespace platform
