// The built-in inventory window: a modal window centred on the screen that
// shows every item the player carries in a grid of four columns, with scroll
// arrows and a bar of three buttons (look, select, close) drawn from the
// reserved sprites 2041, 2042 and 2043. It draws straight onto the display,
// runs its own loop paced by the frame timer (the sound stays fed, the game
// picture stays under it) and runs one game frame after each look or use
// of an item. Closing it with an item picked makes that the active item.
//
// Also the inventory-window control's click position and SetInvDimensions.
#pragma once

#include <cstdint>

namespace ui {

// Raised while the window runs.
bool inventory_window_open();
// A room change asked for while the window is open: carried out at its next
// redraw, which closes it.
void inventory_window_new_room(int room);

// The window's reserved pictures.
constexpr int kInventoryLookButtonSprite = 2041;
constexpr int kInventorySelectButtonSprite = 2042;
constexpr int kInventoryCloseButtonSprite = 2043;
// The message shown instead of the window when nothing is carried.
constexpr int kEmptyInventoryMessage = 996;
// Its cursor states.
constexpr int kInventoryStateLook = 1;
constexpr int kInventoryStateUse = 4;
constexpr int kInventoryStateSelect = 6;

// Runs the window; the item picked when it closed, or -1.
int run_inventory_window();
// Runs the window; an item picked becomes the player's active item with the
// use-inventory cursor mode. Returns the item or -1.
int inventory_window_request();
// The built-in inventory screen, as the request of InventoryScreen opens it
// once the script that asked for it has returned.
void inventory_screen();
// The script command: asks for the window when the running script returns.
void InventoryScreen();

// One game frame, run after each look or use of an item; installed by the
// engine (core::game_frame). The window ends the game without one.
extern void (*inventory_window_game_frame)();

// An item's event started from an inventory window (this one or a GUI's):
// the pointer is hidden and the back buffer shown on the display while the
// event runs; afterwards the drawing goes to the back buffer again and a
// pointer that was shown is shown again.
void run_inventory_event_on_screen(int item, int event);

// Where a click landed inside an inventory window control, in its own pixels.
void set_inventory_click(int x, int y);
// The item under the mouse in inventory control `control` of GUI `gui`, -1 none.
int inventory_slot_under_mouse(int gui, int control);

// The cell size of GUI inventory windows, in game units; their grid is
// worked out again at their next draw.
void SetInvDimensions(int32_t width, int32_t height);

}  // namespace ui
