// Per-frame input: once in every game frame, the mouse and keyboard state of
// the frame becomes effects on GUIs and queued events ("on_mouse_click",
// "on_key_press", GUI control handlers, the room's edge events), plus the
// popup GUIs that open at the top of the screen, the cutscene-skip keys, the
// debug keys and the replay hot key. All input is read through the input
// layer (ui/input.h).
//
// The game state record's fields it reads and writes are play_state's; the
// game's options, the room's edges, the player's position and the script
// runs are read where they live. What belongs to the core (the event queue,
// pause, the room change, the debugging screens) and to parts that tests fake
// whole (the GUI runtime, overlays, inventory windows, cursors) it reaches
// through FrameInputHost, which the game frame's environment implements.
#pragma once

#include <cstdint>

namespace ui {

// Control types, in the high 16 bits of a GUI control reference.
enum GuiControlType {
  kControlButton = 1,
  kControlLabel = 2,
  kControlInventory = 3,
  kControlSlider = 4,
  kControlTextBox = 5,
  kControlListBox = 6,
};

// Event types of the event queue that this step queues.
constexpr int kEventScript = 1;       // (1, 2, key) on_key_press; (1, 3, n) on_mouse_click
constexpr int kEventInteraction = 2;  // (2, 2, 0, edge) the room's edge events
constexpr int kEventGui = 4;          // (4, gui, control)
constexpr int kScriptOnKeyPress = 2;
constexpr int kScriptOnMouseClick = 3;
constexpr int kOnEventGuiMouseDown = 5;
constexpr int kOnEventGuiMouseUp = 6;

struct FrameGui {
  int on = 0;           // 1 shown; popup GUIs 0 armed, -1 off
  int popup_style = 0;  // 1: opens when the mouse is above popup_y
  int popup_y = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int control_count = 0;
};

struct FrameControl {
  int type = 0;
  int activated = 0;
  int x = 0, y = 0;
};

class FrameInputHost {
 public:
  virtual ~FrameInputHost() = default;
  // The event queue and on_event.
  virtual int event_count() = 0;
  virtual void queue_event(int type, int data1, int data2, int data3) = 0;
  virtual void run_on_event(int event, int data) = 0;
  // Game state.
  virtual bool game_paused() = 0;
  virtual int cursor_mode() = 0;
  // True while a room is being entered (new_room_state, or the game frame's
  // copy of it taken before the queued events ran, is not 0).
  virtual bool room_change_pending() = 0;
  // Overlays.
  virtual int text_overlay_count() = 0;
  virtual int complete_overlay_count() = 0;
  virtual void remove_text_overlays() = 0;
  // GUIs.
  virtual int gui_count() = 0;
  virtual FrameGui gui(int g) = 0;
  virtual bool gui_mouse_over(int g) = 0;
  virtual void set_gui_on(int g, int on) = 0;
  virtual FrameControl control(int g, int c) = 0;
  virtual void set_control_activated(int g, int c, int activated) = 0;
  virtual void gui_mouse_down(int g) = 0;
  virtual void gui_mouse_up(int g) = 0;
  virtual void text_box_key(int g, int c, int key) = 0;
  virtual int all_guis_disabled() = 0;
  virtual int popup_gui() = 0;
  virtual void set_popup_gui(int g) = 0;
  virtual void close_popup_gui(int g) = 0;
  virtual void set_mouse_cursor(int cursor) = 0;
  virtual void pause_game() = 0;
  // Inventory windows.
  virtual void set_inventory_click(int x, int y) = 0;
  virtual int inventory_slot_under_mouse(int g, int c) = 0;  // -1 none
  virtual void set_interaction_target(int id) = 0;
  virtual void run_inventory_event(int item, int event) = 0;
  virtual void set_active_inventory(int item) = 0;
  virtual void run_inventory_interaction(int item, int mode) = 0;
  // Debugging.
  virtual void toggle_debug_console() = 0;
  virtual void show_room_information() = 0;  // Ctrl+D in debug mode
  virtual void show_engine_information() = 0;  // Debug(1, 0)
};

// 0 when no mouse button is held on a GUI, else the button + 1.
extern int gui_mouse_down_button;
extern int gui_mouse_down_gui;
extern int gui_under_mouse;

void handle_frame_input(FrameInputHost& host);
void begin_cutscene_skip(FrameInputHost& host);
void check_cutscene_skip_key(FrameInputHost& host, int key);

// Script commands.
int script_IsKeyPressed(int code);
int script_IsButtonDown(int button);

void reset_frame_input();

}  // namespace ui
