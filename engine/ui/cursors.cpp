#include "ui/cursors.h"

#include "base/not_built.h"

namespace ui {

int current_cursor() {
  QAV_NOT_BUILT("ui::current_cursor");
  return -1;
}

void set_pointer_sprite(int) { QAV_NOT_BUILT("ui::set_pointer_sprite"); }

void set_cursor_mode_enabled(int /*mode*/, bool /*enabled*/) { QAV_NOT_BUILT("ui::set_cursor_mode_enabled"); }

void reset_mouse_bounds() { QAV_NOT_BUILT("ui::reset_mouse_bounds"); }

}  // namespace ui
