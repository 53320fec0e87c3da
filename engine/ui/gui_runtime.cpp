/*
 * Keeps the GUIs' state while the game runs and turns mouse and key input into control
 * activations. poll_gui_controls tracks the control under the mouse, gui_mouse_down and
 * gui_mouse_up press and release it, and process_gui_click carries out the resulting action or
 * runs the script's "interface_click". mouse_over_control does double duty: kMouseCaptured there
 * means a pressed slider holds the mouse and mouse_down_control names it. data::guis_changed
 * signals that the GUIs must be drawn again. The popup GUI, pause level, stacking order, button
 * animations and inventory clicks are handled here as well.
 */
#include "ui/gui_runtime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "ui/cursors.h"
#include "ui/mouse.h"
#include "ui/text_modes.h"
#include "ui/text_window.h"
#include "world/characters_update.h"

namespace ui {

// The first animating_gui_button_count rows are in use, without gaps; remove_button_animation
// closes up the rest.
AnimatingGUIButton animating_gui_buttons[kMaxAnimatingButtons];
int animating_gui_button_count = 0;
// In pixels from the corner of the control that was hit: set by inventory_item_in_gui_at and read
// by inventory_slot_at_click.
int inventory_click_x = 0, inventory_click_y = 0;
int pause_level = 0;

void script_PauseGame() {
  // Pauses nest, so each one needs its own script_UnPauseGame.
  pause_level++;
  if (script::play_state.debug_mode) base::debug_message("Game paused");
}

void script_UnPauseGame() {
  // Stops at 0, or a surplus call would cancel the next pause in advance.
  if (pause_level > 0) pause_level--;
  if (script::play_state.debug_mode) base::debug_message("Game UnPaused, pause level now %d", pause_level);
}

namespace {

// -1 while no popup GUI is open.
int g_popup_gui = -1;
// Holds the gui_disabled_mode in force while the interface is off, and 0 while it is on, so
// control_disabled needs to test only for nonzero.
int g_all_guis_disabled = 0;

int gui_count() {
  // No GUIs count before the array exists, which makes gui_record return null for any number.
  if (!data::guis) return 0;
  return std::clamp(data::game_definition.gui_count, 0, data::kMaxGuis);
}

int mx() { return std::max(gfx::resolution_multiplier_x, 1); }
int my() { return std::max(gfx::resolution_multiplier_y, 1); }

bool interface_enabled() { return script::play_state.disabled_user_interface == 0; }

int control_count(const data::GUIMain& g) { return std::clamp(g.control_count, 0, data::kMaxGuiControls); }

// Tests the type and gives the typed pointer in one step, null for any other type. T has to be the
// class that belongs to `type`, since nothing checks that pairing.
template <class T>
T* control_as(const data::GUIMain& g, int n, int type) {
  return g.get_control_type(n) == type ? static_cast<T*>(g.control(n)) : nullptr;
}

// Has to match the choice draw_slider makes from the same two sizes.
bool slider_horizontal(const data::GUISlider& s) { return s.width > s.height; }

// The slider value for the mouse at (x, y) relative to the GUI; a slider too
// small to have a track keeps its minimum.
int slider_value_at(const data::GUISlider& s, int x, int y) {
  // Taken in double because the span between two ints can exceed an int.
  const double range = static_cast<double>(s.max_value) - s.min_value;
  const int track = (slider_horizontal(s) ? s.width : s.height) - 4;
  if (track <= 0) return s.min_value;
  // The track leaves 2 pixels free at each end, and a vertical slider counts up from its bottom.
  // With a width of 104 and a range of 0..10, the mouse 52 pixels in is 50 along a track of 100,
  // giving 5.
  const double along = slider_horizontal(s) ? x - s.x - 2 : s.y + s.height - y - 2;
  const double v = s.min_value + range * along / track;
  // Clamped before the cast, so a mouse far outside cannot overflow the int. Ordering the two
  // bounds first keeps the clamp valid for a reversed range.
  return static_cast<int>(std::clamp(v, static_cast<double>(std::min(s.min_value, s.max_value)),
                                     static_cast<double>(std::max(s.min_value, s.max_value))));
}

int inventory_list_count() {
  return std::clamp(script::play_state.inventory_list_count, 0, script::kInventoryListSize);
}

// A script-given cell size in screen pixels, 1..32767.
int cell_pixels(int32_t units, int multiplier) {
  // Multiplied in 64 bits, and never 0 because callers divide by it: 40 units at a multiplier of 2
  // give 80 pixels, and 0 units give 1.
  return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(units) * multiplier, 1, 32767));
}

int cell_width() { return inventory_cell_width(); }
int cell_height() { return inventory_cell_height(); }

}  // namespace

int inventory_cell_width() { return cell_pixels(script::play_state.inv_item_width, mx()); }
int inventory_cell_height() { return cell_pixels(script::play_state.inv_item_height, my()); }

// ---------------------------------------------------------------- state

int all_guis_disabled() { return g_all_guis_disabled; }
int popup_gui() { return g_popup_gui; }
void set_popup_gui(int gui) { g_popup_gui = gui; }
void clear_popup_gui() { g_popup_gui = -1; }

void close_popup_gui(int gui) {
  // Does nothing unless this GUI is the open popup, so a second call cannot lower the pause level
  // twice.
  if (gui < 0 || gui != g_popup_gui) return;
  data::GUIMain* g = gui_record(gui);
  g_popup_gui = -1;
  // Comes before the record check, so the game is released from this popup's pause even when the
  // GUI no longer exists.
  script_UnPauseGame();
  if (!g) return;
  g->on = 0;
  // A mouse at or above the popup line is put just below it: with popup_y 10 and the mouse at 4,
  // it goes to 12.
  if (g->popup_y >= mouse_y) mouse_set_position(mouse_x, g->popup_y + 2);
  if (!interface_enabled()) {
    if (showing_mode_cursor()) set_mouse_cursor(kModeWait);
  } else {
    set_default_cursor();
  }
  if (gui_under_mouse == gui) gui_under_mouse = -1;
  data::guis_changed = 1;
}

void update_gui_disabled_state() {
  const int was = g_all_guis_disabled;
  // Controls go by this stored value, so a change to the interface's state or to gui_disabled_mode
  // takes effect for them only after this call.
  g_all_guis_disabled = interface_enabled() ? 0 : gui_disabled_mode;
  if (g_all_guis_disabled != was) {
    data::guis_changed = 1;
    gfx::dirty_all();
  }
}

void update_gui_zorder() {
  // An insertion sort, lowest z_order first: each GUI goes before the first one with a higher
  // z_order, so among equals the higher number ends up on top. Orders of 5, 2 and 5 for GUIs 0, 1
  // and 2 give 1, 0, 2.
  const int n = std::min(gui_count(), script::kGuiDrawOrderSlots);
  int32_t* order = script::play_state.gui_draw_order;
  int placed = 0;
  for (int j = 0; j < n; j++) {
    int at = placed;
    for (int k = 0; k < placed; k++) {
      if (data::guis[order[k]].z_order > data::guis[j].z_order) {
        at = k;
        break;
      }
    }
    // Moves from the end backwards so that no entry is overwritten before it has been copied.
    for (int k = placed; k > at; k--) order[k] = order[k - 1];
    order[at] = j;
    placed++;
  }
}

// Creates no bitmap; the GUI's number is ignored and one shared flag asks for the redraw.
void create_gui_bitmap(int) { data::guis_changed = 1; }
void destroy_gui_bitmaps() { data::guis_changed = 1; }

// ---------------------------------------------------------------- frame input's view

data::GUIMain* gui_record(int gui) { return gui >= 0 && gui < gui_count() ? &data::guis[gui] : nullptr; }

int runtime_gui_count() { return gui_count(); }

// Returns a copy, so changing it leaves the GUI alone. A number that does not exist gives
// FrameGui's default values.
FrameGui runtime_gui(int gui) {
  FrameGui f;
  const data::GUIMain* g = gui_record(gui);
  if (!g) return f;
  f.on = g->on;
  f.popup_style = g->popup_style;
  f.popup_y = g->popup_y;
  f.x = g->x, f.y = g->y, f.width = g->width, f.height = g->height;
  f.control_count = control_count(*g);
  return f;
}

FrameControl runtime_control(int gui, int control) {
  FrameControl f;
  const data::GUIMain* g = gui_record(gui);
  const data::GUIObject* c = g ? g->control(control) : nullptr;
  if (!c) return f;
  f.type = g->get_control_type(control);
  f.activated = c->activated;
  f.x = c->x, f.y = c->y;
  return f;
}

bool gui_mouse_over(int gui) {
  const data::GUIMain* g = gui_record(gui);
  // A GUI that is off or has flag 1 set lets the mouse through. gui_at_point applies the same
  // tests, and the two should stay alike.
  if (!g || g->on < 1 || (g->flags & 1)) return false;
  return mouse_x >= g->x && mouse_x <= g->x + g->width && mouse_y >= g->y && mouse_y <= g->y + g->height;
}

void set_gui_on(int gui, int on) {
  // Changes the field alone: the redraw flag, the pause level and the cursor are left to the
  // caller, unlike in close_popup_gui.
  if (data::GUIMain* g = gui_record(gui)) g->on = on;
}

void set_control_activated(int gui, int control, int activated) {
  const data::GUIMain* g = gui_record(gui);
  if (data::GUIObject* c = g ? g->control(control) : nullptr) c->activated = activated;
}

bool control_disabled(const data::GUIObject& control) { return (control.flags & 4) != 0 || g_all_guis_disabled != 0; }

int find_control_at(const data::GUIMain& gui, int x, int y, int leeway) {
  // The lowest number wins where controls overlap. Disabled controls are found too, so callers
  // that act on the result have to test for that.
  for (int n = 0; n < control_count(gui); n++)
    if (control_is_over(gui, n, x, y, leeway)) return n;
  return -1;
}

namespace {

bool valid_control(const data::GUIMain& g, int n) { return g.control(n) != nullptr; }

// The mouse relative to a GUI anywhere a file or a script put it.
int relative_place(int mouse, int origin) {
  constexpr int64_t kFar = int64_t{1} << 30;
  // Subtracted in 64 bits because the origin may lie anywhere in the int range; after the clamp
  // the cast loses nothing.
  return static_cast<int>(std::clamp(int64_t{mouse} - origin, -kFar, kFar));
}

}  // namespace

void poll_gui_controls(data::GUIMain& g) {
  const int x = relative_place(mouse_x, g.x), y = relative_place(mouse_y, g.y);
  // A resting mouse triggers nothing, even if controls moved under it; gui_mouse_up changes
  // last_mouse_x to get a fresh look.
  if (x == g.last_mouse_x && y == g.last_mouse_y) return;
  // While a slider holds the mouse, it alone gets the moves, even outside its area, and no other
  // control sees the mouse arrive or leave.
  if (g.mouse_over_control == kMouseCaptured) {
    if (valid_control(g, g.mouse_down_control)) control_mouse_move(g, g.mouse_down_control, x, y);
  } else {
    const int c = find_control_at(g, x, y, 0);
    if (c != g.mouse_over_control) {
      if (valid_control(g, g.mouse_over_control)) control_mouse_leave(g, g.mouse_over_control);
      if (c >= 0 && control_disabled(*g.control(c))) {
        // Leaving a disabled control out keeps gui_mouse_down from pressing it. It is looked up
        // again on later moves, so once enabled it responds when the mouse next moves.
        g.mouse_over_control = -1;
      } else {
        g.mouse_over_control = c;
        if (c >= 0) {
          control_mouse_over(g, c);
          control_mouse_move(g, c, x, y);
        }
      }
      data::guis_changed = 1;
    } else if (c >= 0) {
      control_mouse_move(g, c, x, y);
    }
  }
  g.last_mouse_x = x;
  g.last_mouse_y = y;
}

void gui_mouse_down(int gui) {
  data::GUIMain* g = gui_record(gui);
  // The control comes from the last poll_gui_controls, so a poll has to come before the press.
  // With -1 or kMouseCaptured there, the test relies on control() giving null.
  if (!g || !valid_control(*g, g->mouse_over_control)) return;
  // Asked again here because the control may have been disabled since that poll.
  if (control_disabled(*g->control(g->mouse_over_control))) return;
  // Recorded before the next line can overwrite mouse_over_control, since gui_mouse_up restores it
  // from here.
  g->mouse_down_control = g->mouse_over_control;
  if (control_mouse_down(*g, g->mouse_down_control)) g->mouse_over_control = kMouseCaptured;
  // Sent after the press, so a slider, pressed by now, jumps to the mouse at once without waiting
  // for a move.
  control_mouse_move(*g, g->mouse_down_control, mouse_x - g->x, mouse_y - g->y);
  data::guis_changed = 1;
}

void gui_mouse_up(int gui) {
  data::GUIMain* g = gui_record(gui);
  if (!g) return;
  if (g->mouse_over_control == kMouseCaptured) {
    g->mouse_over_control = g->mouse_down_control;
    // Makes the stored position differ from the mouse's, so the next poll looks for the control
    // under it even if the mouse has not moved.
    g->last_mouse_x = -1;
  }
  if (g->mouse_down_control >= 0) {
    if (valid_control(*g, g->mouse_down_control)) control_mouse_up(*g, g->mouse_down_control);
    g->mouse_down_control = -1;
    data::guis_changed = 1;
  }
}

void text_box_key(int gui, int control, int key) {
  const data::GUIMain* g = gui_record(gui);
  if (auto* box = g ? control_as<data::GUITextBox>(*g, control, data::kGuiTextBox) : nullptr)
    text_box_key_press(*box, key);
}

// ---------------------------------------------------------------- control reactions

void control_mouse_move(const data::GUIMain& g, int n, int x, int y) {
  if (auto* list = control_as<data::GUIListBox>(g, n, data::kGuiListBox)) {
    // control_mouse_down gets no coordinates and works out the clicked row from these, so a press
    // uses the position of the last move sent to the list.
    list->mouse_rel_x = x - list->x;
    list->mouse_rel_y = y - list->y;
  } else if (auto* s = control_as<data::GUISlider>(g, n, data::kGuiSlider)) {
    if (!s->is_pressed) return;
    s->value = slider_value_at(*s, x, y);
    data::guis_changed = 1;
    // Set on each move while pressed, whether or not the value changed.
    s->activated = 1;
  }
}

void control_mouse_over(const data::GUIMain& g, int n) {
  if (auto* b = control_as<data::GUIButton>(g, n, data::kGuiButton)) {
    // A button still held gets its pushed picture back when the mouse returns to it. Either
    // picture may be 0, which draw_button replaces with the normal one.
    b->current_picture = b->is_pushed ? b->pushed_picture : b->mouse_over_picture;
    b->is_over = 1;
  } else if (auto* inv = control_as<data::GUIInv>(g, n, data::kGuiInventory)) {
    inv->is_over = 1;
  }
}

void control_mouse_leave(const data::GUIMain& g, int n) {
  if (auto* b = control_as<data::GUIButton>(g, n, data::kGuiButton)) {
    b->current_picture = b->picture;
    // is_pushed stays set, so coming back before the release can still complete the click.
    b->is_over = 0;
  } else if (auto* inv = control_as<data::GUIInv>(g, n, data::kGuiInventory)) {
    inv->is_over = 0;
  }
}

// Returns true when the control is to hold the mouse until the release, which only a slider asks
// for. A button is not held, so leaving it clears is_over and a release outside is no click.
bool control_mouse_down(const data::GUIMain& g, int n) {
  if (auto* b = control_as<data::GUIButton>(g, n, data::kGuiButton)) {
    if (b->pushed_picture > 0) b->current_picture = b->pushed_picture;
    b->is_pushed = 1;
    return false;
  }
  if (auto* s = control_as<data::GUISlider>(g, n, data::kGuiSlider)) {
    s->is_pressed = 1;
    return true;
  }
  if (auto* list = control_as<data::GUIListBox>(g, n, data::kGuiListBox)) {
    // The right-hand 6 * mx() pixels scroll instead of selecting, unless box flag 1 is set. With a
    // width of 100 and a multiplier of 1, x below 94 picks a row.
    if (list->mouse_rel_x < list->width - 6 * mx() || (list->box_flags & 1)) {
      // The row height comes from draw_list_box; testing it avoids a division by zero.
      if (list->row_height > 0 && list->mouse_rel_y >= 0) {
        // With y = 25, rows 10 high and item 3 at the top, this is 2 + 3 = 5.
        const int row = list->mouse_rel_y / list->row_height + list->top_item;
        if (row >= 0 && row < list->item_count) {
          list->selected = row;
          // Clicking the item already selected counts as an activation too; scrolling does not.
          list->activated = 1;
        }
      }
    } else if (list->mouse_rel_y < list->height / 2) {
      if (list->top_item > 0) list->top_item--;
    } else if (list->top_item + list->rows_shown < list->item_count) {
      list->top_item++;
    }
  }
  return false;
}

void control_mouse_up(const data::GUIMain& g, int n) {
  if (auto* b = control_as<data::GUIButton>(g, n, data::kGuiButton)) {
    if (b->is_over) {
      b->current_picture = b->mouse_over_picture;
      // The button may have been disabled while it was held down, in which case the release does
      // not count.
      if (!control_disabled(*b)) b->activated++;
    } else {
      b->current_picture = b->picture;
    }
    b->is_pushed = 0;
  } else if (auto* s = control_as<data::GUISlider>(g, n, data::kGuiSlider)) {
    s->is_pressed = 0;
  } else if (auto* inv = control_as<data::GUIInv>(g, n, data::kGuiInventory)) {
    if (inv->is_over) inv->activated = 1;
  }
}

bool control_is_over(const data::GUIMain& g, int n, int x, int y, int leeway) {
  const data::GUIObject* c = g.control(n);
  if (!c) return false;
  // The leeway widens the right and bottom edges only. The sums are in 64 bits so a far position
  // plus a size cannot overflow.
  if (x >= c->x && y >= c->y && x < int64_t{c->x} + c->width + leeway && y < int64_t{c->y} + c->height + leeway)
    return true;
  // A slider can also be grabbed by the part of its handle outside its own area, as it was last
  // drawn.
  if (auto* s = control_as<data::GUISlider>(g, n, data::kGuiSlider))
    return x >= s->handle_left && x < s->handle_right && y >= s->handle_top && y < s->handle_bottom;
  return false;
}

void text_box_key_press(data::GUITextBox& box, int key) {
  data::guis_changed = 1;
  const size_t len = std::strlen(box.text);
  if (key == 8) {
    if (len > 0) box.text[len - 1] = 0;
    return;
  }
  // Enter activates the box and is not added to the text.
  if (key == 13) {
    box.activated++;
    return;
  }
  // The longest text is 199 characters plus the terminator; further keys are ignored, as are codes
  // outside 0..127.
  if (key < 0 || key >= 128 || len > 198) return;
  box.text[len] = static_cast<char>(key);
  box.text[len + 1] = 0;
  // The character is added first so the new text can be measured, and taken off again if it does
  // not leave room for the cursor.
  if (gfx::font_text_width(box.text, valid_font_or_normal(box.font)) > box.width - 5 * mx() - 6) box.text[len] = 0;
}

// ---------------------------------------------------------------- list boxes

int list_box_add_item(data::GUIListBox& box, const char* text) {
  if (box.item_count < 0 || box.item_count >= data::kMaxListBoxItems) return -1;
  box.items[box.item_count] = text ? text : "";
  data::guis_changed = 1;
  // The count before the increase is the new item's index; a full list gives -1 instead.
  return box.item_count++;
}

void list_box_clear(data::GUIListBox& box) {
  for (auto& s : box.items) s.clear();
  // selected becomes 0 rather than -1, so the first item added afterwards shows as selected.
  box.item_count = box.selected = box.top_item = 0;
  data::guis_changed = 1;
}

void list_box_remove_item(data::GUIListBox& box, int index) {
  if (index < 0 || index >= box.item_count || box.item_count > data::kMaxListBoxItems) return;
  for (int i = index; i + 1 < box.item_count; i++) box.items[i] = std::move(box.items[i + 1]);
  box.items[--box.item_count].clear();
  // The selection stays on its item when an earlier one goes. If the selected item itself goes,
  // the next one takes its place, or -1 if it was the last: of 4 items with 3 selected, removing 1
  // gives 2 and removing 3 gives -1.
  if (box.selected > index) box.selected--;
  if (box.selected >= box.item_count) box.selected = -1;
  data::guis_changed = 1;
}

// ---------------------------------------------------------------- activations

void process_gui_click(int gui, int control) {
  const data::GUIMain* g = gui_record(gui);
  const int type = g ? g->get_control_type(control) : -1;
  int action = 0, value = 0;
  if (type == data::kGuiButton) {
    const auto* b = static_cast<const data::GUIButton*>(g->control(control));
    action = b->left_click_action;
    value = b->left_click_data;
  } else if (type == data::kGuiSlider || type == data::kGuiTextBox || type == data::kGuiListBox) {
    // These types have no action of their own to choose and go to the script every time. Any type
    // not handled here ends the game.
    action = 2;
  } else {
    base::shutdown_with_message("unknown GUI object triggered process_interface");
  }
  // A button's action 1 changes the cursor mode, 2 calls the script, and any other value does
  // nothing.
  if (action == 1) {
    SetCursorMode(value);
  } else if (action == 2) {
    script::run_script_function_2ints(script::global_script_instance, "interface_click", gui, control);
  }
}

// ---------------------------------------------------------------- button animations

int animating_button_count() { return std::clamp(animating_gui_button_count, 0, kMaxAnimatingButtons); }

bool advance_button_animation(int i) {
  // True means the animation is over. The row is not removed here; that takes a call to
  // remove_button_animation.
  if (i < 0 || i >= animating_button_count()) return true;
  AnimatingGUIButton& a = animating_gui_buttons[i];
  // A wait of 2 lets two calls pass, and the third moves to the next frame.
  if (a.wait >= 1) {
    a.wait--;
    return false;
  }
  // Rows come from scripts and saved games: a view, loop or button that is
  // not there ends the animation.
  if (a.view < 0 || a.view >= static_cast<int>(data::views.size()) || a.button < 0 ||
      a.button >= data::kControlArraySize)
    return true;
  const data::View& v = data::views[static_cast<size_t>(a.view)];
  const int loops = std::clamp<int>(v.loop_count, 0, data::kMaxLoops);
  auto frames_in = [&](int loop) { return std::clamp<int>(v.frame_counts[loop], 0, data::kMaxFrames); };
  if (a.loop < 0 || a.loop >= loops) return true;
  a.frame++;
  if (a.frame >= frames_in(a.loop)) {
    if (!a.repeat) return true;
    // A repeat starts from the first loop of a chain: an earlier loop whose last frame has sprite
    // -1 runs on into this one, so the search steps back through such loops.
    a.frame = 0;
    while (a.loop > 0 && frames_in(a.loop - 1) > 0 && v.frames[a.loop - 1][frames_in(a.loop - 1) - 1].sprite == -1) a.loop--;
  }
  // Sprite -1 is not a picture but a jump to the start of the next loop. If there is no next loop,
  // the animation ends.
  while (a.frame < frames_in(a.loop) && v.frames[a.loop][a.frame].sprite == -1) {
    if (a.loop + 1 >= loops) return true;
    a.loop++;
    a.frame = 0;
  }
  // The jump may have landed in a loop without frames, which must not be read.
  if (a.frame >= frames_in(a.loop)) return true;
  const data::ViewFrame& f = v.frames[a.loop][a.frame];
  world::play_frame_sound(a.view, a.loop, a.frame);
  data::GUIButton& b = data::gui_buttons[a.button];
  b.picture = b.current_picture = f.sprite;
  // With these at 0, moving over the button or pressing it cannot replace the animation's frame.
  // They stay 0 after the animation ends.
  b.mouse_over_picture = b.pushed_picture = 0;
  data::guis_changed = 1;
  // A speed of 3 and a frame delay of 2 hold this frame for five calls, and the sixth moves on.
  a.wait = static_cast<int16_t>(a.speed + f.delay);
  return false;
}

void remove_button_animation(int i) {
  const int n = animating_button_count();
  if (i < 0 || i >= n) return;
  for (int k = i; k + 1 < n; k++) animating_gui_buttons[k] = animating_gui_buttons[k + 1];
  animating_gui_button_count = n - 1;
}

void stop_button_animations_for(int gui, int control) {
  // i stays put after a removal because the next row has moved into its place.
  for (int i = 0; i < animating_button_count();) {
    if (animating_gui_buttons[i].gui == gui && animating_gui_buttons[i].control == control)
      remove_button_animation(i);
    else
      i++;
  }
}

// ---------------------------------------------------------------- inventory windows

int inventory_slot_at_click() {
  const int columns = script::play_state.inv_columns;
  const int column = inventory_click_x / cell_width();
  // Negative places need their own test, since dividing -5 by 40 gives column 0. Without the
  // column test, a click right of the last column would count as an item in the next row.
  if (inventory_click_x < 0 || inventory_click_y < 0 || column >= columns) return -1;
  const int row = inventory_click_y / cell_height();
  // With 5 columns, column 2 of row 1 is slot 7; if the window starts at item 5, that is entry 12
  // of the list. The result is the item's number, not the slot's.
  const int64_t slot = static_cast<int64_t>(column) + static_cast<int64_t>(row) * columns;
  if (slot >= script::play_state.inv_items_per_window) return -1;
  const int64_t n = script::play_state.inv_top_item + slot;
  if (n < 0 || n >= inventory_list_count()) return -1;
  return script::play_state.inventory_list[n];
}

int gui_at_point(int x, int y) {
  const int n = std::min(gui_count(), script::kGuiDrawOrderSlots);
  const int px = x * mx(), py = y * my();
  // Goes through the order from its end, because the last GUI in it is the topmost. The order is
  // the one update_gui_zorder last made.
  for (int i = n - 1; i >= 0; i--) {
    const data::GUIMain* g = gui_record(script::play_state.gui_draw_order[i]);
    if (!g || g->on < 1 || (g->flags & 1)) continue;
    if (px >= g->x && px <= g->x + g->width && py >= g->y && py <= g->y + g->height)
      return script::play_state.gui_draw_order[i];
  }
  return -1;
}

int inventory_item_in_gui_at(int gui, int x, int y) {
  const data::GUIMain* g = gui_record(gui);
  if (!g) return -1;
  const int px = x * mx() - g->x, py = y * my() - g->y;
  // The lowest-numbered control of any type answers: a button over the
  // window hides the items under it.
  const int n = find_control_at(*g, px, py, 0);
  if (n < 0) return -1;
  const data::GUIObject* c = g->control(n);
  // Stored for whatever control was hit, before its type is tested, since inventory_slot_at_click
  // reads the place from here.
  inventory_click_x = px - c->x;
  inventory_click_y = py - c->y;
  return g->get_control_type(n) == data::kGuiInventory ? inventory_slot_at_click() : -1;
}

void reset_gui_runtime() {
  // Forgets the popup directly, without the unpausing and cursor changes of close_popup_gui;
  // pause_level keeps its value.
  g_popup_gui = -1;
  g_all_guis_disabled = 0;
  animating_gui_button_count = 0;
  inventory_click_x = inventory_click_y = 0;
}

}  // namespace ui
