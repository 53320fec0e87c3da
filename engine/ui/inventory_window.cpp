#include "ui/inventory_window.h"

#include "base/not_built.h"

namespace ui {

bool inventory_window_open() {
  QAV_NOT_BUILT("ui::inventory_window_open");
  return false;
}

void inventory_window_new_room(int /*room*/) { QAV_NOT_BUILT("ui::inventory_window_new_room"); }

}  // namespace ui
