// handle_frame_input: one pass over the frame's input, in a fixed order.
#include "ui/frame_input.h"

#include <cstdio>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "platform/keyboard.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "world/room.h"

namespace ui {

// 0 when no button is held on a GUI, otherwise the button counted from 1. The input functions
// count from 0, hence the + 1 and - 1 around them.
int gui_mouse_down_button = 0;
// Has a meaning only while gui_mouse_down_button is nonzero.
int gui_mouse_down_gui = 0;
int gui_under_mouse = -1;

namespace {

bool interface_enabled() { return script::play_state.disabled_user_interface == 0; }
// Plug-ins: true when one handled the event (1 key, 2 mouse button).
bool plugin_handles(int event, int data) { return base::plugin_event_hook(event, data) != 0; }

void player_position(int* x, int* y) {
  *x = script::player_character ? script::player_character->x : 0;
  *y = script::player_character ? script::player_character->y : 0;
}

// Before the first room no edge can be crossed.
void room_edges(int* left, int* right, int* top, int* bottom) {
  if (world::displayed_room < 0) {
    *left = *top = -1000;
    *right = *bottom = 100000;
    return;
  }
  *left = data::current_room.left;
  *right = data::current_room.right;
  *top = data::current_room.top;
  *bottom = data::current_room.bottom;
}

bool valid_gui(FrameInputHost& host, int g) { return g >= 0 && g < host.gui_count(); }

// The draw order has a fixed number of slots, so the count is capped to keep the loop inside the
// array.
int gui_count_in_order(FrameInputHost& host) {
  int n = host.gui_count();
  return n < script::kGuiDrawOrderSlots ? n : script::kGuiDrawOrderSlots;
}

// Step 2: the GUI under the mouse, and popups opening at the top.
void find_gui_under_mouse(FrameInputHost& host) {
  int found = -1;
  if (!(data::game_option(data::kOptionDisabledGuiStyle) == 3 && host.all_guis_disabled() > 0)) {
    int n = gui_count_in_order(host);
    for (int i = 0; i < n; i++) {
      int g = script::play_state.gui_draw_order[i];
      if (!valid_gui(host, g)) continue;  // the order is writable by scripts
      // Later hits replace earlier ones, so among overlapping GUIs the last in the draw order
      // wins.
      if (host.gui_mouse_over(g)) found = g;
      FrameGui gui = host.gui(g);
      if (gui.popup_style != 1) continue;
      if (host.complete_overlay_count() > 0) break;
      // A popup opens when the mouse is above its popup_y, unless it is already the open one, its
      // state is -1 or a cutscene is being skipped. The break lets one popup open per frame.
      if (host.popup_gui() != g && gui.on != -1 && script::play_state.skipping_cutscene == 0 && mouse_y < gui.popup_y) {
        host.set_mouse_cursor(6);
        host.set_gui_on(g, 1);
        data::guis_changed = 1;
        host.set_popup_gui(g);
        host.pause_game();
        break;
      }
    }
  }
  gui_under_mouse = found;
}

// Step 3.
void close_popup_below(FrameInputHost& host) {
  int p = host.popup_gui();
  if (!valid_gui(host, p)) return;
  FrameGui gui = host.gui(p);
  // The first row below the GUI closes it: with y = 0 and height 20, mouse_y 19 keeps it open and
  // 20 closes it.
  if (mouse_y >= gui.y + gui.height) host.close_popup_gui(p);
}

int first_activated(FrameInputHost& host, int g, bool sliders_only) {
  int n = host.gui(g).control_count;
  for (int c = 0; c < n; c++) {
    FrameControl ctl = host.control(g, c);
    if (ctl.activated > 0 && (!sliders_only || ctl.type == kControlSlider)) return c;
  }
  return -1;
}

void release_on_inventory(FrameInputHost& host, int g, int c, int button) {
  FrameGui gui = host.gui(g);
  FrameControl ctl = host.control(g, c);
  // The click is stored relative to the control, so both the GUI's and the control's corners are
  // taken off. This is done before the slot is looked up.
  host.set_inventory_click(mouse_x - ctl.x - gui.x, mouse_y - ctl.y - gui.y);
  int item = host.inventory_slot_under_mouse(g, c);
  if (item < 0) return;
  host.set_interaction_target(item);
  script::play_state.inv_activated = item;
  // The script option comes first and takes both buttons, as 5 and 6 instead of the 1 and 2 of an
  // ordinary click. Otherwise button 2 runs the item's event, cursor mode 2 makes the item active,
  // and other modes run an interaction.
  if (data::game_option(data::kOptionInventoryClicksToScript))
    host.queue_event(kEventScript, kScriptOnMouseClick, button + 4, 0);
  else if (button == 2)
    host.run_inventory_event(item, 0);
  else if (host.cursor_mode() == 2)
    host.set_active_inventory(item);
  else
    host.run_inventory_interaction(item, host.cursor_mode());
  // The target is set just for the duration of the calls above; the early return for an empty slot
  // comes before it is set.
  host.set_interaction_target(-1);
}

// Step 4: a button held down on a GUI.
void held_gui_button(FrameInputHost& host) {
  if (gui_mouse_down_button == 0) return;
  int g = gui_mouse_down_gui;
  // If the GUI no longer exists, the held button is forgotten, so that later clicks on GUIs are
  // accepted again.
  if (!valid_gui(host, g)) {
    gui_mouse_down_button = 0;
    return;
  }
  // While the button stays down, sliders alone report, so that they act during a drag. Other
  // controls wait for the release.
  if (input_mouse_button_state(gui_mouse_down_button - 1)) {
    int c = first_activated(host, g, true);
    if (c >= 0) {
      host.set_control_activated(g, c, 0);
      host.queue_event(kEventGui, g, c, 0);
    }
    return;
  }
  // The button is copied because the shared value is cleared before release_on_inventory needs it.
  int button = gui_mouse_down_button;
  host.gui_mouse_up(g);
  gui_mouse_down_button = 0;
  int c = first_activated(host, g, false);
  if (c >= 0) {
    // The mark is cleared even while the interface is disabled, so the click is dropped instead of
    // firing once it is enabled again.
    host.set_control_activated(g, c, 0);
    if (interface_enabled()) {
      switch (host.control(g, c).type) {
        case kControlButton:
        case kControlSlider:
        case kControlListBox:
          host.queue_event(kEventGui, g, c, 0);
          break;
        case kControlInventory:
          release_on_inventory(host, g, c, button);
          break;
        default:
          base::shutdown_with_message("clicked on unknown control type");
      }
      if (host.gui(g).popup_style == 1) host.close_popup_gui(g);
    }
  }
  // Sent on each release over a valid GUI, whether or not a control was activated.
  host.run_on_event(kOnEventGuiMouseUp, g);
}

// Step 5.
void mouse_click(FrameInputHost& host) {
  int b = input_mouse_click();
  if (b < 0) return;
  int mode = script::play_state.cutscene_skip_mode;
  // Modes 3 and 4 skip on a click of either button, mode 5 on button 2 alone. The flag set here
  // makes the next test end the click.
  if (mode == 3 || mode == 4 || (mode == 5 && b == 1)) begin_cutscene_skip(host);
  if (script::play_state.skipping_cutscene) return;
  // A click ends a wait when the skip type is above 1, while key_press needs just above 0, so type
  // 1 answers to keys alone.
  if (script::play_state.wait_counter > 0 && script::play_state.wait_skip_type > 1) {
    script::play_state.wait_counter = -1;
    return;
  }
  // Text on the screen takes the click even when the flags do not let the mouse remove it.
  if (host.text_overlay_count() > 0) {
    if (script::play_state.skip_speech_flags & 4) host.remove_text_overlays();
    return;
  }
  if (!interface_enabled()) return;
  if (plugin_handles(2, b + 1)) {
    base::debug_message("Plugin handled mouse button %d", b + 1);
    return;
  }
  if (gui_under_mouse >= 0) {
    // A second button pressed while the first is held on a GUI is swallowed, so one press is
    // tracked until its release.
    if (gui_mouse_down_button == 0) {
      base::debug_message("Mouse click over GUI %d", gui_under_mouse);
      host.gui_mouse_down(gui_under_mouse);
      host.run_on_event(kOnEventGuiMouseDown, gui_under_mouse);
      gui_mouse_down_gui = gui_under_mouse;
      gui_mouse_down_button = b + 1;
    }
    return;
  }
  host.queue_event(kEventScript, kScriptOnMouseClick, b + 1, 0);
}

bool text_box_printable(int k) { return (k >= 32 && k <= 127 && k != 91) || k == 13 || k == 8; }

// Step 7: one key.
void key_press(FrameInputHost& host) {
  if (!input_kbhit()) return;
  // Read before the key is fetched: if playback ends during the fetch, the hotkey does not also
  // start a recording.
  bool was_playing = script::play_state.playback != 0;
  int k = input_getch();
  if (k == 0) k = input_getch() + 300;

  if (k == script::play_state.replay_hotkey) {
    if (script::play_state.recording)
      stop_replay_recording();
    else if (!script::play_state.playback && !was_playing)
      start_recording_requested = 1;
  }
  // The hotkey is not used up and goes on through these tests. Cutscene skipping comes before the
  // plug-ins, so they do not see a key that starts a skip.
  check_cutscene_skip_key(host, k);
  if (script::play_state.skipping_cutscene) return;
  if (plugin_handles(1, k)) {
    base::debug_message("Keypress code %d taken by plugin", k);
    return;
  }
  if (k == 96 && script::play_state.debug_mode > 0) {
    host.toggle_debug_console();
    return;
  }
  if (host.text_overlay_count() > 0 && (script::play_state.skip_speech_flags & 2) && k != kKeyF12) {
    int specific = script::play_state.skip_speech_specific_key;
    // A specific key above 0 limits which key removes the text, and a paused game keeps it. The
    // key is used up either way.
    if (!host.game_paused() && (specific <= 0 || specific == k)) host.remove_text_overlays();
    return;
  }
  if (script::play_state.wait_counter > 0 && script::play_state.wait_skip_type > 0) {
    script::play_state.wait_counter = -1;
    base::debug_message("Keypress code %d ignored - in Wait", k);
    return;
  }
  if (k == 4 && script::play_state.debug_mode > 0) {
    host.show_room_information();
    return;
  }
  if (k == 22 && script::play_state.wait_counter <= 0 && host.text_overlay_count() == 0) {
    script::play_state.debug_mode++;
    host.show_engine_information();
    script::play_state.debug_mode--;
    return;
  }
  // Reached after the tests for speech and waits, which must still take keys while a script blocks
  // the game.
  if (script::in_script_count != 0) {
    base::debug_message("Keypress %d ignored (game blocked)", k);
    return;
  }
  if (text_box_printable(k)) {
    bool any_text_box = false;
    for (int g = 0; g < host.gui_count(); g++) {
      FrameGui gui = host.gui(g);
      if (gui.on <= 0) continue;
      for (int c = 0; c < gui.control_count; c++) {
        if (host.control(g, c).type != kControlTextBox) continue;
        any_text_box = true;
        // The key goes to each text box on a visible GUI. One such box is enough to keep the key
        // from on_key_press, whether or not it was activated.
        host.text_box_key(g, c, k);
        if (host.control(g, c).activated != 0) {
          host.set_control_activated(g, c, 0);
          host.queue_event(kEventGui, g, c, 0);
        }
      }
    }
    if (any_text_box) return;
  }
  // Letters reach the script in upper case, 'a' (97) as 65. This comes after the text boxes so
  // that they receive the typed case.
  if (k >= 'a' && k <= 'z') k -= 32;
  base::debug_message("Running on_key_press keycode %d", k);
  host.queue_event(kEventScript, kScriptOnKeyPress, k, 0);
}

// Step 8: at most one edge event, and none in a frame that queued another.
void edge_events(FrameInputHost& host, int events_before) {
  if (!interface_enabled() || host.game_paused() || host.room_change_pending()) return;
  int x = 0, y = 0, left = 0, right = 0, top = 0, bottom = 0;
  player_position(&x, &y);
  room_edges(&left, &right, &top, &bottom);
  int edge = -1;
  if (x <= left)
    edge = 0;
  else if (x >= right)
    edge = 1;
  // The vertical test comes second and overrides the horizontal one, so the bottom left corner
  // counts as edge 2, not 0.
  if (y >= bottom)
    edge = 2;
  else if (y <= top)
    edge = 3;
  // The edge held in entered_edge gives no event until the player has left it. With entered_edge 0
  // at the left edge nothing fires; one step inside, edge -1 differs and stores -10, which matches
  // no edge; back at the left, edge 0 fires.
  if (edge != script::play_state.entered_edge)
    script::play_state.entered_edge = -10;
  else
    edge = -1;
  if (edge >= 0 && host.event_count() == events_before && !(script::play_state.ground_level_areas_disabled & 1))
    host.queue_event(kEventInteraction, 2, 0, edge);
}

}  // namespace

void begin_cutscene_skip(FrameInputHost& host) {
  script::play_state.skipping_cutscene = 1;
  int p = host.popup_gui();
  if (valid_gui(host, p)) host.close_popup_gui(p);
}

void check_cutscene_skip_key(FrameInputHost& host, int key) {
  int mode = script::play_state.cutscene_skip_mode;
  // Mode 3 answers to the mouse alone. Modes 2 and 4 take whatever key comes, and the remaining
  // modes above 0 take Escape.
  if (mode <= 0 || mode == 3) return;
  if (key == kKeyEscape || mode == 2 || mode == 4) begin_cutscene_skip(host);
}

void handle_frame_input(FrameInputHost& host) {
  // Counted before the first step, so that edge_events can tell whether this frame has queued
  // something.
  int events_before = host.event_count();
  base::program_pointer = 1007;
  count_replay_frame();
  // The order matters: mouse_click needs the GUI found here, and held_gui_button must finish an
  // old press before a new click can be recorded.
  find_gui_under_mouse(host);
  close_popup_below(host);
  held_gui_button(host);
  mouse_click(host);
  int wheel = input_mouse_wheel();
  // The wheel is passed to the script as extra mouse buttons, 9 for a negative movement and 8 for
  // a positive one.
  if (wheel < 0) host.queue_event(kEventScript, kScriptOnMouseClick, 9, 0);
  if (wheel > 0) host.queue_event(kEventScript, kScriptOnMouseClick, 8, 0);
  key_press(host);
  edge_events(host, events_before);
  base::program_pointer = 1008;
}

int script_IsKeyPressed(int code) {
  // Polled here so that a script looping on this call sees fresh key states.
  if (platform::KeySource* ks = platform::key_source()) ks->poll();
  int index = key_index_for_code(code);
  if (index == 0) return 0;
  if (input_key_state(index)) return 1;
  // Some keys have a second key on the keypad, and either one counts as pressed.
  int twin = keypad_twin_of(index);
  return (twin && input_key_state(twin)) ? 1 : 0;
}

int script_IsButtonDown(int button) {
  if (button != 1 && button != 2) base::shutdown_with_message("!IsButtonDown: requires LEFT or RIGHT as input");
  return input_mouse_button_state(button - 1) ? 1 : 0;
}

void reset_frame_input() {
  gui_mouse_down_button = 0;
  gui_mouse_down_gui = 0;
  gui_under_mouse = -1;
}

}  // namespace ui
