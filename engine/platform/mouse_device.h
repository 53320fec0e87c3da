// The mouse as the engine's driver layer sees it: the DOS mouse driver's
// functions 0, 3, 4, 5, 7 and 8, in the driver's own units. The engine side
// (ui/mouse.h) converts those units to screen pixels with the table below.
//
// Two back-ends: AllegroMouseDevice on the graphics library's mouse, and
// ScriptedMouseDevice for tests. The engine uses whichever device was
// installed with set_mouse_device; with none installed there is no driver.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class MouseDevice {
 public:
  virtual ~MouseDevice() = default;
  // Function 0, reset and detect: 0 when there is no driver, else non-zero
  // with the number of buttons in *buttons.
  virtual int reset(int* buttons) = 0;
  // Function 3: button bits (1 left, 2 right, 4 middle) and the position.
  virtual void state(uint16_t* bx, uint16_t* cx, uint16_t* dx) = 0;
  // Function 4: moves the mouse to a position in driver units.
  virtual void set_position(int cx, int dx) = 0;
  // Function 5: presses of `button` (0 left, 1 right) since the last call for
  // that button; the count is cleared.
  virtual int presses(int button) = 0;
  // Functions 7 and 8: the driver keeps its position inside these limits.
  virtual void set_hlimits(int lo, int hi) = 0;
  virtual void set_vlimits(int lo, int hi) = 0;
  // The game screen's size and its top-left corner inside the window, for a
  // device that reports window pixels; a device without a window ignores it.
  virtual void set_screen_geometry(int /*offset_x*/, int /*offset_y*/, int /*width*/, int /*height*/) {}
};

// The device the engine talks to; null when none is installed. The caller
// keeps ownership.
void set_mouse_device(MouseDevice* device);
MouseDevice* mouse_device();

// The driver's unit conversion, keyed on the screen's width and height
// (integer arithmetic, truncating):
//   width 320: x = cx / 2      height 240: y = dy * 12 / 10
//   width 640: x = cx          height 400: y = dy * 2
//   width 960: x = cx * 3 / 2  height 480: y = dy * 24 / 10
//   other:     x = cx          height 600: y = dy * 3
//                              other:      y = dy
int mouse_units_to_x(int cx, int screen_width);
int mouse_units_to_y(int dy, int screen_height);
// The inverse: the smallest driver unit whose pixel is at or beyond `x` (or
// `y`). A pixel the table can give comes back exactly (320 wide: 2 * x, 640
// wide: x); one it cannot give rounds up to the next one it can. Moving the
// mouse and the devices' reports both use it, so a position set is the
// position polled.
int mouse_units_reaching_x(int x, int screen_width);
int mouse_units_reaching_y(int y, int screen_height);

// The table fits a driver whose range is that of a 320x200 game (0..638 by
// 0..199). A game of another base size sets the driver's units to screen
// pixels instead, so that every pixel of its screen can be reached at any
// multiplier; all four conversions are then the identity.
void set_mouse_units_are_pixels(bool on);
bool mouse_units_are_pixels();

// A device driven by the test: the position and held buttons are set
// directly, presses are queued, and every call the engine makes is counted.
class ScriptedMouseDevice : public MouseDevice {
 public:
  explicit ScriptedMouseDevice(int buttons = 2) : buttons_(buttons) {}
  int reset(int* buttons) override;
  void state(uint16_t* bx, uint16_t* cx, uint16_t* dx) override;
  void set_position(int cx, int dx) override;
  int presses(int button) override;
  void set_hlimits(int lo, int hi) override;
  void set_vlimits(int lo, int hi) override;

  // Test side, in driver units; positions are held inside the limits.
  void move_to(int cx, int dx);
  void hold(int bits) { held_ = bits; }
  void press(int button, int times = 1);

  int cx() const { return cx_; }
  int dx() const { return dx_; }
  int hlo = 0, hhi = 639, vlo = 0, vhi = 199;
  int set_position_calls = 0;

 private:
  void clamp();
  int buttons_;
  int cx_ = 0, dx_ = 0;
  int held_ = 0;
  int press_count_[3] = {0, 0, 0};
};

// The graphics library's mouse (X11, also under Xvfb). Presses are counted by
// a mouse_callback that runs on the library's input thread, hence atomics.
// Positions are window pixels; the display tells the device where the game
// screen lies in the window.
class AllegroMouseDevice : public MouseDevice {
 public:
  AllegroMouseDevice();
  ~AllegroMouseDevice() override;
  int reset(int* buttons) override;
  void state(uint16_t* bx, uint16_t* cx, uint16_t* dx) override;
  void set_position(int cx, int dx) override;
  int presses(int button) override;
  void set_hlimits(int lo, int hi) override;
  void set_vlimits(int lo, int hi) override;

  void set_screen_geometry(int offset_x, int offset_y, int width, int height) override;

 private:
  static void on_mouse_event(int flags);
  static std::atomic<int> left_presses_;
  static std::atomic<int> right_presses_;
  bool installed_ = false;
  int off_x_ = 0, off_y_ = 0, width_ = 320, height_ = 200;
  int hlo_ = 0, hhi_ = 639, vlo_ = 0, vhi_ = 199;
};

}  // namespace platform
