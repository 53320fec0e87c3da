// The engine's own small window toolkit, on which the built-in dialogs are
// built. It is independent of the game's GUIs: plain grey windows drawn on
// gfx::draw_target (the display while a built-in dialog runs), the screen
// under each window saved and put back, and a modal event loop that keeps the
// frame timer's pace (sleeping between ticks), keeps the sound fed and
// advances the replay stamp once per pass.
//
// Coordinates given to the toolkit are dialog units of a 320 x 200 screen;
// the toolkit scales them to screen pixels. Windows nest (at most 5);
// controls (handles 1..19) belong to the window in front when they are
// created and are driven through send_control_message.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/fonts.h"

namespace ui {

constexpr int kMaxDialogWindows = 5;
constexpr int kDialogControlSlots = 20;  // handle 0 is never given out

// Control kinds (the low byte of the type word) and flags.
constexpr int kControlPushButton = 1;
constexpr int kControlListBox = 2;
constexpr int kControlLabel = 3;
constexpr int kControlTextBox = 4;
constexpr int kControlDefault = 0x100;  // pressed by Enter
constexpr int kControlCancel = 0x200;   // pressed by Escape

constexpr int kButtonTextSize = 50;    // 49 characters and the NUL
constexpr int kLabelTextSize = 150;    // 149 characters and the NUL
constexpr int kTextBoxTextSize = 52;   // the text box's buffer
constexpr int kTextBoxMaxTyped = 48;   // typing stops at this many characters
constexpr int kListBoxMaxItems = 20;
constexpr size_t kListItemLimit = 199;  // longest item text kept

// Messages. For the "get" messages lparam is a std::string* that receives
// the text; for the "set" and "add" messages it is a const char* (null is
// the empty text).
constexpr int kListAddItem = 1;
constexpr int kListClear = 2;
constexpr int kListGetSelected = 3;
constexpr int kListGetItemText = 4;  // wparam index; -1 for an index out of range
constexpr int kListSetItemText = 5;  // wparam index
constexpr int kListSetSelected = 6;  // wparam index
constexpr int kTextBoxGetText = 1;
constexpr int kTextBoxSetText = 2;
constexpr int kControlKey = 91;  // wparam the engine key code

// Event types of wait_dialog_event.
constexpr int kDialogEventNone = 0;
constexpr int kDialogEventActivated = 1;
constexpr int kDialogEventKey = 2;
constexpr int kDialogEventSelection = 3;

struct DialogEvent {
  int type = kDialogEventNone;
  int control = -1;
  int data = 0;  // the key code of a key event
};

// Line height of the toolkit in screen pixels (font 0's line height + 1).
extern int dialog_row_height;
// The font of buttons, lists and text boxes, and the font number of labels.
extern const gfx::Font* dialog_font;
extern int dialog_font_number;
extern int top_dialog_window;  // -1 none
extern int dialog_event_code;
extern int dialog_event_control;

// Dialog units to screen pixels: the resolution multipliers, and 5/4 across
// and 3/2 down for a 400-wide game.
void scale_dialog_coordinates(int& x, int& y, int& width, int& height);

int open_dialog_window(int x, int y, int width, int height);
void close_dialog_window(int window);
// The window's frame: filled in colour 7, outlined in 0 (screen pixels).
void draw_dialog_window_frame(int x1, int y1, int x2, int y2);

int create_control(int type_word, int x, int y, int width, int height, const char* text);
void delete_control(int handle);
// -1 for an empty handle (or a message the control does not take).
intptr_t send_control_message(int handle, int message, intptr_t wparam, intptr_t lparam);
// Conveniences over send_control_message.
std::string control_text(int handle);               // text box: its text
std::string list_item_text(int handle, int index);  // empty for none

// Waits, a frame at a time, until an event of type 1, 2 or 3.
void wait_dialog_event(DialogEvent& event);
// The lowest handle of the top window's controls that carries `flag`
// (kControlDefault or kControlCancel), or is of kind kControlListBox or
// kControlTextBox when `flag` is that kind; -1 none.
int find_control_with_flag(int flag);
// The control under the mouse gets the press: its result, 0 when none.
int check_control_click();

// What a test may look at: a control's place and state.
struct ControlInfo {
  int x = 0, y = 0, width = 0, height = 0;
  int type_word = 0;
  int pressed = 0;
  int item_count = 0, top_item = 0, rows_shown = 0, selected = -1;  // list boxes
};
bool control_info(int handle, ControlInfo& out);
int open_dialog_window_count();
int control_count();

// Every window closed (the screen is not put back) and every control freed.
void reset_dialog_toolkit();

}  // namespace ui
