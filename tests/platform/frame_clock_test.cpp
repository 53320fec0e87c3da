// The frame timer's tick, the unthrottled clock and the library's clock.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/frame_clock.h"

namespace {

using platform::frame_timer_ticks;
using platform::music_restore_countdown;

// A music countdown of 0 means not started, and ticks leave it there; once it is 1, two ticks
// bring it to 3.
TEST(FrameClock, TheTickRaisesTheMusicCountdownOnlyOnceStarted) {
  frame_timer_ticks = 0;
  music_restore_countdown.counter = 0;
  platform::frame_timer_tick();
  EXPECT_EQ(frame_timer_ticks.load(), 1);
  EXPECT_EQ(music_restore_countdown.counter.load(), 0);
  music_restore_countdown.counter = 1;
  platform::frame_timer_tick();
  platform::frame_timer_tick();
  EXPECT_EQ(frame_timer_ticks.load(), 3);
  EXPECT_EQ(music_restore_countdown.counter.load(), 3);
  // The counter is shared by the whole process, so it is stopped again for later tests.
  music_restore_countdown.counter = 0;
}

TEST(FrameClock, AnUnthrottledWaitIsOnePollAndOneTick) {
  platform::UnthrottledFrameClock clock;
  platform::set_frame_clock(&clock);
  EXPECT_TRUE(clock.install(25));
  EXPECT_EQ(clock.period_ms(), 25);
  // Waiting does not use up ticks; whoever wants to wait for a new one sets the count to 0 first.
  frame_timer_ticks = 0;
  int polls = 0;
  platform::wait_for_frame_tick([&] { polls++; });
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(frame_timer_ticks.load(), 1);
  // A tick already there: no poll, no idle.
  platform::wait_for_frame_tick([&] { polls++; });
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(clock.idle_count, 1);
  // The clock is a local object set by pointer, so it must be unset before it goes out of scope.
  platform::set_frame_clock(nullptr);
}

TEST(FrameClock, WithNoClockSetWaitsDoNotBlock) {
  platform::set_frame_clock(nullptr);
  frame_timer_ticks = 0;
  platform::wait_for_frame_tick([] {});
  // The wait itself raises the count when no clock could do so; otherwise it would never return.
  EXPECT_EQ(frame_timer_ticks.load(), 1);
}

// The library's timer needs a display: without one the test runs itself
// again under a virtual X server.
TEST(FrameClock, TheLibraryTimerTicksAndTakesANewPeriod) {
  // The inner run has DISPLAY set by xvfb-run and takes the other path, so the test starts itself
  // only once.
  if (!std::getenv("DISPLAY")) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink adds no terminating zero; the buffer kept one byte free for it.
    self[n] = 0;
    std::string cmd = "timeout 60 xvfb-run -a '" + std::string(self) +
                      "' --gtest_filter=FrameClock.TheLibraryTimerTicksAndTakesANewPeriod";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    return;
  }
  ASSERT_EQ(install_allegro(SYSTEM_AUTODETECT, &errno, atexit), 0);
  platform::AllegroFrameClock clock;
  platform::set_frame_clock(&clock);
  // A period of 0 is refused.
  EXPECT_FALSE(clock.install(0));
  ASSERT_TRUE(clock.install(1));
  for (int i = 0; i < 3; i++) {
    // Starting from 0 makes each turn depend on a fresh tick from the timer.
    frame_timer_ticks = 0;
    platform::wait_for_frame_tick([] {});
    // At one tick per millisecond several may arrive before this read, so the exact number is not
    // fixed.
    EXPECT_GE(frame_timer_ticks.load(), 1);
  }
  // Installing over the running timer changes its period without a remove in between.
  ASSERT_TRUE(clock.install(2));
  EXPECT_EQ(clock.period_ms(), 2);
  frame_timer_ticks = 0;
  platform::wait_for_frame_tick([] {});
  EXPECT_GE(frame_timer_ticks.load(), 1);
  // The timer is removed while its clock object still exists.
  clock.remove();
  platform::set_frame_clock(nullptr);
}

}  // namespace
