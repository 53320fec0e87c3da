// The GUI runtime: which GUI is popped up, the drawing order of the GUIs and
// each GUI's cached bitmap.
#pragma once

#include "ui/frame_input.h"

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

// The GUIs whose input the runtime handles, in the game's numbering.
int runtime_gui_count();
FrameGui runtime_gui(int gui);
FrameControl runtime_control(int gui, int control);
bool gui_mouse_over(int gui);
void set_gui_on(int gui, int on);
// InterfaceOn / InterfaceOff: shows or hides GUI `gui`.
void InterfaceOn(int gui);
void InterfaceOff(int gui);
void set_control_activated(int gui, int control, int activated);
void gui_mouse_down(int gui);
void gui_mouse_up(int gui);
void text_box_key(int gui, int control, int key);
// The game's "GUIs when disabled" state (above 0: all GUIs off).
int all_guis_disabled();
// The popup GUI that is open, -1 none.
int popup_gui();
void set_popup_gui(int gui);
void close_popup_gui(int gui);
// Greys out or restores the GUIs as the interface is disabled or enabled.
void update_gui_disabled_state();
// Animated buttons: entry i advances one frame; true when its animation ended.
int animating_button_count();
bool advance_button_animation(int i);
void remove_button_animation(int i);
// Runs the handler of a clicked control (a queued GUI event).
void process_gui_click(int gui, int control);
// GetGUIAt: the topmost shown, clickable GUI at a point in game units, -1
// none.
int gui_at_point(int x, int y);
// The inventory item shown at a point in game units in an inventory window
// of GUI `gui`, -1 none.
int inventory_item_in_gui_at(int gui, int x, int y);

}  // namespace ui
