// Inventory windows: the GUI control that lists the player's items, and the
// built-in inventory screen.
#pragma once

namespace ui {

// Where a click landed inside an inventory window control, in its own pixels.
void set_inventory_click(int x, int y);
// The item under the mouse in inventory control `control` of GUI `gui`, -1 none.
int inventory_slot_under_mouse(int gui, int control);
// The built-in inventory screen (InventoryScreen).
void inventory_screen();

}  // namespace ui
