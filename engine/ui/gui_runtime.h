// The GUI runtime: which GUI is popped up, the drawing order of the GUIs,
// how GUIs look while the interface is disabled, the mouse and keys routed to
// the controls of a GUI (mouse-over, press and capture, release, text-box
// keys), what a control's activation does, button animations and the
// inventory-window control's cells.
//
// The controls are plain records (data/gui.h); their reactions live here as
// functions on the record and its type.
#pragma once

#include <cstdint>

#include "data/gui.h"
#include "ui/frame_input.h"

namespace ui {

// mouse_over_control while a control holds the mouse after a press.
constexpr int kMouseCaptured = -4000;

// ---- State.
// 0 while the interface is enabled, else gui_disabled_mode (ui/text_modes.h).
int all_guis_disabled();
// The popup GUI that is open, -1 none.
int popup_gui();
void set_popup_gui(int gui);
// No GUI is popped up any more (a game is loaded).
void clear_popup_gui();
// Closes `gui` when it is the open popup: the game goes on, the GUI is armed
// again, the mouse moves below its popup line when it is above it.
void close_popup_gui(int gui);
// Sets all_guis_disabled from the interface state; a change redraws the
// GUIs and the whole screen.
void update_gui_disabled_state();
// Rebuilds the GUI drawing order from the GUIs' z-orders (stable).
void update_gui_zorder();
// The renderer keeps each GUI's cached bitmap itself; these mark them for a
// redraw at the next frame.
void create_gui_bitmap(int gui);
void destroy_gui_bitmaps();
// ---- Pause (PauseGame / UnPauseGame, and modal popup GUIs while shown).
// Above 0 the world update is off.
extern int pause_level;
void script_PauseGame();
void script_UnPauseGame();

// ---- The GUIs as per-frame input sees them, in the game's numbering.
int runtime_gui_count();
FrameGui runtime_gui(int gui);
FrameControl runtime_control(int gui, int control);
bool gui_mouse_over(int gui);
void set_gui_on(int gui, int on);
void set_control_activated(int gui, int control, int activated);
void gui_mouse_down(int gui);
void gui_mouse_up(int gui);
void text_box_key(int gui, int control, int key);

// ---- Mouse routing of one GUI (the mouse position is mouse_x/mouse_y).
// GUI n, or null when there is no such GUI.
data::GUIMain* gui_record(int gui);
// The mouse moved: mouse-over, mouse-leave and drags of a captured control.
void poll_gui_controls(data::GUIMain& gui);
// The lowest-numbered control at (x, y) relative to the GUI, -1 none.
int find_control_at(const data::GUIMain& gui, int x, int y, int leeway);
// Disabled by its own flag or because the whole interface is.
bool control_disabled(const data::GUIObject& control);

// ---- Control reactions (x, y relative to the GUI).
void control_mouse_move(const data::GUIMain& gui, int control, int x, int y);
void control_mouse_over(const data::GUIMain& gui, int control);
void control_mouse_leave(const data::GUIMain& gui, int control);
// True when the control captures the mouse until the release.
bool control_mouse_down(const data::GUIMain& gui, int control);
void control_mouse_up(const data::GUIMain& gui, int control);
bool control_is_over(const data::GUIMain& gui, int control, int x, int y, int leeway);
void text_box_key_press(data::GUITextBox& box, int key);

// ---- List boxes.
// The new item's index, -1 when the list is full.
int list_box_add_item(data::GUIListBox& box, const char* text);
void list_box_clear(data::GUIListBox& box);
void list_box_remove_item(data::GUIListBox& box, int index);

// ---- Activations: a queued GUI event (gui, control).
void process_gui_click(int gui, int control);

// ---- Button animations.
struct AnimatingGUIButton {
  int16_t button, gui, control, view, loop, frame, speed, repeat, wait;
};
static_assert(sizeof(AnimatingGUIButton) == 18, "nine int16");
constexpr int kMaxAnimatingButtons = 15;
extern AnimatingGUIButton animating_gui_buttons[kMaxAnimatingButtons];
extern int animating_gui_button_count;
int animating_button_count();
// Advances row i one frame; true when its animation ended.
bool advance_button_animation(int i);
void remove_button_animation(int i);
void stop_button_animations_for(int gui, int control);

// ---- Inventory windows.
// The last click relative to the inventory window it landed in.
extern int inventory_click_x, inventory_click_y;
// The cell size of inventory windows in screen pixels (at least 1, whatever
// the script stored).
int inventory_cell_width();
int inventory_cell_height();
// The item at inventory_click_x/y, -1 none.
int inventory_slot_at_click();

// GetGUIAt: the topmost shown, clickable GUI at a point in game units, -1
// none.
int gui_at_point(int x, int y);
// The inventory item shown at a point in game units in an inventory window
// of GUI `gui`, -1 none.
int inventory_item_in_gui_at(int gui, int x, int y);

// Back to the state at program start (no popup, no animations).
void reset_gui_runtime();

}  // namespace ui
