#include "ui/inventory_window.h"

#include "base/not_built.h"

namespace ui {

void set_inventory_click(int, int) { QAV_NOT_BUILT("ui::set_inventory_click"); }

int inventory_slot_under_mouse(int, int) {
  QAV_NOT_BUILT("ui::inventory_slot_under_mouse");
  return -1;
}

void inventory_screen() { QAV_NOT_BUILT("ui::inventory_screen"); }

}  // namespace ui
