// The dialog toolkit: scaling, windows and the screen under them, each
// control's drawing against the painter, the messages, the keys of list and
// text boxes as tables, and the modal loop's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "testkit/fatal_capture.h"

namespace dialogtest {
namespace {

using ui::DialogEvent;

// The fixture's SetUp runs once per test and not once per table row, so a test that loops over
// cases has to reset the toolkit, and where ticks matter the clock, itself.
class DialogToolkit : public DialogFixture {};

// Dialog units are laid out for 320 x 200 and stretched to the screen in each direction on its
// own. For the 400 x 300 game x is 60 * 400 / 320 = 75 and y is 40 * 300 / 200 = 60; at multiplier
// 2 both double to 150 and 120.
TEST_F(DialogToolkit, ScalesDialogUnits) {
  struct Case {
    int width, height, base_w, base_h;
    int x, y, w, h;
  } cases[] = {
      {320, 200, 320, 200, 60, 40, 200, 120},   // multipliers 1
      {640, 400, 320, 200, 120, 80, 400, 240},  // multipliers 2
      {400, 300, 400, 300, 75, 60, 250, 180},   // a 400-wide game
      {800, 600, 400, 300, 150, 120, 500, 360},
  };
  for (const Case& k : cases) {
    gfx::set_screen_globals(k.width, k.height, k.base_w, k.base_h);
    // The scaling overwrites its arguments, so every case has to start again from the unscaled
    // numbers.
    int x = 60, y = 40, w = 200, h = 120;
    ui::scale_dialog_coordinates(x, y, w, h);
    EXPECT_EQ(x, k.x) << k.width;
    EXPECT_EQ(y, k.y) << k.width;
    EXPECT_EQ(w, k.w) << k.width;
    EXPECT_EQ(h, k.h) << k.width;
  }
}

// Windows close in the reverse order of their opening here, and each close has to bring back
// exactly the pixels that were on the display before that window opened, including the part of the
// first window that the second one covered.
TEST_F(DialogToolkit, WindowsNestAndPutTheScreenBack) {
  BitmapPtr before = snapshot();
  const int first = ui::open_dialog_window(10, 10, 100, 50);
  // This snapshot serves for its size; its pixels are replaced by the screen from before the
  // window, so that the frame compared below comes from the painter and not from the toolkit.
  BitmapPtr want = snapshot();
  blit(before.get(), want.get(), 0, 0, 0, 0, 320, 200);
  paint_window(want.get(), 10, 10, 100, 50);
  EXPECT_TRUE(same(display.get(), want.get()));
  // Holds the display with just the first window on it, which is what closing the second must
  // restore.
  BitmapPtr under_second = snapshot();
  const int second = ui::open_dialog_window(50, 30, 100, 50);
  EXPECT_EQ(ui::top_dialog_window, second);
  EXPECT_EQ(ui::dialog_windows_open, 2);
  ui::close_dialog_window(second);
  EXPECT_EQ(ui::top_dialog_window, first);
  EXPECT_TRUE(same(display.get(), under_second.get()));
  ui::close_dialog_window(first);
  // With no window left the top handle is -1, not the handle of the last one closed.
  EXPECT_EQ(ui::top_dialog_window, -1);
  EXPECT_EQ(ui::dialog_windows_open, 0);
  EXPECT_TRUE(same(display.get(), before.get()));
}

// Each table is filled exactly to its limit first, so that the fatal error is shown to come from
// the entry after the last one that fits and not earlier.
TEST_F(DialogToolkit, ExhaustedTablesAreFatal) {
  for (int i = 0; i < ui::kMaxDialogWindows; i++) ui::open_dialog_window(i, i, 20, 20);
  EXPECT_EQ(testkit::fatal_message_of([] { ui::open_dialog_window(0, 0, 10, 10); }), "Too many windows created.");
  ui::close_dialog_window(ui::top_dialog_window);
  EXPECT_GE(ui::open_dialog_window(0, 0, 10, 10), 0);  // after a close another fits

  // Handles start at 1 and rise by one, so the table holds one control less than
  // kDialogControlSlots, and 0 can stand for no control.
  for (int i = 1; i < ui::kDialogControlSlots; i++) EXPECT_EQ(ui::create_control(ui::kControlLabel, 0, 0, 10, 0, "x"), i);
  EXPECT_EQ(testkit::fatal_message_of([] { ui::create_control(ui::kControlLabel, 0, 0, 10, 0, "x"); }),
            "Too many controls created");
  ui::delete_control(7);
  EXPECT_EQ(ui::create_control(ui::kControlTextBox, 0, 0, 10, 0, nullptr), 7);  // the freed handle again
  // Frees a slot again before asking for the unknown type 9; otherwise the full table could be
  // what stops the call.
  ui::delete_control(7);
  EXPECT_EQ(testkit::fatal_message_of([] { ui::create_control(9, 0, 0, 10, 10, nullptr); }),
            "Unknown control type requested");

  ui::reset_dialog_toolkit();
  const int list = ui::create_control(ui::kControlListBox, 0, 0, 100, 60, nullptr);
  // An item that fits is answered with 0. The one after the last that fits is a fatal error, not a
  // -1 to the sender.
  for (int i = 0; i < ui::kListBoxMaxItems; i++)
    EXPECT_EQ(ui::send_control_message(list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>("item")), 0);
  EXPECT_EQ(testkit::fatal_message_of([&] {
              ui::send_control_message(list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>("one too many"));
            }),
            "!DLGKUSER16: Too many items added to listbox");
}

// Compares the toolkit's drawing with the painter's on the same background, first with the list at
// its top and then scrolled to its end. Sizes are read back from the controls, because the toolkit
// adjusts the heights it is given.
TEST_F(DialogToolkit, ControlsDrawAsPainted) {
  ui::open_dialog_window(10, 10, 300, 180);
  // Taken after the window opens and before any control exists, so every control in the expected
  // picture has to be painted below.
  BitmapPtr want = snapshot();
  const int plain = ui::create_control(ui::kControlPushButton, 20, 20, 60, 10, "Plain");
  ui::create_control(ui::kControlPushButton | ui::kControlDefault, 100, 20, 60, 10, "Default");
  ui::create_control(ui::kControlLabel, 20, 40, 120, 0, "A label");
  const int box = ui::create_control(ui::kControlTextBox, 20, 60, 120, 0, "typed");
  const int list = ui::create_control(ui::kControlListBox, 160, 40, 120, 50, nullptr);
  for (const char* item : {"one", "two", "three", "four", "five", "six", "seven", "eight"})
    ui::send_control_message(list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>(item));
  // Indices count from 0, so this selects "three", and the Down that follows moves the selection
  // to "four".
  ui::send_control_message(list, ui::kListSetSelected, 2, 0);
  ui::send_control_message(list, ui::kControlKey, 380, 0);  // Down: item 3, drawn at once

  ui::ControlInfo info;
  ASSERT_TRUE(ui::control_info(plain, info));
  EXPECT_EQ(info.height, 11);  // buttons are one pixel taller
  ASSERT_TRUE(ui::control_info(box, info));
  // The text box was created with height 0; its real height follows from the font's row height.
  EXPECT_EQ(info.height, rh() + 1);
  ASSERT_TRUE(ui::control_info(list, info));
  // With a row height of 7, for example, 46 % 7 = 4 is cut off, leaving 46 pixels: 4 for the
  // border and 6 whole rows.
  EXPECT_EQ(info.height, 50 - (46 % rh()));  // 4 + whole rows
  EXPECT_EQ(info.rows_shown, 46 / rh());
  EXPECT_EQ(info.selected, 3);

  // The button is painted 11 pixels high although it was created with 10. The last two arguments
  // are the pressed look and the default button's look.
  paint_button(want.get(), 20, 20, 60, 11, "Plain", false, false);
  paint_button(want.get(), 100, 20, 60, 11, "Default", false, true);
  paint_label(want.get(), 20, 40, "A label");
  paint_text_box(want.get(), 20, 60, 120, rh() + 1, "typed");
  // The info still describes the list here, since that was the last control asked about, so its
  // height and row count can be used directly.
  paint_list(want.get(), 160, 40, 120, info.height,
             {"one", "two", "three", "four", "five", "six", "seven", "eight"}, 0, info.rows_shown, 3);
  EXPECT_TRUE(same(display.get(), want.get()));

  // Scrolled to the end: the up arrow is dark and the down arrow gone.
  for (int i = 0; i < 5; i++) ui::send_control_message(list, ui::kControlKey, 380, 0);
  ASSERT_TRUE(ui::control_info(list, info));
  // Five more Downs from item 3 would reach 8, but the selection is held at 7, the last of eight
  // items.
  EXPECT_EQ(info.selected, 7);
  // The last item sits in the bottom row: with 6 rows shown the top item is 8 - 6 = 2, and rows 2
  // to 7 are visible.
  EXPECT_EQ(info.top_item, 8 - info.rows_shown);
  paint_list(want.get(), 160, 40, 120, info.height,
             {"one", "two", "three", "four", "five", "six", "seven", "eight"}, info.top_item, info.rows_shown, 7);
  EXPECT_TRUE(same(display.get(), want.get()));
}

// Each case puts a list into a known selection and scroll position, sends one key and checks both
// again. The list scrolls just far enough to show the new selection: Page Down from 2 with five
// rows goes to 2 + 4 = 6, and the top becomes 6 - 4 = 2.
TEST_F(DialogToolkit, ListBoxKeys) {
  struct Case {
    int items, height, selected, top, key;
    // A selection of -1 means that nothing is selected.
    int want_selected, want_top;
  } cases[] = {
      // 5 rows: height 4 + 5 rows.
      {3, 0, -1, 0, 381, 2, 0},   // Page Down with 3 items in 5 rows selects the last
      {3, 0, 0, 0, 372, 0, 0},    // Up from the first stays there
      {3, 0, -1, 0, 380, 0, 0},   // Down from no selection: the first
      {10, 0, 4, 0, 380, 5, 1},   // Down past the last row scrolls one
      {10, 0, 5, 1, 372, 4, 1},   // Up inside the rows does not scroll
      {10, 0, 1, 1, 372, 0, 0},   // Up above the top scrolls
      {10, 0, 2, 0, 381, 6, 2},   // Page Down: + rows - 1
      {10, 0, 9, 5, 381, 9, 5},   // ... held at the last
      {10, 0, 7, 5, 373, 3, 3},   // Page Up: + 1 - rows
      {10, 0, 2, 0, 373, 0, 0},   // ... held at the first
      {0, 0, -1, 0, 380, -1, 0},  // no items: nothing selected
      {10, 0, 9, 5, 380, 9, 5},   // Down at the end stays
  };
  for (const Case& k : cases) {
    ui::reset_dialog_toolkit();
    // The border's 4 pixels and five whole rows leave no remainder to cut, so exactly 5 rows show
    // at any font height.
    const int list = ui::create_control(ui::kControlListBox, 0, 0, 100, 4 + 5 * rh(), nullptr);
    for (int i = 0; i < k.items; i++)
      ui::send_control_message(list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>("x"));
    ui::send_control_message(list, ui::kListSetSelected, k.selected, 0);
    // The top row is placed by scrolling there with Down from the start.
    if (k.top > 0) {
      // Selects the item that will be in the bottom row. For a top of 5 that is item 9, which
      // needs rows 5 to 9 in view.
      ui::send_control_message(list, ui::kListSetSelected, k.top + 4, 0);
      // Key 0 leaves the selection where it is but scrolls it into view, which puts the wanted
      // item at the top.
      ui::send_control_message(list, ui::kControlKey, 0, 0);
      // Puts the case's own selection back; it lies within the rows now shown, so the top stays as
      // placed.
      ui::send_control_message(list, ui::kListSetSelected, k.selected, 0);
    }
    ui::ControlInfo info;
    ASSERT_TRUE(ui::control_info(list, info));
    ASSERT_EQ(info.rows_shown, 5);
    // Stops here if the preparation failed, so that a wrong starting position is not mistaken for
    // a wrong answer to the key.
    ASSERT_EQ(info.top_item, k.top) << "setting up case key " << k.key;
    // Cleared after the preparation, which sends a key of its own in some cases, so that the code
    // checked below comes from the key under test.
    ui::dialog_event_code = 0;
    ui::send_control_message(list, ui::kControlKey, k.key, 0);
    ASSERT_TRUE(ui::control_info(list, info));
    EXPECT_EQ(info.selected, k.want_selected) << k.items << " items, from " << k.selected << ", key " << k.key;
    EXPECT_EQ(info.top_item, k.want_top) << k.items << " items, from " << k.selected << ", key " << k.key;
    // The selection event is reported even when nothing moved, as with Up on the first item or any
    // key in an empty list.
    EXPECT_EQ(ui::dialog_event_code, ui::kDialogEventSelection);
  }
}

TEST_F(DialogToolkit, TextBoxKeys) {
  // Exactly as long as a typed text may get. The case that uses it shows that a full box takes a
  // character again after a Backspace.
  const std::string long48(48, 'a');
  struct Case {
    // The width limits typing too: the text already in the box is measured before a character is
    // added, not after. In a box of 120 the limit is 115, so 28 letters of 4 pixels (112) let one
    // more in, and the text ends at 116.
    int width;
    std::string start;
    std::vector<int> keys;
    std::string want;
  } cases[] = {
      {120, "", {'H', 'i', '!'}, "Hi!"},
      {120, "abc", {8}, "ab"},
      {120, "", {8, 8}, ""},                         // Backspace on nothing
      {120, "ab", {8, 'c'}, "ac"},
      {120, "", {200, 13, 27, 'x'}, "x"},            // keys from 128 up and control keys are not typed
      {120, std::string(28, 'w'), {'1', '2'}, std::string(28, 'w') + "1"},  // 112 < 115 takes one; 116 stops
      {300, std::string(47, 'a'), {'b', 'c'}, std::string(47, 'a') + "b"},  // 48 characters at most
      {300, long48, {8, 'z'}, std::string(47, 'a') + "z"},
  };
  for (const Case& k : cases) {
    ui::reset_dialog_toolkit();
    const int box = ui::create_control(ui::kControlTextBox, 0, 0, k.width, 0, k.start.c_str());
    for (int key : k.keys) ui::send_control_message(box, ui::kControlKey, key, 0);
    EXPECT_EQ(ui::control_text(box), k.want) << k.start;
  }
}

// Texts that are too long are cut, and indices or handles out of range are answered with -1 or
// ignored; unlike a full table, none of this is fatal.
TEST_F(DialogToolkit, MessagesAreBounded) {
  const std::string huge(400, 'q');
  const int box = ui::create_control(ui::kControlTextBox, 0, 0, 120, 0, huge.c_str());
  EXPECT_EQ(ui::control_text(box), std::string(ui::kTextBoxTextSize - 1, 'q'));
  ui::send_control_message(box, ui::kTextBoxSetText, 0, reinterpret_cast<intptr_t>(huge.c_str()));
  EXPECT_EQ(ui::control_text(box).size(), static_cast<size_t>(ui::kTextBoxTextSize - 1));
  // A null text is allowed here and empties the box.
  ui::send_control_message(box, ui::kTextBoxSetText, 0, 0);
  EXPECT_EQ(ui::control_text(box), "");

  const int list = ui::create_control(ui::kControlListBox, 0, 30, 100, 60, nullptr);
  ui::send_control_message(list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>(huge.c_str()));
  ui::send_control_message(list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>("second"));
  EXPECT_EQ(ui::list_item_text(list, 0).size(), ui::kListItemLimit);
  // Starts with some text so that the check below can tell an emptied string from one left alone
  // by the failed call.
  std::string out = "left over";
  // Index 2 is the first one past the end of the two items.
  EXPECT_EQ(ui::send_control_message(list, ui::kListGetItemText, 2, reinterpret_cast<intptr_t>(&out)), -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ui::send_control_message(list, ui::kListGetItemText, -1, reinterpret_cast<intptr_t>(&out)), -1);
  // Setting the text of an item that does not exist, before the list or after its end, changes
  // nothing; the valid call after these two still works.
  ui::send_control_message(list, ui::kListSetItemText, -1, reinterpret_cast<intptr_t>("bad"));
  ui::send_control_message(list, ui::kListSetItemText, 5, reinterpret_cast<intptr_t>("bad"));
  ui::send_control_message(list, ui::kListSetItemText, 1, reinterpret_cast<intptr_t>("changed"));
  EXPECT_EQ(ui::list_item_text(list, 1), "changed");
  // Clearing keeps the selection.
  ui::send_control_message(list, ui::kListSetSelected, 1, 0);
  ui::send_control_message(list, ui::kListClear, 0, 0);
  // The kept selection now points at an item that is gone, so code that clears a list has to set
  // the selection itself or check it before use.
  EXPECT_EQ(ui::send_control_message(list, ui::kListGetSelected, 0, 0), 1);
  EXPECT_EQ(ui::list_item_text(list, 0), "");

  const int button = ui::create_control(ui::kControlPushButton, 0, 100, 60, 10, "b");
  const int text = ui::create_control(ui::kControlLabel, 0, 120, 60, 0, "l");
  // A message that a control's type does not know is answered with -1, here a text request to a
  // button and a list message to a label.
  EXPECT_EQ(ui::send_control_message(button, ui::kTextBoxGetText, 0, reinterpret_cast<intptr_t>(&out)), -1);
  EXPECT_EQ(ui::send_control_message(text, ui::kListAddItem, 0, 0), -1);
  EXPECT_EQ(ui::send_control_message(15, ui::kListAddItem, 0, 0), -1);  // empty handle
  // Handles without a control give the same answer. Four controls exist in this test, with handles
  // 1 to 4, so 0, 15 and 99 all have nothing behind them.
  EXPECT_EQ(ui::send_control_message(0, ui::kListAddItem, 0, 0), -1);
  EXPECT_EQ(ui::send_control_message(99, ui::kListAddItem, 0, 0), -1);
}

// One dialog window with a default button, a cancel button, a list and a
// text box; `with_default` and `with_cancel` drop the buttons.
struct Panel {
  // A control that was not created stays at -1, the same value an event carries when it belongs to
  // no control.
  int ok = -1, cancel = -1, list = -1, box = -1, label = -1;
};
// The window stays open when this returns, so a test that builds several panels has to reset the
// toolkit between them. The tests below click at fixed points that rely on these positions.
Panel make_panel(bool with_default, bool with_cancel, bool with_box) {
  Panel p;
  ui::open_dialog_window(20, 20, 280, 160);
  if (with_default) p.ok = ui::create_control(ui::kControlPushButton | ui::kControlDefault, 200, 30, 60, 10, "OK");
  if (with_cancel) p.cancel = ui::create_control(ui::kControlPushButton | ui::kControlCancel, 200, 50, 60, 10, "No");
  p.list = ui::create_control(ui::kControlListBox, 30, 30, 120, 60, nullptr);
  for (const char* item : {"a", "b", "c"})
    ui::send_control_message(p.list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>(item));
  if (with_box) p.box = ui::create_control(ui::kControlTextBox, 30, 120, 120, 0, nullptr);
  p.label = ui::create_control(ui::kControlLabel, 30, 100, 120, 0, "label");
  return p;
}

// Types one key before the loop starts and checks the first event it returns. Enter and Escape
// press a button if the panel has one for them and are otherwise passed on as plain keys; arrows
// go to the list even when there is a text box.
TEST_F(DialogToolkit, KeyEvents) {
  struct Case {
    bool with_default, with_cancel, with_box;
    int key_index, ch;
    int type, data;  // expected event type and key data
    const char* control;
    // A character that goes into the text box is still reported as a key event, so the dialog sees
    // it as well.
    std::string typed;
  } cases[] = {
      {true, true, true, kIndexEnter, 13, ui::kDialogEventActivated, 0, "ok", ""},
      {false, true, true, kIndexEnter, 13, ui::kDialogEventKey, 13, "none", ""},  // no default button
      {true, true, true, kIndexEscape, 27, ui::kDialogEventActivated, 0, "cancel", ""},
      {true, false, true, kIndexEscape, 27, ui::kDialogEventKey, 27, "none", ""},
      {true, true, true, 0, 'k', ui::kDialogEventKey, 'k', "none", "k"},     // typed into the box
      {true, true, false, 0, 'k', ui::kDialogEventKey, 'k', "none", ""},
      {true, true, true, kIndexDown, 0, ui::kDialogEventSelection, 0, "list", ""},  // arrows go to the list
      {true, true, true, kIndexPad3, 0, ui::kDialogEventSelection, 0, "list", ""},
      {true, true, true, 0, 8, ui::kDialogEventKey, 8, "none", ""},
  };
  for (const Case& k : cases) {
    ui::reset_dialog_toolkit();
    Panel p = make_panel(k.with_default, k.with_cancel, k.with_box);
    keys.type(k.key_index, k.ch);
    DialogEvent event;
    ui::wait_dialog_event(event);
    const std::string what = std::to_string(k.key_index) + "/" + std::to_string(k.ch);
    EXPECT_EQ(event.type, k.type) << what;
    // The data is compared for key events alone; the table's 0 in the other rows is a filler and
    // not an expected value.
    if (k.type == ui::kDialogEventKey) {
      EXPECT_EQ(event.data, k.data) << what;
    }
    const std::string control = k.control;
    // "none" falls through to -1, the control number of an event that belongs to no control.
    const int want = control == "ok" ? p.ok : control == "cancel" ? p.cancel : control == "list" ? p.list : -1;
    EXPECT_EQ(event.control, want) << what;
    if (k.with_box) {
      EXPECT_EQ(ui::control_text(p.box), k.typed) << what;
    }
  }
}

// A button acts on the release and needs it inside, while a list acts on the press: its cases that
// release at y 0, above the list, still select a row.
TEST_F(DialogToolkit, MouseEvents) {
  // Presses at tick 2 at (x, y), moves to (rx, ry) and releases there at
  // tick `release` (2: a tap, pressed and released within one tick); an
  // Escape at tick 20 ends the cases that activate nothing.
  struct Case {
    const char* what;
    // The list starts at y 30 and its rows 2 pixels lower. At 7 pixels a row the second one covers
    // 39 to 45, so 32 + 7 + 3 = 42 hits it. The press at 80 is below all three items and selects
    // the last, item 2.
    int x, y, rx, ry;
    int type;
    // "cancel" marks the cases where the mouse activates nothing and the Escape at tick 20 presses
    // the cancel button instead.
    const char* control;
    int selected, top;
    int release = 5;
  } cases[] = {
      {"release inside the button", 230, 35, 230, 35, ui::kDialogEventActivated, "ok", -1, 0},
      {"release outside the button", 230, 35, 10, 10, ui::kDialogEventActivated, "cancel", -1, 0},
      {"a tap on the button", 230, 35, 230, 35, ui::kDialogEventActivated, "ok", -1, 0, 2},
      {"second row of the list", 60, 32 + 1 * 7 + 3, 60, 0, ui::kDialogEventSelection, "list", 1, 0},
      {"a tap on the list's second row", 60, 32 + 1 * 7 + 3, 60, 32 + 1 * 7 + 3, ui::kDialogEventSelection, "list", 1, 0, 2},
      {"below the last item", 60, 80, 60, 0, ui::kDialogEventSelection, "list", 2, 0},
      {"on the label", 40, 101, 40, 101, ui::kDialogEventActivated, "cancel", -1, 0},
  };
  for (const Case& k : cases) {
    ui::reset_dialog_toolkit();
    clock.at.clear();
    // The scripted actions are set for absolute ticks, so the clock has to go back to 0 and the
    // old actions have to go before the next case is set up.
    clock.ticks = 0;
    Panel p = make_panel(true, true, false);
    click_at(2, k.x, k.y, k.release, k.rx, k.ry);
    // Moves the mouse while the button is still held; a tap is already over at tick 3. The mouse
    // takes its x doubled and its y as it is.
    if (k.release > 3) at(3, [&] { mouse.move_to(2 * k.rx, k.ry); });
    at(20, [this] { escape(); });
    DialogEvent event;
    ui::wait_dialog_event(event);
    EXPECT_EQ(event.type, k.type) << k.what;
    const std::string control = k.control;
    const int want = control == "ok" ? p.ok : control == "cancel" ? p.cancel : p.list;
    EXPECT_EQ(event.control, want) << k.what;
    ui::ControlInfo info;
    ASSERT_TRUE(ui::control_info(p.list, info));
    EXPECT_EQ(info.selected, k.selected) << k.what;
    ASSERT_TRUE(ui::control_info(p.ok, info));
    // The button must not stay pressed after any of these cases, including the one where the mouse
    // was released elsewhere.
    EXPECT_EQ(info.pressed, 0) << k.what;
  }
}

// The press at tick 2 is dragged off the button at tick 4 and back at tick 6, and released at tick
// 9. Leaving the button does not give up the press; what counts is where the mouse is at the
// release.
TEST_F(DialogToolkit, MovingBackInsideBeforeTheReleaseActivates) {
  Panel p = make_panel(true, true, false);
  click_at(2, 230, 35, 9, 231, 36);
  BitmapPtr pressed_look;
  at(4, [&] { mouse.move_to(2 * 10, 10); });
  at(6, [&] { mouse.move_to(2 * 231, 36); });
  // Taken between the return at tick 6 and the release at tick 9, so it shows that the pressed
  // look comes back with the mouse.
  at(8, [&] { pressed_look = snapshot(); });
  DialogEvent event;
  ui::wait_dialog_event(event);
  EXPECT_EQ(event.type, ui::kDialogEventActivated);
  EXPECT_EQ(event.control, p.ok);
  // While held over it the button was drawn pressed, and is drawn raised after.
  BitmapPtr want = snapshot();
  // The expected picture starts from the final display and differs from it in the button alone, so
  // the comparison also shows that nothing else changed during the drag.
  paint_button(want.get(), 200, 30, 60, 11, "OK", true, true);
  EXPECT_TRUE(same(pressed_look.get(), want.get()));
  paint_button(want.get(), 200, 30, 60, 11, "OK", false, true);
  EXPECT_TRUE(same(display.get(), want.get()));
}

TEST_F(DialogToolkit, ListArrowsScroll) {
  ui::open_dialog_window(20, 20, 280, 160);
  // Three rows for five items leave two steps of scrolling, so the top item runs from 0 to 2.
  const int list = ui::create_control(ui::kControlListBox, 30, 30, 120, 4 + 3 * rh(), nullptr);
  for (const char* item : {"a", "b", "c", "d", "e"})
    ui::send_control_message(list, ui::kListAddItem, 0, reinterpret_cast<intptr_t>(item));
  const int h = 4 + 3 * rh();
  struct Step {
    int x, y, top;
  } steps[] = {
      {148, 30 + h - 3, 1},  // the lower arrow: one down
      {148, 30 + h - 3, 2},  // the last rows show
      {148, 30 + h - 3, 2},  // no further
      {148, 33, 1},          // the upper arrow: one up
      {148, 33, 0},
      {148, 33, 0},
  };
  for (const Step& s : steps) {
    // Cleared before each click so that a step which cannot scroll any further still has to report
    // its own event.
    ui::dialog_event_code = 0;
    move_mouse(s.x, s.y);
    // The return value stays 0 for a list; what happened is told through the event code and the
    // event's control.
    EXPECT_EQ(ui::check_control_click(), 0);
    EXPECT_EQ(ui::dialog_event_code, ui::kDialogEventSelection);
    EXPECT_EQ(ui::dialog_event_control, list);
    ui::ControlInfo info;
    ASSERT_TRUE(ui::control_info(list, info));
    EXPECT_EQ(info.top_item, s.top);
    // The arrows move the view and leave the selection alone, even when there is none.
    EXPECT_EQ(info.selected, -1);
  }
  // Only the top window's controls take clicks.
  ui::open_dialog_window(200, 150, 50, 20);
  // This point is in the list's first row, but the list belongs to the window underneath.
  move_mouse(60, 33);
  EXPECT_EQ(ui::check_control_click(), 0);
  EXPECT_EQ(ui::dialog_event_code, 0);
}

TEST_F(DialogToolkit, TheLoopSleepsAFrameAtATimeAndStampsEachPass) {
  make_panel(true, true, true);
  // The passes run at ticks 0 to 5, and the sixth is the first to find the Enter.
  at(5, [this] { enter(); });
  // Read after the panel is built, so that the difference covers the waiting call alone.
  const int stamp = script::play_state.replay_timestamp;
  DialogEvent event;
  ui::wait_dialog_event(event);
  EXPECT_EQ(event.type, ui::kDialogEventActivated);
  // Five waits for a tick, one per pass (no spinning), and a stamp for the
  // call and for each of the six passes.
  EXPECT_EQ(clock.ticks, 5);
  EXPECT_EQ(script::play_state.replay_timestamp - stamp, 1 + 6);
}

}  // namespace
}  // namespace dialogtest
