// The GUI runtime: which GUI is popped up, the drawing order of the GUIs and
// each GUI's cached bitmap.
#pragma once

namespace ui {

// No GUI is popped up any more.
void clear_popup_gui();
// Rebuilds the GUI drawing order from the GUIs' z-orders.
void update_gui_zorder();
// GUI `gui`'s cached bitmap becomes a new one of its (scaled) size at the
// mode's colour depth.
void create_gui_bitmap(int gui);
// Destroys every GUI's cached bitmap.
void destroy_gui_bitmaps();

}  // namespace ui
