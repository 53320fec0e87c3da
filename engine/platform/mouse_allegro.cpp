// The mouse on the graphics library: window pixels become game-screen pixels
// (the letterbox offset taken off), then driver units by the inverse of the
// conversion table, held inside the driver limits.
#include <allegro.h>

#include <algorithm>

#include "platform/mouse_device.h"

namespace platform {

// The library's callback carries no object pointer, so the counts are static and shared by all
// instances.
std::atomic<int> AllegroMouseDevice::left_presses_{0};
std::atomic<int> AllegroMouseDevice::right_presses_{0};

AllegroMouseDevice::AllegroMouseDevice() = default;

AllegroMouseDevice::~AllegroMouseDevice() {
  // Unhooks only this class's callback; one installed by other code since then stays.
  if (installed_ && ::mouse_callback == &AllegroMouseDevice::on_mouse_event) ::mouse_callback = nullptr;
}

// Runs on the library's input thread: count only.
void AllegroMouseDevice::on_mouse_event(int flags) {
  // One call can carry both flags, so each is tested by itself. Relaxed order is enough because no
  // other data depends on the counts.
  if (flags & MOUSE_FLAG_LEFT_DOWN) left_presses_.fetch_add(1, std::memory_order_relaxed);
  if (flags & MOUSE_FLAG_RIGHT_DOWN) right_presses_.fetch_add(1, std::memory_order_relaxed);
}

int AllegroMouseDevice::reset(int* buttons) {
  if (!installed_) {
    int n = install_mouse();
    // installed_ stays false here, so the next reset tries again.
    if (n < 0) return 0;
    installed_ = true;
    show_mouse(nullptr);
    show_os_cursor(MOUSE_CURSOR_NONE);
    // Cleared before the callback is hooked up, so no press counted by it is wiped.
    left_presses_ = 0;
    right_presses_ = 0;
    ::mouse_callback = &AllegroMouseDevice::on_mouse_event;
    // install_mouse gives 0 when the mouse was already installed; two buttons are then reported.
    if (buttons) *buttons = n > 0 ? n : 2;
    return -1;
  }
  left_presses_ = 0;
  right_presses_ = 0;
  if (buttons) *buttons = 2;
  return -1;
}

void AllegroMouseDevice::set_screen_geometry(int offset_x, int offset_y, int width, int height) {
  off_x_ = offset_x;
  off_y_ = offset_y;
  // At least 1, so the upper bound width_ - 1 in state() cannot be negative.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

void AllegroMouseDevice::state(uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  if (installed_ && mouse_needs_poll()) poll_mouse();
  // With a 320-wide screen at offset 40, window pixel 200 is game pixel 160, reported as 320
  // units. Points in the border are pulled to the nearest screen edge.
  int x = installed_ ? ::mouse_x - off_x_ : 0;
  int y = installed_ ? ::mouse_y - off_y_ : 0;
  x = std::max(0, std::min(x, width_ - 1));
  y = std::max(0, std::min(y, height_ - 1));
  int ux = std::max(hlo_, std::min(mouse_units_reaching_x(x, width_), hhi_));
  int uy = std::max(vlo_, std::min(mouse_units_reaching_y(y, height_), vhi_));
  *bx = static_cast<uint16_t>(installed_ ? (::mouse_b & 7) : 0);
  *cx = static_cast<uint16_t>(std::max(0, ux));
  *dx = static_cast<uint16_t>(std::max(0, uy));
}

void AllegroMouseDevice::set_position(int cx, int dx) {
  if (!installed_) return;
  // The reverse path of state(): units to game pixels, then the offset added. The limits are not
  // applied here but when the position is next read.
  position_mouse(mouse_units_to_x(cx, width_) + off_x_, mouse_units_to_y(dx, height_) + off_y_);
}

int AllegroMouseDevice::presses(int button) {
  // Reads and clears in one atomic step, so a press arriving from the input thread meanwhile is
  // kept for the next call.
  if (button == 0) return left_presses_.exchange(0);
  if (button == 1) return right_presses_.exchange(0);
  return 0;
}

void AllegroMouseDevice::set_hlimits(int lo, int hi) {
  hlo_ = lo;
  hhi_ = hi;
}

void AllegroMouseDevice::set_vlimits(int lo, int hi) {
  vlo_ = lo;
  vhi_ = hi;
}

}  // namespace platform
