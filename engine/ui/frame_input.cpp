// handle_frame_input: one pass over the frame's input, in a fixed order.
#include "ui/frame_input.h"

#include <cstdio>

#include "base/fatal.h"
#include "platform/keyboard.h"
#include "ui/input.h"
#include "ui/mouse.h"

namespace ui {

int gui_mouse_down_button = 0;
int gui_mouse_down_gui = 0;
int gui_under_mouse = -1;

namespace {

struct OwnFields {
  int32_t debug_mode = 0;
  int32_t cutscene_skip_mode = 0;
  int32_t skipping_cutscene = 0;
  int32_t replay_hotkey = 318;
  int32_t skip_speech_flags = 0;
  int32_t skip_speech_specific_key = 0;
  int16_t wait_counter = 0;
  uint8_t wait_skip_type = 0;
  int32_t entered_edge = -1;
  int32_t ground_level_areas_disabled = 0;
  int32_t inv_activated = 0;
  int32_t gui_draw_order[kGuiDrawOrderSize] = {};
} g_own;

FrameInputFields own_fields() {
  return FrameInputFields{&g_own.debug_mode, &g_own.cutscene_skip_mode, &g_own.skipping_cutscene,
                          &g_own.replay_hotkey, &g_own.skip_speech_flags, &g_own.skip_speech_specific_key,
                          &g_own.wait_counter, &g_own.wait_skip_type, &g_own.entered_edge,
                          &g_own.ground_level_areas_disabled, &g_own.inv_activated, g_own.gui_draw_order};
}
FrameInputFields g_fields = own_fields();

const FrameInputFields& F() { return g_fields; }

std::string fmt(const char* format, int value) {
  char text[96];
  snprintf(text, sizeof text, format, value);
  return text;
}

bool valid_gui(FrameInputHost& host, int g) { return g >= 0 && g < host.gui_count(); }

int gui_count_in_order(FrameInputHost& host) {
  int n = host.gui_count();
  return n < kGuiDrawOrderSize ? n : kGuiDrawOrderSize;
}

// Step 2: the GUI under the mouse, and popups opening at the top.
void find_gui_under_mouse(FrameInputHost& host) {
  int found = -1;
  if (!(host.game_option(8) == 3 && host.all_guis_disabled() > 0)) {
    int n = gui_count_in_order(host);
    for (int i = 0; i < n; i++) {
      int g = F().gui_draw_order[i];
      if (!valid_gui(host, g)) continue;  // the order is writable by scripts
      if (host.gui_mouse_over(g)) found = g;
      FrameGui gui = host.gui(g);
      if (gui.popup_style != 1) continue;
      if (host.complete_overlay_count() > 0) break;
      if (host.popup_gui() != g && gui.on != -1 && *F().skipping_cutscene == 0 && mouse_y < gui.popup_y) {
        host.set_mouse_cursor(6);
        host.set_gui_on(g, 1);
        host.set_guis_changed();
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
  host.set_inventory_click(mouse_x - ctl.x - gui.x, mouse_y - ctl.y - gui.y);
  int item = host.inventory_slot_under_mouse(g, c);
  if (item < 0) return;
  host.set_interaction_target(item);
  *F().inv_activated = item;
  if (host.game_option(20))
    host.queue_event(kEventScript, kScriptOnMouseClick, button + 4, 0);
  else if (button == 2)
    host.run_inventory_event(item, 0);
  else if (host.cursor_mode() == 2)
    host.set_active_inventory(item);
  else
    host.run_inventory_interaction(item, host.cursor_mode());
  host.set_interaction_target(-1);
}

// Step 4: a button held down on a GUI.
void held_gui_button(FrameInputHost& host) {
  if (gui_mouse_down_button == 0) return;
  int g = gui_mouse_down_gui;
  if (!valid_gui(host, g)) {
    gui_mouse_down_button = 0;
    return;
  }
  if (input_mouse_button_state(gui_mouse_down_button - 1)) {
    int c = first_activated(host, g, true);
    if (c >= 0) {
      host.set_control_activated(g, c, 0);
      host.queue_event(kEventGui, g, c, 0);
    }
    return;
  }
  int button = gui_mouse_down_button;
  host.gui_mouse_up(g);
  gui_mouse_down_button = 0;
  int c = first_activated(host, g, false);
  if (c >= 0) {
    host.set_control_activated(g, c, 0);
    if (host.interface_enabled()) {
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
          shutdown_with_message("clicked on unknown control type");
      }
      if (host.gui(g).popup_style == 1) host.close_popup_gui(g);
    }
  }
  host.run_on_event(kOnEventGuiMouseUp, g);
}

// Step 5.
void mouse_click(FrameInputHost& host) {
  int b = input_mouse_click();
  if (b < 0) return;
  int mode = *F().cutscene_skip_mode;
  if (mode == 3 || mode == 4 || (mode == 5 && b == 1)) begin_cutscene_skip(host);
  if (*F().skipping_cutscene) return;
  if (*F().wait_counter > 0 && *F().wait_skip_type > 1) {
    *F().wait_counter = -1;
    return;
  }
  if (host.text_overlay_count() > 0) {
    if (*F().skip_speech_flags & 4) host.remove_text_overlays();
    return;
  }
  if (!host.interface_enabled()) return;
  if (host.plugin_handles(2, b + 1)) {
    host.debug_message(fmt("Plugin handled mouse button %d", b + 1));
    return;
  }
  if (gui_under_mouse >= 0) {
    if (gui_mouse_down_button == 0) {
      host.debug_message(fmt("Mouse click over GUI %d", gui_under_mouse));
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
  bool was_playing = replay_playback() != 0;
  int k = input_getch();
  if (k == 0) k = input_getch() + 300;

  if (k == *F().replay_hotkey) {
    if (replay_recording())
      stop_replay_recording();
    else if (!replay_playback() && !was_playing)
      start_recording_requested = 1;
  }
  check_cutscene_skip_key(host, k);
  if (*F().skipping_cutscene) return;
  if (host.plugin_handles(1, k)) {
    host.debug_message(fmt("Keypress code %d taken by plugin", k));
    return;
  }
  if (k == 96 && *F().debug_mode > 0) {
    host.toggle_debug_console();
    return;
  }
  if (host.text_overlay_count() > 0 && (*F().skip_speech_flags & 2) && k != kKeyF12) {
    int specific = *F().skip_speech_specific_key;
    if (!host.game_paused() && (specific <= 0 || specific == k)) host.remove_text_overlays();
    return;
  }
  if (*F().wait_counter > 0 && *F().wait_skip_type > 0) {
    *F().wait_counter = -1;
    host.debug_message(fmt("Keypress code %d ignored - in Wait", k));
    return;
  }
  if (k == 4 && *F().debug_mode > 0) {
    host.show_room_information();
    return;
  }
  if (k == 22 && *F().wait_counter <= 0 && host.text_overlay_count() == 0) {
    (*F().debug_mode)++;
    host.show_engine_information();
    (*F().debug_mode)--;
    return;
  }
  if (host.in_script_count() != 0) {
    host.debug_message(fmt("Keypress %d ignored (game blocked)", k));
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
        host.text_box_key(g, c, k);
        if (host.control(g, c).activated != 0) {
          host.set_control_activated(g, c, 0);
          host.queue_event(kEventGui, g, c, 0);
        }
      }
    }
    if (any_text_box) return;
  }
  if (k >= 'a' && k <= 'z') k -= 32;
  host.debug_message(fmt("Running on_key_press keycode %d", k));
  host.queue_event(kEventScript, kScriptOnKeyPress, k, 0);
}

// Step 8: at most one edge event, and none in a frame that queued another.
void room_edges(FrameInputHost& host, int events_before) {
  if (!host.interface_enabled() || host.game_paused() || host.room_change_pending()) return;
  int x = 0, y = 0, left = 0, right = 0, top = 0, bottom = 0;
  host.player_position(&x, &y);
  host.room_edges(&left, &right, &top, &bottom);
  int edge = -1;
  if (x <= left)
    edge = 0;
  else if (x >= right)
    edge = 1;
  if (y >= bottom)
    edge = 2;
  else if (y <= top)
    edge = 3;
  int32_t& entered = *F().entered_edge;
  if (edge != entered)
    entered = -10;
  else
    edge = -1;
  if (edge >= 0 && host.event_count() == events_before && !(*F().ground_level_areas_disabled & 1))
    host.queue_event(kEventInteraction, 2, 0, edge);
}

}  // namespace

void bind_frame_input_fields(const FrameInputFields& fields) { g_fields = fields; }
const FrameInputFields& frame_input_fields() { return g_fields; }

void begin_cutscene_skip(FrameInputHost& host) {
  *F().skipping_cutscene = 1;
  int p = host.popup_gui();
  if (valid_gui(host, p)) host.close_popup_gui(p);
}

void check_cutscene_skip_key(FrameInputHost& host, int key) {
  int mode = *F().cutscene_skip_mode;
  if (mode <= 0 || mode == 3) return;
  if (key == kKeyEscape || mode == 2 || mode == 4) begin_cutscene_skip(host);
}

void handle_frame_input(FrameInputHost& host) {
  int events_before = host.event_count();
  program_pointer = 1007;
  count_replay_frame();
  find_gui_under_mouse(host);
  close_popup_below(host);
  held_gui_button(host);
  mouse_click(host);
  int wheel = input_mouse_wheel();
  if (wheel < 0) host.queue_event(kEventScript, kScriptOnMouseClick, 9, 0);
  if (wheel > 0) host.queue_event(kEventScript, kScriptOnMouseClick, 8, 0);
  key_press(host);
  room_edges(host, events_before);
  program_pointer = 1008;
}

int script_IsKeyPressed(int code) {
  if (platform::KeySource* ks = platform::key_source()) ks->poll();
  int index = key_index_for_code(code);
  if (index == 0) return 0;
  if (input_key_state(index)) return 1;
  int twin = keypad_twin_of(index);
  return (twin && input_key_state(twin)) ? 1 : 0;
}

int script_IsButtonDown(int button) {
  if (button != 1 && button != 2) shutdown_with_message("!IsButtonDown: requires LEFT or RIGHT as input");
  return input_mouse_button_state(button - 1) ? 1 : 0;
}

void reset_frame_input() {
  gui_mouse_down_button = 0;
  gui_mouse_down_gui = 0;
  gui_under_mouse = -1;
  g_own = OwnFields();
  g_fields = own_fields();
}

}  // namespace ui
