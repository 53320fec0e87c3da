// Input for test runs of the whole engine: a timeline of key presses, mouse
// moves and clicks, each due at a game frame, fed through the scripted
// keyboard and mouse. Test builds install it when QAV_TEST_INPUT names a
// timeline file, so an end-to-end test can drive a game without a player.
//
// One event a line; "#" starts a comment; positions are in mouse-driver
// units (a 320-wide game: x = cx / 2):
//   <frame> key <key index (4.0 numbering)> <character code>
//   <frame> move <cx> <dx>
//   <frame> click <button 0 left, 1 right> <cx> <dx>
//   <frame> hold <button bits: 1 left, 2 right>
// Frames must not go down from one line to the next.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse_device.h"

namespace platform {

class TimelineError : public std::runtime_error {
 public:
  explicit TimelineError(const std::string& what) : std::runtime_error(what) {}
};

struct TimelineEvent {
  enum Kind { kKey, kMove, kClick, kHold };
  long frame = 0;
  Kind kind = kKey;
  int a = 0, b = 0, c = 0;
};

// Throws TimelineError("line N: ...") on a malformed line.
std::vector<TimelineEvent> parse_input_timeline(const std::string& text);

// The scripted devices, brought up to date with the clock's frame before
// every query: each event is applied once, when its frame has come.
class InputTimeline {
 public:
  InputTimeline(std::vector<TimelineEvent> events, std::function<long()> clock);

  KeySource* keys() { return &key_view_; }
  MouseDevice* mouse() { return &mouse_view_; }
  // Applies every event due by now; the views call it themselves.
  void sync();
  size_t applied() const { return next_; }

 private:
  class KeyView : public KeySource {
   public:
    explicit KeyView(InputTimeline& t) : t_(t) {}
    bool keypressed() override;
    int readkey() override;
    int key_state(int index40) override;
    void poll() override;

   private:
    InputTimeline& t_;
  };
  class MouseView : public MouseDevice {
   public:
    explicit MouseView(InputTimeline& t) : t_(t) {}
    int reset(int* buttons) override;
    void state(uint16_t* bx, uint16_t* cx, uint16_t* dx) override;
    void set_position(int cx, int dx) override;
    int presses(int button) override;
    void set_hlimits(int lo, int hi) override;
    void set_vlimits(int lo, int hi) override;

   private:
    InputTimeline& t_;
  };

  std::vector<TimelineEvent> events_;
  std::function<long()> clock_;
  size_t next_ = 0;
  ScriptedKeySource keyboard_;
  ScriptedMouseDevice device_;
  KeyView key_view_{*this};
  MouseView mouse_view_{*this};
};

}  // namespace platform
