// The mouse driver layer over platform::MouseDevice.
#include "ui/mouse.h"

#include <allegro.h>

#include <cstdint>

#include "platform/mouse_device.h"

namespace ui {

int mouse_x = 0;
int mouse_y = 0;
int mouse_polling_suspended = 0;
int dialog_windows_open = 0;

namespace {

int g_screen_w = 320;
int g_screen_h = 200;
int g_bound_left = 0, g_bound_top = 0, g_bound_right = 99999, g_bound_bottom = 99999;
int g_hotspot_x = 0, g_hotspot_y = 0;
int g_drawn_hotspot_x = 0, g_drawn_hotspot_y = 0;
BITMAP* g_pointers[256] = {};
int g_pointer_index = 0;
BITMAP* g_target = nullptr;
bool g_shown = false;
int g_last_press = -1;

// What lies under the pointer while it is shown. The bitmap is kept between
// draws and reused while the size and depth stay the same.
BITMAP* g_saved = nullptr;
bool g_saved_valid = false;
int g_saved_x = 0, g_saved_y = 0;

platform::MouseDevice* device() { return platform::mouse_device(); }

BITMAP* pointer_image() { return g_pointers[static_cast<uint8_t>(static_cast<int8_t>(g_pointer_index))]; }

void put_back_saved() {
  if (g_saved_valid && g_target) blit(g_saved, g_target, 0, 0, g_saved_x, g_saved_y, g_saved->w, g_saved->h);
  g_saved_valid = false;
}

// Saves (w + 1) x (h + 1) pixels at the corner (both corners of the area
// included) and draws the pointer there. A pointer of no size on the screen
// is not drawn at all.
void save_and_draw(int x, int y, int w, int h) {
  BITMAP* image = pointer_image();
  if (!g_target || !image || w <= 0 || h <= 0) return;
  int depth = bitmap_color_depth(g_target);
  if (!g_saved || g_saved->w != w + 1 || g_saved->h != h + 1 || bitmap_color_depth(g_saved) != depth) {
    if (g_saved) destroy_bitmap(g_saved);
    g_saved = create_bitmap_ex(depth, w + 1, h + 1);
    if (!g_saved) return;
  }
  clear_to_color(g_saved, bitmap_mask_color(g_saved));
  blit(g_target, g_saved, x, y, 0, 0, w + 1, h + 1);
  g_saved_x = x;
  g_saved_y = y;
  g_saved_valid = true;
  if (bitmap_color_depth(image) == depth)
    masked_blit(image, g_target, 0, 0, x, y, w, h);
  else
    draw_sprite(g_target, image, x, y);
}

}  // namespace

void mouse_set_screen_size(int width, int height) {
  g_screen_w = width > 0 ? width : 1;
  g_screen_h = height > 0 ? height : 1;
}
int mouse_screen_width() { return g_screen_w; }
int mouse_screen_height() { return g_screen_h; }

int mouse_detect() {
  if (!device()) return 0;
  int buttons = 0;
  if (device()->reset(&buttons) == 0) return 0;
  return static_cast<uint16_t>(buttons);
}

void mouse_set_limits(int x1, int y1, int x2, int y2) {
  if (!device()) return;
  device()->set_vlimits(y1, y2);
  device()->set_hlimits(2 * x1, 2 * x2);
}

void mouse_poll() {
  if (mouse_polling_suspended) return;
  if (!device()) return;
  uint16_t bx = 0, cx = 0, dx = 0;
  device()->state(&bx, &cx, &dx);
  mouse_x = platform::mouse_units_to_x(cx, g_screen_w);
  mouse_y = platform::mouse_units_to_y(dx, g_screen_h);
  if (mouse_x >= g_screen_w) mouse_x = g_screen_w - 1;
  // The vertical table overshoots on some screen sizes (600 rows: 3 * dy);
  // the position is held on the screen so the pointer is never drawn below it.
  if (mouse_y >= g_screen_h) mouse_y = g_screen_h - 1;
  if (dialog_windows_open > 0) return;
  if (mouse_x < g_bound_left) mouse_x = g_bound_left;
  if (mouse_y < g_bound_top) mouse_y = g_bound_top;
  if (mouse_x > g_bound_right) mouse_x = g_bound_right;
  if (mouse_y > g_bound_bottom) mouse_y = g_bound_bottom;
}

void mouse_set_bounds(int left, int top, int right, int bottom) {
  g_bound_left = left;
  g_bound_top = top;
  g_bound_right = right;
  g_bound_bottom = bottom;
}

int mouse_button_pressed() {
  int result = -1;
  if (device()) {
    if (device()->presses(0) > 0)
      result = device()->presses(1) > 0 ? 2 : 0;
    else
      result = device()->presses(1) > 0 ? 1 : -1;
  }
  g_last_press = result;
  return result;
}

int mouse_last_press() { return g_last_press; }

int mouse_button_down(int n) {
  if (!device() || n < 0 || n > 2) return 0;
  uint16_t bx = 0, cx = 0, dx = 0;
  device()->state(&bx, &cx, &dx);
  return (bx & (1 << n)) ? -1 : 0;
}

void mouse_set_position(int x, int y) {
  if (x < 0 || x >= g_screen_w || y < 0 || y >= g_screen_h) return;
  if (!device()) return;
  // The exact inverse of the poll's table, so that a replayed or scripted
  // position is the one the next poll reads (the truncating inverse loses a
  // pixel on several screen sizes, and doubles x on widths the table lacks).
  device()->set_position(platform::mouse_units_reaching_x(x, g_screen_w),
                         platform::mouse_units_reaching_y(y, g_screen_h));
}

void mouse_set_hotspot(int x, int y) {
  g_hotspot_x = x;
  g_hotspot_y = y;
}

int mouse_wheel_position() { return 0; }

void mouse_set_pointer_image(int index, BITMAP* image) {
  g_pointers[static_cast<uint8_t>(static_cast<int8_t>(index))] = image;
}

void mouse_select_pointer(int index) { g_pointer_index = index; }

void mouse_set_draw_target(BITMAP* target) {
  if (target != g_target) g_saved_valid = false;  // the saved pixels belong to the old target
  g_target = target;
}

void mouse_draw(int op) {
  BITMAP* image = pointer_image();
  int w = image ? image->w : 0;
  int h = image ? image->h : 0;
  // The previous corner. The background is put back where it was saved,
  // also when a poll between two draws has moved mouse_x already.
  int old_x = g_saved_valid ? g_saved_x : mouse_x - g_drawn_hotspot_x;
  int old_y = g_saved_valid ? g_saved_y : mouse_y - g_drawn_hotspot_y;
  mouse_poll();
  int x = mouse_x - g_hotspot_x;
  int y = mouse_y - g_hotspot_y;
  if (x + w >= g_screen_w) w = g_screen_w - x;
  if (y + h >= g_screen_h) h = g_screen_h - y;
  if (g_target) set_clip_rect(g_target, 0, 0, g_screen_w - 1, g_screen_h - 1);
  switch (op) {
    case kMouseMove:
      if (g_shown && (x != old_x || y != old_y)) {
        put_back_saved();
        save_and_draw(x, y, w, h);
      }
      break;
    case kMouseShow:
      if (!g_shown) {
        save_and_draw(x, y, w, h);
        g_shown = true;
      }
      break;
    case kMouseHide:
      if (g_shown) {
        put_back_saved();
        g_shown = false;
      }
      break;
    default:
      break;
  }
  g_drawn_hotspot_x = g_hotspot_x;
  g_drawn_hotspot_y = g_hotspot_y;
}

bool mouse_pointer_shown() { return g_shown; }

bool mouse_drawn_rect(int& x, int& y, int& w, int& h) {
  if (!g_shown || !g_saved_valid || !g_saved) return false;
  x = g_saved_x;
  y = g_saved_y;
  w = g_saved->w;
  h = g_saved->h;
  return true;
}

void mouse_reset_state() {
  if (g_saved) destroy_bitmap(g_saved);
  g_saved = nullptr;
  g_saved_valid = false;
  g_shown = false;
  mouse_x = mouse_y = 0;
  mouse_polling_suspended = 0;
  dialog_windows_open = 0;
  mouse_set_bounds(0, 0, 99999, 99999);
  g_hotspot_x = g_hotspot_y = g_drawn_hotspot_x = g_drawn_hotspot_y = 0;
  for (BITMAP*& p : g_pointers) p = nullptr;
  g_pointer_index = 0;
  g_target = nullptr;
  g_last_press = -1;
  g_screen_w = 320;
  g_screen_h = 200;
}

}  // namespace ui
