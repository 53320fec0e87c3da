// The frame timer. A timer tick raises frame_timer_ticks; the game frame
// clears it near its start and ends by waiting until it is non-zero again, so
// the time spent in the frame counts towards the period. The tick comes from
// the graphics library's timer thread, so the two counters it touches are
// atomics (there is no memory to lock on this platform).
//
// Two back-ends: AllegroFrameClock on the library's timer, which sleeps
// between polls while it waits, and UnthrottledFrameClock for tests and
// benchmarks, whose wait delivers the next tick at once. A frame sees the
// same counters in both: one tick per wait, so nothing but the wall-clock
// time changes.
#pragma once

#include <atomic>

namespace platform {

// Raised once per tick; cleared by whoever starts a timed step.
extern std::atomic<int> frame_timer_ticks;

// The music-volume restore after speech: a tick counter, raised by every
// tick while it is above 0, and its target (kept by the sound layer).
struct MusicRestoreCountdown {
  std::atomic<int> counter{0};
  int target = 0;
};
extern MusicRestoreCountdown music_restore_countdown;

// The tick itself: frame_timer_ticks += 1, and the music restore counter
// += 1 while it is above 0. Safe on any thread.
void frame_timer_tick();
// Marks the end of frame_timer_tick's code; nothing to lock here, so empty.
void frame_timer_tick_end();
// Sleeps until frame_timer_ticks is non-zero or `max_ms` have passed.
void sleep_until_tick(int max_ms);

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // Installs the tick with a period of `period_ms` milliseconds, or
  // re-installs it with the new period. False when the timer cannot run.
  virtual bool install(int period_ms) = 0;
  // Stops the tick (nothing when none is installed).
  virtual void remove() = 0;
  // Called on every pass of a wait for the next tick, after the caller's own
  // polling: gives up the rest of the time slice.
  virtual void idle() = 0;
  // The period last installed, 0 before the first install.
  virtual int period_ms() const = 0;
};

// The library's timer (install_timer is called when needed; it needs the
// library started with a system driver, which on this platform means a
// display). A wait sleeps until the tick, waking every few milliseconds to
// poll (the sound stays fed).
class AllegroFrameClock : public FrameClock {
 public:
  ~AllegroFrameClock() override;
  bool install(int period_ms) override;
  void remove() override;
  void idle() override;
  int period_ms() const override { return period_ms_; }

 private:
  int period_ms_ = 0;
  bool installed_ = false;
};

// No timer: each idle() is one tick. Frames run back to back.
class UnthrottledFrameClock : public FrameClock {
 public:
  bool install(int period_ms) override;
  void remove() override { installs_active = false; }
  void idle() override;
  int period_ms() const override { return period_ms_; }
  int install_count = 0;
  int idle_count = 0;
  bool installs_active = false;

 private:
  int period_ms_ = 0;
};

// The clock the engine uses; the caller keeps ownership. With none set, an
// unthrottled clock of this layer's own.
void set_frame_clock(FrameClock* clock);
FrameClock& frame_clock();

// Waits until frame_timer_ticks is non-zero: `poll` runs on every pass (the
// sound stays fed), then the clock idles. Returns at once when a tick has
// already come.
template <class Poll>
void wait_for_frame_tick(Poll&& poll) {
  FrameClock& clock = frame_clock();
  while (frame_timer_ticks.load(std::memory_order_acquire) == 0) {
    poll();
    clock.idle();
  }
}

}  // namespace platform
