// The built-in inventory window. Not built yet: its steps say so and the
// window is never open.
#pragma once

#include <cstdint>

namespace ui {

bool inventory_window_open();
// A room change asked for while the window is open: carried out when it
// closes.
void inventory_window_new_room(int room);

// Where a click landed inside an inventory window control, in its own pixels.
void set_inventory_click(int x, int y);
// The item under the mouse in inventory control `control` of GUI `gui`, -1 none.
int inventory_slot_under_mouse(int gui, int control);
// The built-in inventory screen (InventoryScreen).
void inventory_screen();

// The cell size of GUI inventory windows, in game units; their grid is
// worked out again at their next draw.
void SetInvDimensions(int32_t width, int32_t height);

}  // namespace ui
