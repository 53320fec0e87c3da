// The scripted mouse: a driver whose state the test sets.
#include <algorithm>

#include "platform/mouse_device.h"

namespace platform {

int ScriptedMouseDevice::reset(int* buttons) {
  if (buttons) *buttons = buttons_;
  // A device built with no buttons acts as a missing driver. Position, limits and press counts are
  // left alone.
  return buttons_ > 0 ? -1 : 0;
}

void ScriptedMouseDevice::state(uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  *bx = static_cast<uint16_t>(held_ & 7);
  *cx = static_cast<uint16_t>(cx_);
  *dx = static_cast<uint16_t>(dx_);
}

void ScriptedMouseDevice::set_position(int cx, int dx) {
  // Counted here and not in move_to, so the test's own moves do not add to it.
  set_position_calls++;
  move_to(cx, dx);
}

int ScriptedMouseDevice::presses(int button) {
  if (button < 0 || button > 2) return 0;
  int n = press_count_[button];
  press_count_[button] = 0;
  return n;
}

void ScriptedMouseDevice::set_hlimits(int lo, int hi) {
  hlo = lo;
  hhi = hi;
  // Pulls the current position in at once: at 500, a new upper limit of 319 leaves it at 319.
  clamp();
}

void ScriptedMouseDevice::set_vlimits(int lo, int hi) {
  vlo = lo;
  vhi = hi;
  clamp();
}

void ScriptedMouseDevice::move_to(int cx, int dx) {
  cx_ = cx;
  dx_ = dx;
  clamp();
}

void ScriptedMouseDevice::press(int button, int times) {
  if (button >= 0 && button <= 2) press_count_[button] += times;
}

void ScriptedMouseDevice::clamp() {
  // The lower limit is applied last, so it wins if the two are crossed.
  cx_ = std::max(hlo, std::min(cx_, hhi));
  dx_ = std::max(vlo, std::min(dx_, vhi));
}

}  // namespace platform
