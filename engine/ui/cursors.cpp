#include "ui/cursors.h"

#include "base/not_built.h"

namespace ui {

int current_cursor() {
  QAV_NOT_BUILT("ui::current_cursor");
  return -1;
}

void set_pointer_sprite(int) { QAV_NOT_BUILT("ui::set_pointer_sprite"); }

}  // namespace ui
