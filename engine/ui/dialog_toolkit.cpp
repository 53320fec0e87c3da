/*
 * Draws and runs modal windows holding push buttons, list boxes, labels and text boxes. Windows
 * and controls live in two fixed tables, and a control takes mouse and keyboard input while the
 * window that was in front at its creation is in front again. wait_dialog_event passes keys on
 * through route_key and clicks through check_control_click. A button answers by its return value,
 * a list box by setting dialog_event_code and dialog_event_control, and the loop folds both into
 * one DialogEvent. A window has to be open before its controls are created.
 */
#include "ui/dialog_toolkit.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/channels.h"
#include "audio/music.h"
#include "base/fatal.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "platform/frame_clock.h"
#include "ui/cursors.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_window.h"
#include "ui/waiting_loop.h"

namespace ui {

int dialog_row_height = 0;
// While this is null, font_width gives 0 and put_text draws nothing, so buttons, lists and text
// boxes appear without their text.
const gfx::Font* dialog_font = nullptr;
int dialog_font_number = 0;
int top_dialog_window = -1;
// Zero means no event. wait_dialog_event clears it at the start of a pass, so a nonzero value
// found later in the pass was set by a control in that same pass.
int dialog_event_code = 0;
int dialog_event_control = 0;

namespace {

constexpr int kFace = 7, kDark = 8, kLight = 15, kInk = 0;
constexpr int kKeyEnter = 13, kKeyBackspace = 8;
// Codes above 300 are two-part keys: wait_dialog_event reads a 0, then adds 300 to the next code,
// so Up arrives as 0 followed by 72.
constexpr int kKeyUp = 372, kKeyPageUp = 373, kKeyDown = 380, kKeyPageDown = 381;

int colour(int n) { return gfx::colour_number(n); }

int font_width(const char* text) { return dialog_font ? gfx::text_width(text, dialog_font) : 0; }

void put_text(int x, int y, const char* text) {
  if (dialog_font) gfx::draw_text(x, y, dialog_font, text);
}

// Null becomes the empty text. The limit counts characters without a NUL, so callers with a buffer
// size pass one less: a 60 character button text keeps 49.
std::string cut(const char* text, size_t limit) {
  std::string s = text ? text : "";
  if (s.size() > limit) s.resize(limit);
  return s;
}

// The pointer is hidden around every drawing and shown again only when it
// was shown before.
class PointerHidden {
 public:
  PointerHidden() : shown_(mouse_pointer_shown()) {
    if (shown_) input_mouse_update(kMouseHide);
  }
  ~PointerHidden() {
    if (shown_) input_mouse_update(kMouseShow);
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  bool shown_;
};

// Places are in screen pixels, because create_control scales them before construction. draw()
// leaves the mouse pointer alone; redraw() is the form that hides it first.
class Control {
 public:
  // The owner is whichever window is in front at this moment, so opening a second window before
  // creating the first one's controls would give them to the wrong window.
  Control(int x, int y, int w, int h, int type_word)
      : x(x), y(y), width(w), height(h), type_word(type_word), window(top_dialog_window) {}
  virtual ~Control() = default;
  virtual void draw() = 0;
  // A nonzero result is reported as kDialogEventActivated. Labels and text boxes keep this
  // default, so a click on them produces no event.
  virtual int pressed_on() { return 0; }
  virtual intptr_t process_message(int, intptr_t, intptr_t) { return -1; }

  int kind() const { return type_word & 0xff; }
  bool on_top() const { return window == top_dialog_window; }
  bool is_mouse_over() const {
    // The bounds are exclusive on both sides: with x = 10 and width = 20, mouse_x counts from 11
    // to 29.
    return on_top() && x < mouse_x && mouse_x < x + width && y < mouse_y && mouse_y < y + height;
  }
  void redraw() {
    PointerHidden hidden;
    draw();
  }
  // A control behind another window keeps its flag and is drawn once its own window is in front
  // again. The caller must hide the pointer, since this uses draw() directly.
  void redraw_if_needed() {
    if (!on_top() || !needs_redraw) return;
    needs_redraw = false;
    draw();
  }

  int x, y, width, height;
  int handle = 0;
  int pressed = 0;
  int type_word;
  int window;
  bool needs_redraw = false;
};

class PushButton : public Control {
 public:
  PushButton(int x, int y, int w, int h, int type_word, const char* text)
      : Control(x, y, w, h + 1, type_word), text(cut(text, kButtonTextSize - 1)) {}

  void draw() override {
    gfx::set_text_colour(kInk);
    rectfill(gfx::draw_target, x, y, x + width, y + height, colour(kFace));
    // Light and dark edges change places while the button is pressed, which makes it look sunken.
    // The two lines below cover the top and left sides of this rectangle.
    rect(gfx::draw_target, x, y, x + width, y + height, colour(pressed ? kLight : kDark));
    const int edge = colour(pressed ? kDark : kLight);
    line(gfx::draw_target, x, y, x + width - 1, y, edge);
    line(gfx::draw_target, x, y, x, y + height - 1, edge);
    put_text(x + width / 2 - font_width(text.c_str()) / 2, y + 2, text.c_str());
    // The outer ring marks the button that Enter presses. On other buttons it is drawn in the
    // window's own grey and so disappears.
    rect(gfx::draw_target, x - 1, y - 1, x + width + 1, y + height + 1,
         colour((type_word & kControlDefault) ? kInk : kFace));
  }

  // Held until the button is released: 1 when released over the button.
  // The press was over the button (that is why it got it), so a click
  // released before this first looks, within one pass, acts too.
  int pressed_on() override {
    if (pressed != 1) {
      pressed = 1;
      redraw();
    }
    while (input_mouse_button_state(0)) {
      begin_waiting_pass(WaitingLoop::kDialogButtonHeld);
      // The pressed look follows the pointer while the button is held: dragging off lifts it and
      // dragging back sinks it again. Redrawing on a change alone avoids flicker.
      const int now = is_mouse_over() ? 1 : 0;
      if (now != pressed) {
        pressed = now;
        redraw();
      }
      end_waiting_pass();
    }
    // The result is taken before pressed is cleared for the final drawing; in the other order a
    // good click would return 0.
    const int result = pressed;
    pressed = 0;
    redraw();
    return result;
  }

  std::string text;
};

class ListBox : public Control {
 public:
  ListBox(int x, int y, int w, int h, int type_word) : Control(x, y, w, h, type_word) {
    // A row height of 0 is raised to 1 because it is a divisor here. The height is then trimmed to
    // whole rows plus 4 pixels: 57 with rows of 10 leaves 53 % 10 = 3 over, giving 54 pixels and 5
    // rows.
    const int rh = std::max(dialog_row_height, 1);
    if (height > 4) height -= (height - 4) % rh;
    rows_shown = std::max(0, (height - 4) / rh);
  }

  int count() const { return static_cast<int>(items.size()); }

  void draw() override {
    BITMAP* b = gfx::draw_target;
    const int rh = dialog_row_height;
    rectfill(b, x, y, x + width, y + height, colour(kFace));
    rect(b, x, y, x + width, y + height, colour(kInk));
    // The right-hand 8 pixels hold the scroll arrows. pressed_on uses the same figure to tell an
    // arrow from a row, so the two must change together.
    const int w = width - 8;
    line(b, x + w, y, x + w, y + height, colour(kInk));
    line(b, x + w, y + height / 2, x + width, y + height / 2, colour(kInk));
    const int c = x + w + 4;
    // An arrow that cannot scroll further is drawn in the background colour, which hides it.
    const int up = colour(top_item <= 0 ? kFace : kInk);
    line(b, c, y + 2, c, y + 10, up);
    line(b, c - 1, y + 3, c + 1, y + 3, up);
    line(b, c - 2, y + 4, c + 2, y + 4, up);
    const int down = colour(top_item + rows_shown >= count() ? kFace : kInk);
    line(b, c, y + height - 10, c, y + height - 3, down);
    line(b, c - 1, y + height - 4, c + 1, y + height - 4, down);
    line(b, c - 2, y + height - 5, c + 2, y + height - 5, down);
    for (int i = 0; i < rows_shown && top_item + i < count(); i++) {
      const int item = top_item + i;
      if (item < 0) continue;  // a top above the first item leaves its rows empty
      const int ry = y + 2 + i * rh;
      if (item == selected) {
        rectfill(b, x, ry, x + w, ry + rh - 1, colour(kInk));
        gfx::set_text_colour(kFace);
      } else {
        gfx::set_text_colour(kInk);
      }
      put_text(x + 2, ry, items[static_cast<size_t>(item)].c_str());
    }
  }

  int pressed_on() override {
    const int rh = std::max(dialog_row_height, 1);
    // Arrow clicks move top_item and leave the selection alone. With 8 items and 5 rows, scrolling
    // down stops at top_item 3, where the last item is in view. A click exactly on the dividing
    // line moves nothing.
    if (mouse_x > x + width - 8) {
      if (mouse_y - y < height / 2) {
        if (top_item > 0) top_item--;
      } else if (height / 2 < mouse_y - y) {
        if (top_item + rows_shown < count()) top_item++;
      }
    } else {
      // The click's pixel row becomes an item index: with y = 100, rows of 10 and top_item 3,
      // mouse_y 125 gives 23 / 10 + 3 = 5. Below the last item the last one is chosen, and an
      // empty list gives -1.
      selected = std::min((mouse_y - y - 2) / rh + top_item, count() - 1);
    }
    redraw();
    // The list reports through the event code and returns 0, so the click counts as a selection
    // and not as an activation. check_control_click has already stored the handle.
    dialog_event_code = kDialogEventSelection;
    return 0;
  }

  intptr_t process_message(int message, intptr_t wparam, intptr_t lparam) override {
    switch (message) {
      case kListAddItem:
        if (count() >= kListBoxMaxItems) base::shutdown_with_message("!DLGKUSER16: Too many items added to listbox");
        items.push_back(cut(reinterpret_cast<const char*>(lparam), kListItemLimit));
        // Adding marks the list instead of drawing it, so filling it with many items costs one
        // drawing when wait_dialog_event starts.
        needs_redraw = true;
        return 0;
      case kListClear:
        items.clear();
        return 0;
      case kListGetSelected: return selected;
      case kListGetItemText: {
        auto* out = reinterpret_cast<std::string*>(lparam);
        if (wparam < 0 || wparam >= count()) {
          if (out) out->clear();
          return -1;
        }
        if (out) *out = items[static_cast<size_t>(wparam)];
        return 0;
      }
      case kListSetItemText:
        if (wparam >= 0 && wparam < count())
          items[static_cast<size_t>(wparam)] = cut(reinterpret_cast<const char*>(lparam), kListItemLimit);
        return 0;
      // The clamp does not look at count(), so an index may be set before its item is added. Until
      // then draw() highlights nothing, and key() pulls the index into range.
      case kListSetSelected: selected = static_cast<int>(std::clamp<intptr_t>(wparam, -1, kListBoxMaxItems)); return 0;
      case kControlKey: key(static_cast<int>(wparam)); return 0;
      default: return -1;
    }
  }

  void key(int code) {
    const int n = count();
    if (code == kKeyDown) {
      if (selected < n - 1) selected++;
    } else if (code == kKeyUp) {
      if (selected > 0) selected--;
    } else if (code == kKeyPageUp) {
      // Paging moves one row less than a full page, so a row stays in view for context: with 5
      // rows shown, Page Down goes from item 2 to item 6.
      selected = selected + 1 - rows_shown;
    } else if (code == kKeyPageDown) {
      selected = selected + rows_shown - 1;
    }
    // The selection is brought into range first and the scroll position then follows it. Selecting
    // item 6 with 5 rows and top_item 0 sets top_item to 6 - 5 + 1 = 2, which shows items 2 to 6.
    if (selected < 0 && n > 0) selected = 0;
    if (selected >= n) selected = n - 1;
    if (selected >= 0 && selected < top_item) top_item = selected;
    if (selected >= top_item + rows_shown) top_item = selected - rows_shown + 1;
    redraw();
    dialog_event_code = kDialogEventSelection;
    // Keys arrive as messages without passing through check_control_click, so the handle has to be
    // stored here.
    dialog_event_control = handle;
  }

  std::vector<std::string> items;
  int top_item = 0;
  int rows_shown = 0;
  int selected = -1;
};

class Label : public Control {
 public:
  // The requested height is ignored: a label is recorded as one row high, although draw() may wrap
  // its text over several rows.
  Label(int x, int y, int w, int, int type_word, const char* text)
      : Control(x, y, w, dialog_row_height, type_word), text(cut(text, kLabelTextSize - 1)) {}

  void draw() override {
    gfx::set_text_colour(kInk);
    // The text is wrapped afresh at each drawing, because text_lines is shared and may hold other
    // text by then.
    const int lines = split_text_into_lines(width, dialog_font_number, text.c_str());
    for (int i = 0; i < lines; i++) draw_text_outlined(x, y + i * dialog_row_height, dialog_font_number, text_lines[i]);
  }

  std::string text;
};

class TextBox : public Control {
 public:
  TextBox(int x, int y, int w, int, int type_word, const char* text)
      : Control(x, y, w, dialog_row_height + 1, type_word), text(cut(text, kTextBoxTextSize - 1)) {}

  void draw() override {
    rectfill(gfx::draw_target, x, y, x + width, y + height, colour(kFace));
    rect(gfx::draw_target, x, y, x + width, y + height, colour(kInk));
    gfx::set_text_colour(kInk);
    put_text(x + 2, y + 1, text.c_str());
    put_text(x + 2 + font_width(text.c_str()), y + 1, "_");
  }

  intptr_t process_message(int message, intptr_t wparam, intptr_t lparam) override {
    switch (message) {
      case kTextBoxGetText:
        if (auto* out = reinterpret_cast<std::string*>(lparam)) *out = text;
        return 0;
      case kTextBoxSetText:
        text = cut(reinterpret_cast<const char*>(lparam), kTextBoxTextSize - 1);
        needs_redraw = true;
        return 0;
      case kControlKey: key(static_cast<int>(wparam)); return 0;
      default: return -1;
    }
  }

  // Typing stops at 48 characters, or earlier when the text comes within 5 pixels of the box's
  // width. kTextBoxSetText may store up to 51, and such a text takes no typing until Backspace
  // brings it below 48.
  void key(int code) {
    if (code == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (code >= 32 && code < 128 && text.size() < static_cast<size_t>(kTextBoxMaxTyped) &&
               font_width(text.c_str()) < width - 5) {
      text.push_back(static_cast<char>(code));
    } else {
      return;
    }
    redraw();
  }

  std::string text;
};

struct Window {
  gfx::BitmapPtr saved;
  // The corner of the saved picture, 2 pixels up and left of the window's own corner.
  int x = 0, y = 0;
  // Links the open windows into a stack: closing one puts this index back into top_dialog_window.
  int previous_top = -1;
  bool used = false;
};

Window g_windows[kMaxDialogWindows];
std::unique_ptr<Control> g_controls[kDialogControlSlots];

Control* control_at(int handle) {
  if (handle <= 0 || handle >= kDialogControlSlots) return nullptr;
  return g_controls[handle].get();
}

// Sends a key to the first list box (arrow and page keys) or else to the
// first text box of the top window.
void route_key(int key) {
  int target = -1;
  // The test takes the whole range 372 to 381, not just the four named keys. Without a list box
  // such a key goes on to the text box, which refuses codes from 128 up.
  if (key >= kKeyUp && key <= kKeyPageDown) target = find_control_with_flag(kControlListBox);
  if (target < 0) target = find_control_with_flag(kControlTextBox);
  if (target >= 0) send_control_message(target, kControlKey, key, 0);
}

}  // namespace

void scale_dialog_coordinates(int& x, int& y, int& width, int& height) {
  const int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  x *= mx;
  width *= mx;
  y *= my;
  height *= my;
  // This maps 320 x 200 onto 400 x 300. Multiplying before dividing limits the rounding loss: a
  // width of 33 becomes 165 / 4 = 41.
  if (game_width_units() == 400) {
    x = x * 5 / 4;
    width = width * 5 / 4;
    y = y * 3 / 2;
    height = height * 3 / 2;
  }
}

void draw_dialog_window_frame(int x1, int y1, int x2, int y2) {
  rectfill(gfx::draw_target, x1, y1, x2, y2, colour(kFace));
  rect(gfx::draw_target, x1, y1, x2, y2, colour(kInk));
}

int open_dialog_window(int x, int y, int width, int height) {
  scale_dialog_coordinates(x, y, width, height);
  int entry = -1;
  for (int i = 0; i < kMaxDialogWindows && entry < 0; i++)
    if (!g_windows[i].used) entry = i;
  // The code after this indexes the table with entry, so it relies on the shutdown call not
  // returning.
  if (entry < 0) base::shutdown_with_message("Too many windows created.");
  Window& w = g_windows[entry];
  dialog_windows_open++;
  {
    PointerHidden hidden;
    // The screen must be saved before the frame is drawn over it. The saved area reaches 2 pixels
    // out and the frame 1, so putting it back covers the frame completely.
    w.saved.reset(gfx::grab_region(x - 2, y - 2, x + width + 2, y + height + 2));
    w.x = x - 2;
    w.y = y - 2;
    draw_dialog_window_frame(x - 1, y - 1, x + width + 1, y + height + 1);
  }
  w.used = true;
  w.previous_top = top_dialog_window;
  top_dialog_window = entry;
  return entry;
}

// Windows must be closed in the reverse order of opening, since both the saved picture and
// previous_top describe the moment this one was opened. Its controls are not freed here; one left
// behind would belong to the next window that takes the same slot. An unused or out-of-range index
// is ignored.
void close_dialog_window(int window) {
  if (window < 0 || window >= kMaxDialogWindows || !g_windows[window].used) return;
  Window& w = g_windows[window];
  {
    PointerHidden hidden;
    dialog_windows_open = std::max(0, dialog_windows_open - 1);
    top_dialog_window = w.previous_top;
    if (w.saved) gfx::draw_bitmap_at(w.x, w.y, w.saved.get(), false);
    w.saved.reset();
  }
  w = Window();
}

int create_control(int type_word, int x, int y, int width, int height, const char* text) {
  scale_dialog_coordinates(x, y, width, height);
  int handle = -1;
  // The lowest free slot is taken, so a deleted control's handle may be given out again and old
  // handles must not be kept.
  for (int i = 1; i < kDialogControlSlots && handle < 0; i++)
    if (!g_controls[i]) handle = i;
  if (handle < 0) base::shutdown_with_message("Too many controls created");
  std::unique_ptr<Control> c;
  switch (type_word & 0xff) {
    case kControlPushButton: c = std::make_unique<PushButton>(x, y, width, height, type_word, text); break;
    case kControlListBox: c = std::make_unique<ListBox>(x, y, width, height, type_word); break;
    case kControlLabel: c = std::make_unique<Label>(x, y, width, height, type_word, text); break;
    case kControlTextBox: c = std::make_unique<TextBox>(x, y, width, height, type_word, text); break;
    default: base::shutdown_with_message("Unknown control type requested");
  }
  gfx::set_text_background_mode(0);
  c->handle = handle;
  g_controls[handle] = std::move(c);
  // The control is drawn at once, so its window's frame must already be on the screen.
  g_controls[handle]->redraw();
  return handle;
}

void delete_control(int handle) {
  if (handle > 0 && handle < kDialogControlSlots) g_controls[handle].reset();
}

intptr_t send_control_message(int handle, int message, intptr_t wparam, intptr_t lparam) {
  Control* c = control_at(handle);
  return c ? c->process_message(message, wparam, lparam) : -1;
}

// The handle must be a text box: message 1 means kListAddItem to a list box, which would read the
// string's address as characters.
std::string control_text(int handle) {
  std::string out;
  send_control_message(handle, kTextBoxGetText, 0, reinterpret_cast<intptr_t>(&out));
  return out;
}

std::string list_item_text(int handle, int index) {
  std::string out;
  send_control_message(handle, kListGetItemText, index, reinterpret_cast<intptr_t>(&out));
  return out;
}

int find_control_with_flag(int flag) {
  for (int i = 1; i < kDialogControlSlots; i++) {
    Control* c = g_controls[i].get();
    if (!c || !c->on_top()) continue;
    // Kinds are numbers, not bits, so they are compared whole. A label is 3, and 3 & 2 is nonzero,
    // so a bit test would take it for a list box.
    const bool is_kind = flag == kControlListBox || flag == kControlTextBox;
    if (is_kind ? c->kind() == flag : (c->type_word & flag) != 0) return i;
  }
  return -1;
}

int check_control_click() {
  dialog_event_code = 0;
  for (int i = 1; i < kDialogControlSlots; i++) {
    Control* c = g_controls[i].get();
    if (!c || !c->is_mouse_over()) continue;
    // The handle is stored before the press, because a list box reports its selection without
    // naming itself. Where controls overlap, the lowest handle gets the click.
    dialog_event_control = i;
    return c->pressed_on();
  }
  return 0;
}

void wait_dialog_event(DialogEvent& event) {
  count_modal_replay_frame();
  gfx::set_text_background_mode(0);
  {
    PointerHidden hidden;
    // Changes made by messages since the last wait are drawn here, once, before the loop.
    for (auto& c : g_controls)
      if (c) c->redraw_if_needed();
  }
  while (true) {
    begin_waiting_pass(WaitingLoop::kDialog);
    event = DialogEvent();
    dialog_event_code = 0;
    if (input_kbhit()) {
      int key = input_getch();
      if (key == 0) key = 300 + input_getch();
      if (key == kKeyEnter || key == kKeyEscape) {
        // With no default or cancel control in the front window this gives -1, and the key is then
        // reported as a plain key event.
        event.control = find_control_with_flag(key == kKeyEnter ? kControlDefault : kControlCancel);
        if (event.control >= 0) event.type = kDialogEventActivated;
      } else if (key > 31 || key == kKeyBackspace) {
        route_key(key);
      }
      // A key that a text box has taken is still reported to the caller as a key event.
      if (event.type != kDialogEventActivated) {
        event.type = kDialogEventKey;
        event.data = key;
      }
    }
    if (input_mouse_click() != -1 && check_control_click() != 0) {
      event.type = kDialogEventActivated;
      event.control = dialog_event_control;
    }
    // This comes last so that a list box's selection replaces the key event set above. An arrow
    // key then arrives as a selection, with its key code still in data.
    if (dialog_event_code != 0) {
      event.type = dialog_event_code;
      event.control = dialog_event_control;
    }
    if (event.type > 0) return;
    end_waiting_pass();
  }
}

bool control_info(int handle, ControlInfo& out) {
  Control* c = control_at(handle);
  if (!c) return false;
  out = ControlInfo();
  out.x = c->x, out.y = c->y, out.width = c->width, out.height = c->height;
  out.type_word = c->type_word;
  out.pressed = c->pressed;
  // For other kinds the list fields keep their defaults, with selected at -1.
  if (auto* list = dynamic_cast<ListBox*>(c)) {
    out.item_count = list->count();
    out.top_item = list->top_item;
    out.rows_shown = list->rows_shown;
    out.selected = list->selected;
  }
  return true;
}

int open_dialog_window_count() {
  int n = 0;
  for (const Window& w : g_windows) n += w.used ? 1 : 0;
  return n;
}

int control_count() {
  int n = 0;
  for (const auto& c : g_controls) n += c ? 1 : 0;
  return n;
}

void reset_dialog_toolkit() {
  // The saved pictures are dropped without being drawn, so this works whatever the screen holds
  // now.
  for (Window& w : g_windows) w = Window();
  for (auto& c : g_controls) c.reset();
  top_dialog_window = -1;
  dialog_windows_open = 0;
  dialog_event_code = 0;
  dialog_event_control = 0;
}

}  // namespace ui
