#include "ui/inventory_window.h"

#include "base/not_built.h"
#include "script/play_state.h"
#include "ui/gui_runtime.h"

namespace ui {

bool inventory_window_open() {
  QAV_NOT_BUILT("ui::inventory_window_open");
  return false;
}

void inventory_window_new_room(int /*room*/) { QAV_NOT_BUILT("ui::inventory_window_new_room"); }

void set_inventory_click(int x, int y) {
  inventory_click_x = x;
  inventory_click_y = y;
}

// Every inventory window shows the same cells of the same list.
int inventory_slot_under_mouse(int, int) { return inventory_slot_at_click(); }

void inventory_screen() { QAV_NOT_BUILT("ui::inventory_screen"); }

// Cells are never narrower than one pixel where they are used, so any size
// the script gives is stored as it is.
void SetInvDimensions(int32_t width, int32_t height) {
  script::play_state.inv_item_width = width;
  script::play_state.inv_item_height = height;
  script::play_state.inv_items_per_window = 0;
}

}  // namespace ui
