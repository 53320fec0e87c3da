// The single-step script debugger's keys, its per-line stop and its panel.
#include <allegro.h>

#include "gfx/draw.h"
#include "platform/keyboard.h"
#include "testkit/allegro_env.h"
#include "tests/core/frame_fake.h"

namespace coretest {
namespace {

constexpr int kScroll = platform::kKey40ScrollLock;
constexpr int kLShift = platform::kKey40LShift;
// Right Shift's code is taken as the one right after Left Shift's, so the two move together if the
// numbering does.
constexpr int kRShift = platform::kKey40LShift + 1;

// Keys that change as the debugger polls: entry i of the timeline holds the
// states after poll i.
class TimelineKeys : public platform::ScriptedKeySource {
 public:
  std::vector<std::vector<std::pair<int, int>>> timeline;
  void poll() override {
    // The base poll counts this call before the lookup, so the first poll sees polls == 1 and
    // applies timeline[0]. Once the entries run out, the keys keep their last state.
    platform::ScriptedKeySource::poll();
    if (polls <= static_cast<int>(timeline.size()))
      for (auto [key, state] : timeline[polls - 1]) set_state(key, state);
  }
};

class StepDebugger : public FrameTest {
 protected:
  TimelineKeys keys;
  void SetUp() override {
    FrameTest::SetUp();
    platform::set_key_source(&keys);
    script::play_state.debug_mode = 1;
  }
  void TearDown() override {
    // The source points at a member of this fixture, so it is detached before the fixture goes
    // away.
    platform::set_key_source(nullptr);
    FrameTest::TearDown();
  }
};

TEST_F(StepDebugger, ScrollLockTogglesOncePerPress) {
  keys.set_state(kScroll, 1);
  core::poll_step_debugger_keys();
  core::poll_step_debugger_keys();  // still held: no second toggle
  EXPECT_EQ(core::step_debug_on, 1);
  keys.set_state(kScroll, 0);
  core::poll_step_debugger_keys();
  keys.set_state(kScroll, 1);
  core::poll_step_debugger_keys();
  EXPECT_EQ(core::step_debug_on, 0);
  // The exact list also shows that the held poll and the release made no hook call.
  EXPECT_EQ(env.calls, (std::vector<std::string>{"debug hook on", "debug hook off"}));
}

TEST_F(StepDebugger, OnlyInDebugMode) {
  script::play_state.debug_mode = 0;
  keys.set_state(kScroll, 1);
  keys.set_state(kLShift, 1);
  core::poll_step_debugger_keys();
  EXPECT_EQ(core::step_debug_on, 0);
  EXPECT_EQ(core::step_debug_pause, 0);
}

TEST_F(StepDebugger, LeftShiftStopsAtTheNextLine) {
  core::step_debug_on = 1;
  keys.set_state(kLShift, 1);
  core::poll_step_debugger_keys();
  // Polling just records the request; the wait itself happens in script_debug_line_hook.
  EXPECT_EQ(core::step_debug_pause, 1);
}

// A line stopped at: how the keys change while it waits decides what follows.
TEST_F(StepDebugger, APausedLineWaitsForItsKeys) {
  using Timeline = std::vector<std::vector<std::pair<int, int>>>;
  struct Case {
    const char* what;
    int left_shift_held;  // from the stop before
    Timeline timeline;
    // min_polls is a lower bound that proves the hook waited for the deciding key. In the first
    // case Left Shift starts held, is released at poll 1 and pressed at poll 4, so an earlier
    // return would mean the held key had counted as a press.
    int pause_after, on_after, min_polls;
  } cases[] = {
      {"Left Shift released, then pressed: one line, still paused", 1, {{{kLShift, 0}}, {}, {}, {{kLShift, 1}}}, 1, 1, 4},
      {"Right Shift pressed and released: runs on", 0, {{}, {{kRShift, 1}}, {}, {{kRShift, 0}}}, 0, 1, 4},
      {"Scroll Lock switches the mode off", 0, {{}, {{kScroll, 1}}}, 1, 0, 2},
  };
  for (const Case& k : cases) {
    platform::set_key_source(nullptr);
    TimelineKeys fresh;
    platform::set_key_source(&fresh);
    core::step_debug_on = 1;
    core::step_debug_pause = 1;
    core::step_debug_key_latch = 0;
    fresh.set_state(kLShift, k.left_shift_held);
    fresh.timeline = k.timeline;
    core::script_debug_line_hook(&env.global_instance, 12);
    EXPECT_EQ(core::step_debug_pause, k.pause_after) << k.what;
    EXPECT_EQ(core::step_debug_on, k.on_after) << k.what;
    EXPECT_GE(fresh.polls, k.min_polls) << k.what;
    // fresh dies at the end of this iteration, so the source must stop pointing at it first.
    platform::set_key_source(&keys);
  }
}

TEST_F(StepDebugger, LocationNames) {
  env.room = 6;
  char text[40];
  struct Case {
    const void* instance;
    const char* name;
  } cases[] = {{nullptr, "Not in a script"}, {&env.global_instance, "Global script"},
               {&env.room_instance, "Room 6 script"}, {&env, "Unknown script"}};
  for (const Case& k : cases) {
    core::script_location_name(k.instance, text, sizeof text);
    EXPECT_STREQ(text, k.name);
  }
  // Five bytes hold four characters and the NUL, so the name is cut to fit.
  core::script_location_name(&env.room_instance, text, 5);
  EXPECT_STREQ(text, "Room");
}

TEST_F(StepDebugger, ThePanelBoxIsDrawnOnTheDrawTarget) {
  testkit::start_allegro_headless();
  gfx::BitmapPtr bmp(create_bitmap_ex(8, 320, 200));
  clear_to_color(bmp.get(), 0);
  // Declared after bmp, the guard is destroyed before it, so the target is given up while the
  // bitmap still exists.
  gfx::DrawTargetGuard on(bmp.get());
  core::draw_script_debug_panel(&env.global_instance, 5);
  EXPECT_EQ(getpixel(bmp.get(), 200, 10), gfx::draw_colour);
  EXPECT_EQ(getpixel(bmp.get(), 310, 50), gfx::draw_colour);
  // The probes pin the box's side edges: x 200 and 310 are inside, 199 and 311 outside.
  EXPECT_EQ(getpixel(bmp.get(), 311, 50), 0);
  EXPECT_EQ(getpixel(bmp.get(), 199, 30), 0);
}

}  // namespace
}  // namespace coretest
