// The engine side of the mouse driver: the position in screen pixels
// whatever the resolution, the bounds rectangle, presses and held buttons,
// moving the mouse, and the software pointer drawn with what lies under it
// saved and put back. Everything except start-up, the cursor commands, new
// game, restore and the popup GUIs reaches this through the input layer
// (ui/input.h).
//
// The graphics library has globals named mouse_x and mouse_y; the engine's
// own live in namespace ui.
#pragma once

struct BITMAP;

namespace ui {

extern int mouse_x;  // screen pixels
extern int mouse_y;
// Set by the input layer while a replay plays back: a poll changes nothing.
extern int mouse_polling_suspended;
// Open windows of the dialog toolkit; while above 0 the bounds do not apply.
extern int dialog_windows_open;

// The screen size every conversion is keyed on; the drawing layer sets it
// with the graphics mode (until then 320x200).
void mouse_set_screen_size(int width, int height);
int mouse_screen_width();
int mouse_screen_height();

// Function 0: 0 when there is no driver (or no device), else the number of
// buttons.
int mouse_detect();
// The driver limits: vertical y1..y2, horizontal 2*x1..2*x2.
void mouse_set_limits(int x1, int y1, int x2, int y2);
void mouse_poll();
void mouse_set_bounds(int left, int top, int right, int bottom);
// The button pressed since the last call: 0 left, 1 right, 2 both, -1 none.
int mouse_button_pressed();
int mouse_last_press();
// -1 while button n (0 left, 1 right, 2 middle) is held, else 0.
int mouse_button_down(int n);
// Moves the mouse to a screen position; ignored outside the screen.
// mouse_x/mouse_y change only with the next poll.
void mouse_set_position(int x, int y);
void mouse_set_hotspot(int x, int y);
// The wheel's position. The driver's functions have no wheel, so it stays 0:
// the wheel never turns.
int mouse_wheel_position();

// The pointer image table, indexed by a signed byte; entry 0 is the one the
// cursor part fills. The images belong to their setter.
void mouse_set_pointer_image(int index, BITMAP* image);
void mouse_select_pointer(int index);
// Where the pointer is drawn: the drawing layer's target (the back buffer
// around each frame's presentation, the display in the loops that present no
// frames). Until the drawing layer provides its draw target, whoever draws
// sets it here.
void mouse_set_draw_target(BITMAP* target);

constexpr int kMouseMove = 0;
constexpr int kMouseShow = 1;
constexpr int kMouseHide = 2;
// The software pointer: 0 move, 1 show, 2 hide.
void mouse_draw(int op);
bool mouse_pointer_shown();
// The screen rectangle the shown pointer covers; false while it is not drawn.
bool mouse_drawn_rect(int& x, int& y, int& w, int& h);

// Back to the state at program start (pointer hidden, its background freed).
void mouse_reset_state();

}  // namespace ui
