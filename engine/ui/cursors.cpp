#include "ui/cursors.h"

#include "base/not_built.h"

namespace ui {

void set_cursor_mode_enabled(int /*mode*/, bool /*enabled*/) { QAV_NOT_BUILT("ui::set_cursor_mode_enabled"); }

void reset_mouse_bounds() { QAV_NOT_BUILT("ui::reset_mouse_bounds"); }

}  // namespace ui
