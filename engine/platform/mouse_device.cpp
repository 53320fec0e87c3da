// Device selection and the driver's unit conversion table.
#include "platform/mouse_device.h"

namespace platform {

namespace {
MouseDevice* g_device = nullptr;
bool g_units_are_pixels = false;

// Smallest d >= 0 with d * num / den >= p.
int ceil_div_units(int p, int num, int den) {
  // Zero and negative pixels all map to unit 0, as in the default cases below.
  if (p <= 0) return 0;
  // Adding num - 1 rounds the quotient up, and the 64-bit product keeps a large p from
  // overflowing. For x = 100 at 960 wide, (200 + 2) / 3 = 67, and 67 * 3 / 2 is 100 again.
  return static_cast<int>((static_cast<int64_t>(p) * den + num - 1) / num);
}
}  // namespace

void set_mouse_device(MouseDevice* device) { g_device = device; }
MouseDevice* mouse_device() { return g_device; }

void set_mouse_units_are_pixels(bool on) { g_units_are_pixels = on; }
bool mouse_units_are_pixels() { return g_units_are_pixels; }

int mouse_units_to_x(int cx, int screen_width) {
  if (g_units_are_pixels) return cx;
  switch (screen_width) {
    // Units 10 and 11 both land on pixel 5; the inverse picks 10.
    case 320: return cx / 2;
    case 640: return cx;
    case 960: return cx * 3 / 2;
    default: return cx;
  }
}

int mouse_units_to_y(int dy, int screen_height) {
  if (g_units_are_pixels) return dy;
  switch (screen_height) {
    case 240: return dy * 12 / 10;
    case 400: return dy * 2;
    case 480: return dy * 24 / 10;
    case 600: return dy * 3;
    default: return dy;
  }
}

int mouse_units_reaching_x(int x, int screen_width) {
  if (g_units_are_pixels) return x < 0 ? 0 : x;
  switch (screen_width) {
    case 320: return ceil_div_units(x, 1, 2);
    case 960: return ceil_div_units(x, 3, 2);
    default: return x < 0 ? 0 : x;
  }
}

int mouse_units_reaching_y(int y, int screen_height) {
  if (g_units_are_pixels) return y < 0 ? 0 : y;
  switch (screen_height) {
    // Some rows have no unit: 4 gives row 4 and 5 gives row 6, so y = 5 returns (50 + 11) / 12 =
    // 5, landing on row 6.
    case 240: return ceil_div_units(y, 12, 10);
    case 400: return ceil_div_units(y, 2, 1);
    case 480: return ceil_div_units(y, 24, 10);
    case 600: return ceil_div_units(y, 3, 1);
    default: return y < 0 ? 0 : y;
  }
}

}  // namespace platform
