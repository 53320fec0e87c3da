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

int cursor_mode() {
  QAV_NOT_BUILT("ui::cursor_mode");
  return 0;
}

void set_cursor_mode(int) { QAV_NOT_BUILT("ui::set_cursor_mode"); }
void set_mouse_cursor(int) { QAV_NOT_BUILT("ui::set_mouse_cursor"); }
void set_default_cursor() { QAV_NOT_BUILT("ui::set_default_cursor"); }

bool showing_mode_cursor() {
  QAV_NOT_BUILT("ui::showing_mode_cursor");
  return true;
}

}  // namespace ui
