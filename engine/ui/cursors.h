// Mouse cursors and cursor modes: the current mode and the cursor on show,
// the pointer image (the cursor's sprite, or a copy with a crosshair for the
// use-inventory mode), cycling through the usable modes, enabling and
// disabling modes with the GUI buttons that select them, and the mouse
// commands for scripts (hide and show the pointer, bounds, position).
#pragma once

#include "script/script_api.h"

namespace ui {

// Modes with a fixed role.
constexpr int kModeWalk = 0;
constexpr int kModeUseInventory = 4;
constexpr int kModePointer = 6;
constexpr int kModeWait = 7;

// MouseCursor flags.
constexpr int kCursorAnimateOnlyMoving = 1;
constexpr int kCursorDisabled = 2;
constexpr int kCursorInStandardCycle = 4;
constexpr int kCursorAnimateOverThings = 8;

// The cursor on show; -1 none.
int current_cursor();
// The pointer shows sprite `sprite` (a frame of the cursor's animation, or
// the cursor's own picture).
void set_pointer_sprite(int sprite);

// Where the cursor's animation through loop 0 of its view stands: the frame
// shown, the presentations to wait before the next, and the mouse position
// the last presentation saw (-1 before the first). The engine advances it
// each time it presents a frame; showing a cursor starts it again.
struct CursorAnimation {
  int frame = 0;
  int delay = 0;
  int last_mouse_x = -1, last_mouse_y = -1;
};
extern CursorAnimation cursor_animation;
// Back to its start (frame 0, no delay).
void reset_cursor_animation();

// EnableCursorMode / DisableCursorMode.
void set_cursor_mode_enabled(int mode, bool enabled);
// The mouse bounds back to the whole screen (SetMouseBounds with all four 0).
void reset_mouse_bounds();

// The current cursor mode (0 walk, 1 look, 2 use an item, ...).
int cursor_mode();
void set_cursor_mode(int mode);
// Shows cursor `cursor` (7 the wait cursor) without changing the mode.
void set_mouse_cursor(int cursor);
// Back to the current mode's own cursor.
void set_default_cursor();
// True when the cursor on show is the current mode's own cursor.
bool showing_mode_cursor();

// Mode 4 gets the picture and hotspot of inventory item `item`.
void refresh_inventory_cursor(int item);
// The first usable mode from `start` on, wrapping round (start itself when
// none is); switches to it when it differs from start.
int switch_to_next_usable_mode(int start);
// The base width of the game in game pixels (320 or 400).
int game_width_units();

// The script commands.
script::ScriptCommandTable cursor_script_commands();
void SetCursorMode(int mode);
void SetNextCursorMode();
int GetCursorMode();
void SetMouseCursor(int cursor);
void SetDefaultCursor();
void ChangeCursorGraphic(int mode, int sprite);
void ChangeCursorHotspot(int mode, int x, int y);
void EnableCursorMode(int mode);
void DisableCursorMode(int mode);
void HideMouseCursor();
void ShowMouseCursor();
void SetMouseBounds(int x1, int y1, int x2, int y2);
void RefreshMouse();
void SetMousePosition(int x, int y);
// GetInvAt: the inventory item shown at a screen point in a GUI's inventory
// window, -1 none.
int GetInvAt(int x, int y);
// Remembers the mode and cursor when the location under the mouse changed.
void SaveCursorForLocationChange();

// Back to a fresh game: mode 0, no cursor shown, no crosshair copy.
void reset_cursors();

}  // namespace ui
