// The built-in inventory window. Not built yet: its steps say so and the
// window is never open.
#pragma once

namespace ui {

bool inventory_window_open();
// A room change asked for while the window is open: carried out when it
// closes.
void inventory_window_new_room(int room);

}  // namespace ui
