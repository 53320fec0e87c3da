#include "ui/inventory_window.h"

#include "base/not_built.h"

namespace ui {

bool inventory_window_open() {
  QAV_NOT_BUILT("ui::inventory_window_open");
  return false;
}

void inventory_window_new_room(int /*room*/) { QAV_NOT_BUILT("ui::inventory_window_new_room"); }

void set_inventory_click(int, int) { QAV_NOT_BUILT("ui::set_inventory_click"); }

int inventory_slot_under_mouse(int, int) {
  QAV_NOT_BUILT("ui::inventory_slot_under_mouse");
  return -1;
}

void inventory_screen() { QAV_NOT_BUILT("ui::inventory_screen"); }

}  // namespace ui
