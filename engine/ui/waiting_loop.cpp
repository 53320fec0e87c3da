#include "ui/waiting_loop.h"

#include <atomic>

#include "audio/channels.h"
#include "audio/music.h"
#include "base/fatal.h"
#include "platform/frame_clock.h"
#include "ui/input.h"
#include "ui/mouse.h"

namespace ui {

void (*waiting_loop_quit_check)() = nullptr;

namespace {

constexpr int kLoopKinds = static_cast<int>(WaitingLoop::kVideo) + 1;

// How a loop reads the mouse on each pass.
enum class PointerStep {
  kRecordedMove,  // the input layer's pointer move (polls, and records the move)
  kPollAndMove,   // a poll, then the shown pointer drawn where the mouse is
  kPollOnly,      // a poll; the loop draws the pointer itself with its picture
  kNone,          // no pointer (the video)
};

struct LoopSteps {
  const char* name;  // for whoever reads this table
  PointerStep pointer;
  // The loop's passes clear the frame timer's count and advance the replay
  // stamp here (and count for the test input timeline); the video player
  // takes the ticks itself, one pass each, and advances the stamp after each
  // frame, at the animation's own speed.
  bool stamps;
};

// Every loop that waits on its own, with the steps that differ.
constexpr LoopSteps kLoops[kLoopKinds] = {
    {"text box", PointerStep::kPollAndMove, true},
    {"conversation options", PointerStep::kPollOnly, true},
    {"inventory window", PointerStep::kPollAndMove, true},
    {"dialog", PointerStep::kRecordedMove, true},
    {"held dialog button", PointerStep::kRecordedMove, true},
    {"video", PointerStep::kNone, false},
};

}  // namespace

void begin_waiting_pass(WaitingLoop loop, bool pointer_shown_here) {
  const LoopSteps& steps = kLoops[static_cast<int>(loop)];
  if (steps.stamps) {
    platform::frame_timer_ticks.store(0, std::memory_order_release);
    count_modal_replay_frame();
  }
  switch (steps.pointer) {
    case PointerStep::kRecordedMove:
      input_mouse_update(kMouseMove);
      break;
    case PointerStep::kPollAndMove:
      input_mouse_update(kInputMousePoll);
      if (pointer_shown_here) mouse_draw(kMouseMove);
      break;
    case PointerStep::kPollOnly:
      input_mouse_update(kInputMousePoll);
      break;
    case PointerStep::kNone:
      break;
  }
  audio::update_sound_and_music();
  if (!waiting_loop_quit_check) base::shutdown_with_message("A waiting loop ran before the engine installed its quit check");
  waiting_loop_quit_check();
}

void end_waiting_pass() {
  platform::wait_for_frame_tick([] { audio::poll_sound_channels(); });
}

}  // namespace ui
