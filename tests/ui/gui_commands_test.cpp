// The GUI commands on a game of two GUIs: GUI 0 holds a button, a label, a
// text box, a slider, a list box and an inventory window (controls 0..5), GUI
// 1 nothing. Every refusal runs as a table row with its exact message, and
// the GUIs and controls must be as they were after it; list boxes are filled,
// scrolled and selected; the saved-game list is read from a folder of saves.
#include "ui/gui_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <utime.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/fatal_capture.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "ui/cursors.h"
#include "ui/gui_runtime.h"
#include "ui/inventory_window.h"
#include "ui/mouse.h"
#include "ui/text_display.h"

namespace {

// Fixed glyph sizes make text sizes predictable: "abcd" is 4 * 4 = 16 pixels wide.
constexpr int kGlyphW = 4, kGlyphH = 6;
// Positions in GUI 0's control list, not type codes. They must follow the order of the types array
// in SetUp, and 6 is the first number that is not a control.
constexpr int kButton = 0, kLabel = 1, kTextBox = 2, kSlider = 3, kList = 4, kInv = 5;


// The commands work on globals, so the fixture publishes its own GUI array through data::guis and
// fills the engine's control arrays. A GUI holds only references to its controls, which live in
// one array per type. SetUp leaves the same small game before each test, and TearDown takes it
// apart so that no global keeps pointing at it.
class GuiCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    testkit::start_allegro_headless();
    // Screen and game are the same size, so one game unit is one pixel. Tests of scaling switch to
    // 640x400, where one unit is two.
    gfx::set_screen_globals(320, 200, 320, 200);
    data::game_definition.reset();
    // One font means that 0 is the only valid font number; the refusal rows use 1, 3 and -1 as bad
    // ones.
    data::game_definition.font_count = 1;
    data::game_definition.font_outlines[0] = -1;
    script::set_play_state_start_values(script::play_state, script::PlayStateStartValues{});
    script::play_state.normal_font = 0;
    testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(testkit::patterned_wfn(kGlyphW, kGlyphH)));
    gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
    ASSERT_NE(gfx::fonts[0], nullptr);
    gfx::set_render_host(&render);
    std::memset(guis, 0, sizeof guis);
    for (auto& g : guis) {
      // Zeroed memory would read as control 0 under the mouse and a last position of (0, 0). -1
      // stands for none, so it has to be put in after the memset.
      g.mouse_over_control = g.mouse_down_control = g.highlight_control = -1;
      g.last_mouse_x = g.last_mouse_y = -1;
    }
    reset_controls();
    const int types[] = {data::kGuiButton, data::kGuiLabel, data::kGuiTextBox,
                         data::kGuiSlider, data::kGuiListBox, data::kGuiInventory};
    // A reference keeps the type in its upper 16 bits and the place in that type's array in the
    // lower 16. The lower half stays 0 here, so each control is element 0 of its own array, as in
    // data::gui_buttons[0].
    for (int t : types) guis[0].control_refs[guis[0].control_count++] = t << 16;
    guis[0].width = 100, guis[0].height = 50;
    data::gui_list_boxes[0].rows_shown = 3;
    // The value starts strictly inside the range, so clamping at either end shows as a change.
    data::gui_sliders[0].min_value = 10, data::gui_sliders[0].max_value = 20, data::gui_sliders[0].value = 15;
    data::guis = guis;
    // The array has room for data::kMaxGuis, but only two count as existing, which makes 2 the
    // first invalid GUI number.
    data::game_definition.gui_count = 2;
    data::current_room.width = 320;
    // View 1: loop 0 of two frames, loop 1 of none.
    data::View v{};
    v.loop_count = 2;
    // Loop 1 keeps the count of 0 from the value initialisation, which the "no frames to animate"
    // row needs.
    v.frame_counts[0] = 2;
    v.frames[0][0].sprite = 31;
    v.frames[0][1].sprite = 32;
    // Scripts number views from 1, so this one element is view 1, and both 0 and 2 are invalid.
    data::views = {v};
    ui::reset_gui_runtime();
    ui::pause_level = 0;
    data::guis_changed = 0;
  }
  void TearDown() override {
    // Script memory outlives the test, so each string made by str() is released here.
    for (uint32_t a : strings) script::script_memory().release(script::ScriptPool::General, a);
    gfx::free_render_images();  // SetGUISize makes GUI images
    gfx::free_game_fonts();
    gfx::set_render_host(nullptr);
    data::guis = nullptr;
    reset_controls();
    data::views.clear();
    data::game_definition.reset();
    ui::reset_gui_runtime();
    ui::pause_level = 0;
    base::set_exit_handler(nullptr);
  }
  // Puts each control array back to default-constructed elements, not just the ones in use, so
  // nothing carries over between tests.
  static void reset_controls() {
    for (auto& b : data::gui_buttons) b = data::GUIButton();
    for (auto& l : data::gui_labels) l = data::GUILabel();
    for (auto& s : data::gui_sliders) s = data::GUISlider();
    for (auto& t : data::gui_text_boxes) t = data::GUITextBox();
    for (auto& l : data::gui_list_boxes) l = data::GUIListBox();
    for (auto& i : data::gui_inv_windows) i = data::GUIInv();
  }
  // A string in script memory; its address.
  int32_t str(const std::string& text) {
    // At least 200 bytes are set aside because commands write results back to such an address.
    // str("") therefore gives a buffer of 200, enough for a 198-character list item and its
    // terminator, while 250 characters get 251 bytes.
    const uint32_t a = script::script_memory().allocate(script::ScriptPool::General,
                                                        static_cast<uint32_t>(text.size() + 1 < 200 ? 200 : text.size() + 1));
    std::memcpy(script::script_memory().host(a), text.c_str(), text.size() + 1);
    strings.push_back(a);
    return static_cast<int32_t>(a);
  }
  // Reads up to the terminator straight from script memory, so it shows what a command wrote into
  // a buffer from str().
  static std::string at(int32_t address) {
    return reinterpret_cast<const char*>(script::script_memory().host(static_cast<uint32_t>(address)));
  }
  // What a failing command must leave as it was.
  static std::string snapshot() {
    // The length is given because the raw bytes hold zeros, at which a plain C string would stop.
    // The control fields that follow are added one by one since the controls lie outside the GUI
    // array.
    std::string s(reinterpret_cast<const char*>(guis), sizeof guis);
    const auto& b = data::gui_buttons[0];
    const auto& l = data::gui_labels[0];
    const auto& t = data::gui_text_boxes[0];
    const auto& list = data::gui_list_boxes[0];
    s += std::string(b.text) + "|" + l.text + "|" + t.text + "|";
    for (int v : {b.picture, b.mouse_over_picture, b.pushed_picture, b.width, b.height, b.flags, l.font,
                  l.text_colour, t.font, data::gui_sliders[0].value, list.item_count, list.selected, list.top_item,
                  ui::animating_gui_button_count, script::play_state.disabled_user_interface})
      s += std::to_string(v) + ",";
    return s;
  }

  // Static, so that the static snapshot() can read it. One array serves all the tests, which is
  // why SetUp clears it.
  static data::GUIMain guis[data::kMaxGuis];
  testkit::TempDir dir;
  QuietRenderHost render;
  std::vector<uint32_t> strings;
};

data::GUIMain GuiCommands::guis[data::kMaxGuis];

// Several rows break two rules at once and so fix the order of the checks. SetLabelFont(2, kLabel,
// 1) must complain of the font before the GUI, and GetTextBoxText(2, kTextBox, 0) of the null
// buffer before the GUI.
TEST_F(GuiCommands, RefusalsEndTheGameWithTheirMessageAndChangeNothing) {
  const int32_t s = str("hello");
  // A button already refuses 50 characters, and labels and text boxes refuse 191.
  // ControlsTakeTextsPicturesAndValues shows a label still taking 190.
  const int32_t long50 = str(std::string(50, 'a'));
  const int32_t long191 = str(std::string(191, 'a'));
  const int32_t buffer = str("");
  // Small integers count as null too: besides 0, the rows pass 12, 100 and 4096 as strings and
  // expect this same message.
  const std::string null_string =
      "!String argument was null: make sure you pass a string, not an int, as a buffer";
  // Fill the list box for the rows that need a full one.
  for (int i = 0; i < 2; i++) data::gui_list_boxes[0].items[i] = "x";
  // With two items, 2 is the first index past the end, which the remove, item text and top item
  // rows rely on.
  data::gui_list_boxes[0].item_count = 2;
  struct Case {
    std::function<void()> run;
    std::string message;
  };
  // Lambdas put off each call until fatal_message_of runs it and catches the fatal error. Messages
  // are compared letter for letter, including the leading '!' where there is one.
  const std::vector<Case> cases = {
      {[] { ui::InterfaceOn(2); }, "!GUIOn: invalid GUI specified"},
      {[] { ui::InterfaceOn(-1); }, "!GUIOn: invalid GUI specified"},
      {[] { ui::InterfaceOff(2); }, "!GUIOff: invalid GUI specified"},
      {[] { ui::SetGUIPosition(2, 0, 0); }, "!SetGUIPosition: invalid GUI number"},
      {[] { ui::SetGUIPosition(0, 320, 0); },
       "!SetGUIPosition: co-ordinates specified are out of range. Remember to use 320-res co-ordinates."},
      {[] { ui::SetGUIPosition(0, 0, 200); },
       "!SetGUIPosition: co-ordinates specified are out of range. Remember to use 320-res co-ordinates."},
      {[] { ui::SetGUISize(2, 10, 10); }, "!SetGUISize: invalid GUI number"},
      {[] { ui::SetGUISize(0, 0, 10); }, "!SetGUISize: invalid dimensions"},
      {[] { ui::SetGUISize(0, 10, 0); }, "!SetGUISize: invalid dimensions"},
      {[] { ui::SetGUISize(0, 321, 10); }, "!SetGUISize: invalid dimensions"},
      {[] { ui::SetGUISize(0, 10, 201); }, "!SetGUISize: invalid dimensions"},
      {[] { ui::CentreGUI(40); }, "!CentreGUI: invalid GUI number"},
      {[] { ui::SetGUIZOrder(2, 1); }, "!SetGUIZOrder: invalid GUI number"},
      {[] { ui::SetGUIClickable(2, 1); }, "!SetGUIClickable: invalid GUI number"},
      {[] { ui::SetGUITransparency(2, 1); }, "!SetGUITransparency: invalid GUI number"},
      {[] { ui::SetGUITransparency(0, 101); }, "!SetGUITransparency: transparency value must be between 0 and 100"},
      {[] { ui::SetGUITransparency(0, -1); }, "!SetGUITransparency: transparency value must be between 0 and 100"},
      {[] { ui::SetGUIBackgroundPic(2, 1); }, "!SetGUIBackgroundPic: invalid GUI number"},
      {[] { ui::SetGUIObjectEnabled(2, 0, 0); }, "!SetGUIObjectEnabled: invalid GUI number"},
      {[] { ui::SetGUIObjectEnabled(0, 6, 0); }, "!SetGUIObjectEnabled: invalid object number"},
      {[] { ui::SetGUIObjectEnabled(1, 0, 0); }, "!SetGUIObjectEnabled: invalid object number"},
      {[] { ui::SetGUIObjectPosition(2, 0, 0, 0); }, "!SetGUIObjectPosition: invalid GUI number"},
      {[] { ui::SetGUIObjectPosition(0, -1, 0, 0); }, "!SetGUIObjectPosition: invalid object number"},
      {[] { ui::SetGUIObjectSize(2, 0, 2, 2); }, "!SetGUIObjectSize: invalid GUI number"},
      {[] { ui::SetGUIObjectSize(0, 6, 2, 2); }, "!SetGUIObjectSize: invalid object number"},
      {[] { ui::SetGUIObjectSize(0, 0, 1, 2); }, "!SetGUIObjectSize: new size is too small (must be at least 2x2)"},
      {[] { ui::SetGUIObjectSize(0, 0, 2, 1); }, "!SetGUIObjectSize: new size is too small (must be at least 2x2)"},
      {[] { ui::GetTextWidth(0, 0); }, null_string},
      {[&] { ui::GetTextWidth(s, 1); }, "!GetTextWidth: invalid font number."},
      {[] { ui::GetTextHeight(4096, 0, 100); }, null_string},
      {[&] { ui::GetTextHeight(s, -1, 100); }, "!GetTextHeight: invalid font number."},
      {[] { ui::SetButtonText(0, kButton, 0); }, null_string},
      {[&] { ui::SetButtonText(0, kButton, long50); }, "!SetButtonText: text too long, button has 50 chars max"},
      {[&] { ui::SetButtonText(2, kButton, s); }, "!SetButtonText: invalid GUI number"},
      {[&] { ui::SetButtonText(0, 6, s); }, "!SetButtonText: invalid object number"},
      {[&] { ui::SetButtonText(0, kLabel, s); }, "!SetButtonText: specified control is not a button"},
      {[] { ui::SetButtonPic(2, kButton, 1, 5); }, "!SetButtonPic: invalid GUI number"},
      {[] { ui::SetButtonPic(0, 6, 1, 5); }, "!SetButtonPic: invalid object number"},
      {[] { ui::SetButtonPic(0, kSlider, 1, 5); }, "!SetButtonPic: specified control is not a button"},
      {[] { ui::SetButtonPic(0, kButton, 0, 5); }, "!SetButtonPic: invalid pic type"},
      {[] { ui::SetButtonPic(0, kButton, 4, 5); }, "!SetButtonPic: invalid pic type"},
      {[] { ui::AnimateButton(2, kButton, 1, 0, 0, 0); }, "!AnimateButton: invalid GUI number"},
      {[] { ui::AnimateButton(0, 6, 1, 0, 0, 0); }, "!AnimateButton: invalid object number"},
      {[] { ui::AnimateButton(0, kInv, 1, 0, 0, 0); }, "!AnimateButton: specified control is not a button"},
      {[] { ui::AnimateButton(0, kButton, 0, 0, 0, 0); }, "!AnimateButton: invalid view specified"},
      {[] { ui::AnimateButton(0, kButton, 2, 0, 0, 0); }, "!AnimateButton: invalid view specified"},
      {[] { ui::AnimateButton(0, kButton, 1, 2, 0, 0); }, "!AnimateButton: invalid loop specified for view"},
      {[] { ui::AnimateButton(0, kButton, 1, -1, 0, 0); }, "!AnimateButton: invalid loop specified for view"},
      {[] { ui::AnimateButton(0, kButton, 1, 1, 0, 0); }, "!AnimateButton: no frames to animate"},
      {[] { ui::SetLabelText(0, kLabel, 12); }, null_string},
      {[&] { ui::SetLabelText(0, kLabel, long191); }, "!SetLabelText: text too long"},
      {[&] { ui::SetLabelText(2, kLabel, s); }, "!SetLabelText: invalid GUI number"},
      {[&] { ui::SetLabelText(0, 6, s); }, "!SetLabelTexT: invalid object number"},
      {[&] { ui::SetLabelText(0, kButton, s); }, "!SetLabelText: specified control is not a label"},
      {[] { ui::SetLabelColor(2, kLabel, 3); }, "!SetLabelColor: invalid GUI number"},
      {[] { ui::SetLabelColor(0, 6, 3); }, "!SetLabelColor: invalid object number"},
      {[] { ui::SetLabelColor(0, kTextBox, 3); }, "!SetLabelColor: specified control is not a label"},
      {[] { ui::SetLabelFont(2, kLabel, 1); }, "!SetLabelFont: invalid font number."},
      {[] { ui::SetLabelFont(2, kLabel, 0); }, "!SetLabelFont: invalid GUI number"},
      {[] { ui::SetLabelFont(0, 6, 0); }, "!SetLabelFont: invalid object number"},
      {[] { ui::SetLabelFont(0, kList, 0); }, "!SetLabelFont: specified control is not a label"},
      {[] { ui::GetTextBoxText(2, kTextBox, 0); }, null_string},
      {[&] { ui::GetTextBoxText(2, kTextBox, buffer); }, "!GetTextBoxText: invalid GUI number"},
      {[&] { ui::GetTextBoxText(0, 6, buffer); }, "!GetTextBoxText: invalid object number"},
      {[&] { ui::GetTextBoxText(0, kLabel, buffer); }, "!GetTextBoxText: specified control is not a text box"},
      {[] { ui::SetTextBoxText(0, kTextBox, 0); }, null_string},
      {[&] { ui::SetTextBoxText(0, kTextBox, long191); }, "!SetTextBoxText: text too long"},
      {[&] { ui::SetTextBoxText(2, kTextBox, s); }, "!SetTextBoxText: invalid GUI number"},
      {[&] { ui::SetTextBoxText(0, 6, s); }, "!SetTextBoxText: invalid object number"},
      {[&] { ui::SetTextBoxText(0, kButton, s); }, "!SetTextBoxText: specified control is not a text box"},
      {[] { ui::SetTextBoxFont(2, kTextBox, 3); }, "!SetTextBoxFont: invalid font number."},
      {[] { ui::SetTextBoxFont(2, kTextBox, 0); }, "!SetTextBoxFont: invalid GUI number"},
      {[] { ui::SetTextBoxFont(0, 6, 0); }, "!SetTextBoxFont: invalid object number"},
      {[] { ui::SetTextBoxFont(0, kLabel, 0); }, "!SetTextBoxFont: specified control is not a text box"},
      {[] { ui::SetSliderValue(2, kSlider, 0); }, "!SetSliderValue: invalid GUI number"},
      {[] { ui::SetSliderValue(0, kButton, 0); }, "!SetSliderValue: specified control is not a slider"},
      {[] { ui::SetSliderValue(0, 6, 0); }, "!SetSliderValue: specified control is not a slider"},
      {[] { ui::GetSliderValue(2, kSlider); }, "!GetSliderValue: invalid GUI number"},
      {[] { ui::GetSliderValue(0, -5); }, "!GetSliderValue: specified control is not a slider"},
      {[] { ui::ListBoxClear(2, kList); }, "!ListBox: invalid GUI number"},
      {[] { ui::ListBoxClear(0, 6); }, "!ListBox: invalid object number"},
      {[] { ui::ListBoxGetNumItems(0, kSlider); }, "!ListBox: specified control is not a list box"},
      {[] { ui::ListBoxAdd(0, kList, 100); }, null_string},
      {[&] { ui::ListBoxAdd(0, kButton, s); }, "!ListBox: specified control is not a list box"},
      {[] { ui::ListBoxRemove(0, kList, 2); }, "!ListBoxRemove: invalid listindex specified"},
      {[] { ui::ListBoxRemove(0, kList, -1); }, "!ListBoxRemove: invalid listindex specified"},
      {[] { ui::ListBoxGetItemText(2, kList, 0, 0); }, null_string},
      {[&] { ui::ListBoxGetItemText(0, kList, 2, buffer); }, "!ListBoxGetItemText: invalid item specified"},
      {[] { ui::ListBoxSetTopItem(0, kList, 2); },
       "!ListBoxSetTopItem: tried to set top to beyond top or bottom of list"},
      {[] { ui::ListBoxSetTopItem(0, kList, -1); },
       "!ListBoxSetTopItem: tried to set top to beyond top or bottom of list"},
      {[] { ui::ListBoxSaveGameList(1, 0); }, "!ListBox: invalid object number"},
      {[] { ui::ListBoxDirList(0, kList, 0); }, null_string},
      {[&] { ui::ListBoxDirList(0, kLabel, s); }, "!ListBox: specified control is not a list box"},
  };
  // The rows share one game state without a reset between them, so a row that changed something
  // could upset those after it. The snapshot is taken anew for each row to pin a change on the row
  // that made it.
  for (size_t i = 0; i < cases.size(); i++) {
    const std::string before = snapshot();
    EXPECT_EQ(testkit::fatal_message_of(cases[i].run), cases[i].message) << "row " << i;
    // Compared with == inside EXPECT_TRUE so that a failure prints the row and not the raw bytes
    // of the whole GUI array.
    EXPECT_TRUE(snapshot() == before) << "row " << i << " changed the GUIs";
  }
}

// A mask is a name pattern for the game folder alone. The rows cover a parent folder, an absolute
// path, a backslash and a drive colon, and ".." is refused even on its own.
TEST_F(GuiCommands, MasksThatLeaveTheGameFolderAreRefused) {
  for (const char* mask : {"../*", "/etc/*", "a\\*.txt", "c:*.*", ".."}) {
    const int32_t m = str(mask);
    EXPECT_EQ(testkit::fatal_message_of([&] { ui::ListBoxDirList(0, kList, m); }),
              "!ListBoxDirList: invalid file mask")
        << mask;
  }
}

TEST_F(GuiCommands, GuisMoveSizeAndFadeInGameUnits) {
  // The screen has twice the game's size, so each place and size given in game units is stored
  // doubled: (10, 20) becomes (20, 40).
  gfx::set_screen_globals(640, 400, 320, 200);
  ui::SetGUIPosition(0, 10, 20);
  EXPECT_EQ(guis[0].x, 20);
  EXPECT_EQ(guis[0].y, 40);
  // The full game size is still accepted; 321 or 201 is refused in the table above.
  ui::SetGUISize(0, 320, 200);
  EXPECT_EQ(guis[0].width, 640);
  EXPECT_EQ(guis[0].height, 400);
  EXPECT_EQ(data::guis_changed, 1);
  // The cached image is made at once, at the new size in the screen's depth.
  gfx::display_depth = 16;
  ui::SetGUISize(0, 30, 20);
  ASSERT_NE(gfx::gui_image(0), nullptr);
  EXPECT_EQ(gfx::gui_image(0)->w, 60);
  EXPECT_EQ(gfx::gui_image(0)->h, 40);
  EXPECT_EQ(bitmap_color_depth(gfx::gui_image(0)), 16);
  // A bitmap that cannot be made (no such depth) ends the game.
  gfx::display_depth = 7;
  // The GUI already has an image at this point, so this covers the failure to make its
  // replacement.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::SetGUISize(0, 30, 20); }),
            "SetGUISize: internal error: unable to reallocate gui cache");
  gfx::display_depth = 0;
  ui::SetGUISize(0, 100, 60);
  ui::CentreGUI(0);
  // A GUI of 100x60 units is 200x120 pixels. Centred on 640x400 it starts at (640 - 200) / 2 = 220
  // and (400 - 120) / 2 = 140.
  EXPECT_EQ(guis[0].x, 320 - 100);
  EXPECT_EQ(guis[0].y, 200 - 60);
  ui::SetGUIObjectPosition(0, kButton, 3, 4);
  ui::SetGUIObjectSize(0, kButton, 5, 6);
  EXPECT_EQ(data::gui_buttons[0].x, 6);
  EXPECT_EQ(data::gui_buttons[0].y, 8);
  EXPECT_EQ(data::gui_buttons[0].width, 10);
  EXPECT_EQ(data::gui_buttons[0].height, 12);

  // The middle rows fit (100 - percent) * 25 / 10 in whole numbers: 1 gives 2475 / 10 = 247, 50
  // gives 125 and 99 gives 2. The ends do not follow it: 0 is stored as 0 and 100 as 255.
  const struct {
    int percent, stored;
  } fades[] = {{0, 0}, {1, 247}, {50, 125}, {99, 2}, {100, 255}};
  for (const auto& f : fades) {
    ui::SetGUITransparency(0, f.percent);
    EXPECT_EQ(guis[0].transparency, f.stored) << f.percent;
  }
  // The flag bit has the opposite sense to the argument: bit 1 set means the GUI ignores clicks.
  ui::SetGUIClickable(0, 0);
  EXPECT_EQ(guis[0].flags & 1, 1);
  ui::SetGUIClickable(0, 1);
  EXPECT_EQ(guis[0].flags & 1, 0);

  // The draw order lists GUI numbers by rising z-order. With 5 against 9 GUI 0 comes first; once
  // GUI 1 drops to 1 the two change places, so the command has to sort again at once.
  guis[0].z_order = 5;
  ui::SetGUIZOrder(1, 9);
  EXPECT_EQ(script::play_state.gui_draw_order[0], 0);
  EXPECT_EQ(script::play_state.gui_draw_order[1], 1);
  ui::SetGUIZOrder(1, 1);
  EXPECT_EQ(script::play_state.gui_draw_order[0], 1);
  EXPECT_EQ(script::play_state.gui_draw_order[1], 0);

  // Like clickability, this is stored the other way round: bit 4 is set while the control is
  // disabled.
  ui::SetGUIObjectEnabled(0, kLabel, 0);
  EXPECT_EQ(data::gui_labels[0].flags & 4, 4);
  ui::SetGUIObjectEnabled(0, kLabel, 1);
  EXPECT_EQ(data::gui_labels[0].flags & 4, 0);
}

// Places far off the screen, at multipliers 1 and 2: held at 2^24 screen
// pixels, so the scaling and the controls' hit tests stay within an int,
// and the mouse finds no control there.
TEST_F(GuiCommands, FarPlacesAreHeldAndFindNoControl) {
  for (int m : {1, 2}) {
    SCOPED_TRACE("multiplier " + std::to_string(m));
    gfx::set_screen_globals(320 * m, 200 * m, 320, 200);
    // INT_MIN cannot be doubled within an int, so the value has to be held to the limit without
    // overflowing on the way. The limit is in screen pixels and is therefore the same for both
    // multipliers.
    ui::SetGUIPosition(0, INT_MIN, INT_MIN);
    EXPECT_EQ(guis[0].x, -(1 << 24));
    EXPECT_EQ(guis[0].y, -(1 << 24));
    ui::SetGUIObjectPosition(0, kButton, INT_MAX, INT_MIN);
    EXPECT_EQ(data::gui_buttons[0].x, 1 << 24);
    EXPECT_EQ(data::gui_buttons[0].y, -(1 << 24));
    // The button goes back near its GUI while the GUI itself stays far off, so the poll below
    // works with a mouse offset of about 100 + 2^24.
    ui::SetGUIObjectPosition(0, kButton, 3, 4);
    EXPECT_EQ(data::gui_buttons[0].x, 3 * m) << "near places scale as they are";
    ui::mouse_x = 100, ui::mouse_y = 100;
    // Puts back the "no earlier position" state from SetUp, so each pass polls as if for the first
    // time.
    guis[0].last_mouse_x = guis[0].last_mouse_y = -1;
    ui::poll_gui_controls(guis[0]);
    EXPECT_EQ(guis[0].mouse_over_control, -1);
    // Brings the GUI back to the origin before the next multiplier is tried.
    ui::SetGUIPosition(0, 0, 0);
  }
}

TEST_F(GuiCommands, InterfaceOnAndOffFollowThePopupStyle) {
  // Normal, modal (pauses the game while shown) and mouse-y (armed rather
  // than shown; off takes it out of service until it is armed again).
  guis[0].popup_style = data::kPopupNormal;
  ui::InterfaceOn(0);
  EXPECT_EQ(guis[0].on, 1);
  // Turning on a GUI that is already on must change nothing, and a normal GUI must leave the pause
  // level alone throughout.
  ui::InterfaceOn(0);
  ui::InterfaceOff(0);
  EXPECT_EQ(guis[0].on, 0);
  EXPECT_EQ(ui::pause_level, 0);

  guis[1].popup_style = data::kPopupModal;
  ui::pause_level = 1;  // the game's own pause stays under the GUI's
  ui::InterfaceOn(1);
  EXPECT_EQ(guis[1].on, 1);
  // The modal GUI adds exactly one level, 1 to 2. The repeated calls below must not count again,
  // or the game would stay paused or lose its own pause.
  EXPECT_EQ(ui::pause_level, 2);
  ui::InterfaceOn(1);
  EXPECT_EQ(ui::pause_level, 2);
  ui::InterfaceOff(1);
  EXPECT_EQ(ui::pause_level, 1);
  ui::InterfaceOff(1);
  EXPECT_EQ(ui::pause_level, 1);
  ui::pause_level = 0;

  // For this style the on field has three meanings: 1 shown, 0 armed and waiting for the mouse, -1
  // out of service. InterfaceOn therefore leaves it at 0.
  guis[1].popup_style = data::kPopupMouseY;
  guis[1].on = 0;
  ui::InterfaceOn(1);
  EXPECT_EQ(guis[1].on, 0);
  ui::InterfaceOff(1);
  EXPECT_EQ(guis[1].on, -1);
  ui::InterfaceOn(1);
  EXPECT_EQ(guis[1].on, 0);

  // A control under the mouse is left when its GUI goes.
  guis[0].on = 1;
  // Sets both halves of the hover state by hand, the GUI's control number and the control's own
  // flag, since InterfaceOff has to clear the two together.
  guis[0].mouse_over_control = kButton;
  data::gui_buttons[0].is_over = 1;
  ui::InterfaceOff(0);
  EXPECT_EQ(guis[0].mouse_over_control, -1);
  EXPECT_EQ(data::gui_buttons[0].is_over, 0);
}

// Turning a GUI on ends a running SkipUntilCharacterStops through the text
// display's host, whether the GUI was off or already on; without a skip
// running the host is not asked at all.
TEST_F(GuiCommands, InterfaceOnEndsARunningSkipUntilCharacterStops) {
  // Counts the requests to end the skip. The other overrides do nothing and exist because the host
  // interface asks for them.
  struct SkipHost : ui::TextHost {
    int ends = 0;
    int game_speed() override { return 40; }
    void run_cycles_until(int, const void*) override {}
    void run_game_frame() override {}
    void render_frame() override {}
    void end_skip_until_character_stops() override {
      ends++;
      // Clears the skip as well as counting it, so the state afterwards is that of a skip which
      // has ended.
      script::play_state.skip_until_char_stops = -1;
    }
    void check_cutscene_skip_key(int) override {}
  } host;
  script::play_state.skip_until_char_stops = -1;
  ui::InterfaceOn(0);  // no host installed: asking it would end the game
  EXPECT_EQ(guis[0].on, 1);
  ui::set_text_host(&host);
  for (int already_on : {0, 1}) {
    guis[0].on = already_on;
    script::play_state.skip_until_char_stops = 2;
    ui::InterfaceOn(0);
    // The first pass gives 1 and the second 2, one request for each call whether or not the GUI
    // was already on.
    EXPECT_EQ(host.ends, already_on + 1) << already_on;
    EXPECT_EQ(guis[0].on, 1);
  }
  // The host set the skip to -1 in the last pass, so this call must not reach it.
  ui::InterfaceOn(0);
  EXPECT_EQ(host.ends, 2) << "no skip running";
  // The host is a local object, so the global pointer has to go before the function returns.
  ui::set_text_host(nullptr);
}

TEST_F(GuiCommands, ControlsTakeTextsPicturesAndValues) {
  ui::SetButtonText(0, kButton, str("Look"));
  EXPECT_STREQ(data::gui_buttons[0].text, "Look");
  // 190 characters is one less than the length the refusal table rejects.
  ui::SetLabelText(0, kLabel, str(std::string(190, 'b')));
  EXPECT_EQ(std::string(data::gui_labels[0].text), std::string(190, 'b'));
  ui::SetLabelColor(0, kLabel, 14);
  ui::SetLabelFont(0, kLabel, 0);
  EXPECT_EQ(data::gui_labels[0].text_colour, 14);
  ui::SetTextBoxText(0, kTextBox, str("typed"));
  const int32_t buffer = str("");
  ui::GetTextBoxText(0, kTextBox, buffer);
  EXPECT_EQ(at(buffer), "typed");

  // Values outside the slider's range of 10 to 20 are clamped, not refused: 25 is kept as 20 and 3
  // as 10.
  const struct {
    int value, kept;
  } slider[] = {{12, 12}, {25, 20}, {3, 10}, {20, 20}};
  for (const auto& s : slider) {
    ui::SetSliderValue(0, kSlider, s.value);
    EXPECT_EQ(ui::GetSliderValue(0, kSlider), s.kept) << s.value;
  }

  EXPECT_EQ(ui::GetTextWidth(str("abcd"), 0), 4 * kGlyphW);
  // The text is 9 * 4 = 36 pixels wide against a limit of 5 * 4 = 20, so it wraps at the space
  // into two lines.
  EXPECT_EQ(ui::GetTextHeight(str("abcd efgh"), 0, 5 * kGlyphW), 2 * gfx::font_line_height(0));

  // Pictures: the normal one shows unless the button is pushed; an
  // animation shows its first frame at once and gives way to a new picture.
  auto& b = data::gui_buttons[0];
  // Picture type 1 is the normal picture, 2 the mouse-over one and 3 the pushed one. Only the
  // picture that fits the button's present state changes what is shown.
  ui::SetButtonPic(0, kButton, 2, 7);
  EXPECT_EQ(b.mouse_over_picture, 7);
  ui::SetButtonPic(0, kButton, 1, 6);
  EXPECT_EQ(b.picture, 6);
  EXPECT_EQ(b.current_picture, 6);
  b.is_pushed = 1;
  ui::SetButtonPic(0, kButton, 3, 8);
  EXPECT_EQ(b.current_picture, 8);
  // The new normal picture must not show while the button is down, so the pushed picture 8 stays.
  ui::SetButtonPic(0, kButton, 1, 9);
  EXPECT_EQ(b.current_picture, 8);
  b.is_pushed = 0;
  // Sprite 31 is the first frame of view 1, loop 0. The mouse-over picture set to 7 above is
  // cleared by the animation.
  ui::AnimateButton(0, kButton, 1, 0, 2, 1);
  EXPECT_EQ(ui::animating_gui_button_count, 1);
  EXPECT_EQ(b.current_picture, 31);
  EXPECT_EQ(b.mouse_over_picture, 0);
  // Animating the same button again replaces its running entry, so the count stays at 1.
  ui::AnimateButton(0, kButton, 1, 0, 2, 1);
  EXPECT_EQ(ui::animating_gui_button_count, 1);
  ui::SetButtonPic(0, kButton, 1, 6);
  EXPECT_EQ(ui::animating_gui_button_count, 0);
}

TEST_F(GuiCommands, TooManyAnimatingButtonsIsRefused) {
  ui::animating_gui_button_count = ui::kMaxAnimatingButtons;
  // All entries are given to GUI 1, so none matches the button on GUI 0. An entry for the same
  // button would be replaced and leave room for the new one.
  for (auto& a : ui::animating_gui_buttons) a.gui = 1;
  EXPECT_EQ(testkit::fatal_message_of([] { ui::AnimateButton(0, kButton, 1, 0, 0, 0); }),
            "!AnimateButton: too many animating GUI buttons at once");
}

TEST_F(GuiCommands, ListBoxesFillScrollAndSelect) {
  // An empty message means no fatal error: top item 0 is accepted even on an empty list, where it
  // is already past the end.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::ListBoxSetTopItem(0, kList, 0); }), "");
  for (int i = 0; i < 10; i++) EXPECT_EQ(ui::ListBoxAdd(0, kList, str("item" + std::to_string(i))), i);
  EXPECT_EQ(ui::ListBoxGetNumItems(0, kList), 10);
  // Removing an item moves the later ones up, so index 0 holds "item1" afterwards.
  ui::ListBoxRemove(0, kList, 0);
  EXPECT_EQ(ui::ListBoxGetNumItems(0, kList), 9);
  const int32_t buffer = str("");
  // The call answers with the address it was given.
  EXPECT_EQ(ui::ListBoxGetItemText(0, kList, 0, buffer), buffer);
  EXPECT_EQ(at(buffer), "item1");

  // Three rows shown: the selection scrolls into view.
  const struct {
    // Selecting below the view scrolls just far enough to make the item the last row shown: 5 - 3
    // + 1 = 3. Selecting above the view makes the item the top row, and 20 gives 20 - 3 + 1 = 18
    // by the same sum.
    int top, select, new_top, answered;
  } rows[] = {
      {0, 5, 3, 5},    // below the last row shown
      {3, 1, 1, 1},    // above the top
      {2, 3, 2, 3},    // already shown
      {4, -1, 4, -1},  // cleared, no scroll
      {0, 20, 18, -1}, // past the end: stored, answered as none
  };
  for (const auto& r : rows) {
    // Gives each row its own starting view, so the rows do not depend on where the previous one
    // scrolled to.
    ui::ListBoxSetTopItem(0, kList, r.top);
    ui::ListBoxSetSelected(0, kList, r.select);
    EXPECT_EQ(data::gui_list_boxes[0].top_item, r.new_top) << r.select;
    EXPECT_EQ(data::gui_list_boxes[0].selected, r.select);
    EXPECT_EQ(ui::ListBoxGetSelected(0, kList), r.answered) << r.select;
  }

  // Long items come back cut to the buffer's 198 characters.
  ui::ListBoxClear(0, kList);
  EXPECT_EQ(ui::ListBoxGetNumItems(0, kList), 0);
  ui::ListBoxAdd(0, kList, str(std::string(250, 'z')));
  // The buffer itself has room for all 250 characters, so the cut at 198 comes from the command
  // and not from the space available.
  const int32_t big = str(std::string(250, ' '));
  ui::ListBoxGetItemText(0, kList, 0, big);
  EXPECT_EQ(at(big), std::string(198, 'z'));

  // A full list refuses one more item.
  const int32_t one = str("one");
  // Starts at 1 because the long item already takes the first place.
  for (int i = 1; i < data::kMaxListBoxItems; i++) ui::ListBoxAdd(0, kList, one);
  EXPECT_EQ(testkit::fatal_message_of([&] { ui::ListBoxAdd(0, kList, one); }),
            "!ListBoxAdd: too many items added, list is full.");
  // The refused item must not have been counted.
  EXPECT_EQ(ui::ListBoxGetNumItems(0, kList), data::kMaxListBoxItems);
}

// Writes a save as the list reads it: a 32-byte signature, the description with its terminator,
// then some state. The other signature has the same length, so only its content is wrong. The file
// time is set explicitly because the list sorts by it.
void write_save(const std::string& path, const std::string& description, time_t mtime, bool signed_ok = true) {
  std::string bytes = signed_ok ? "Talewick Story Engine saved game" : "Some other file with 32 bytes...";
  bytes += description;
  bytes.push_back('\0');
  bytes += "state";
  testkit::write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  utimbuf t{mtime, mtime};
  ASSERT_EQ(utime(path.c_str(), &t), 0);
}

TEST_F(GuiCommands, TheSavedGameListIsNewestFirst) {
  testkit::TempDir saves;
  // The command looks for saves in the current folder, so the test moves into the temporary one
  // for as long as this object lives.
  testkit::ScopedChdir in(saves.path());
  write_save(saves.file("qavsave.002"), "Two", 1000);
  write_save(saves.file("qavsave.007"), "Seven", 2000);
  // Longer than a row may be: the list keeps the first 50 characters, which here are all 'L'.
  write_save(saves.file("qavsave.012"), std::string(60, 'L') + "\x90tail", 3000);
  // A file with a wrong signature is still listed, as an invalid slot in its place by time,
  // instead of being left out.
  write_save(saves.file("qavsave.004"), "Four", 500, false);
  // Never listed: the restart point, slots from 100 up, foreign names.
  write_save(saves.file("qavsave.999"), "restart", 4000);
  write_save(saves.file("qavsave.100"), "hundred", 4000);
  write_save(saves.file("qavsave.0123"), "long", 4000);
  write_save(saves.file("qavsave.00x"), "x", 4000);
  data::gui_list_boxes[0].items[0] = "old";
  data::gui_list_boxes[0].item_count = 1;

  // 0 means that the list did not fill up. The item "old" must be gone, since the command clears
  // the box first.
  EXPECT_EQ(ui::ListBoxSaveGameList(0, kList), 0);
  const auto& box = data::gui_list_boxes[0];
  ASSERT_EQ(box.item_count, 4);
  EXPECT_EQ(box.items[0], std::string(50, 'L'));
  EXPECT_EQ(box.items[1], "Seven");
  EXPECT_EQ(box.items[2], "Two");
  EXPECT_EQ(box.items[3], "INVALID SLOT 4");
  const int slots[] = {12, 7, 2, 4};
  // The row numbers no longer match the slot numbers after sorting, so this table is what leads
  // from a chosen row back to its slot: row 0 is slot 12.
  for (int i = 0; i < 4; i++) EXPECT_EQ(script::play_state.save_game_index[i], slots[i]);

  // Twenty saves fill the list and say so; the rest are left out.
  for (int slot = 20; slot < 40; slot++) {
    char name[32];
    std::snprintf(name, sizeof name, "qavsave.%03d", slot);
    write_save(saves.file(name), "s" + std::to_string(slot), 5000 + slot);
  }
  EXPECT_EQ(ui::ListBoxSaveGameList(0, kList), 1);
  EXPECT_EQ(box.item_count, ui::kSaveListLimit);
}

TEST_F(GuiCommands, TheFolderListTakesMatchingNames) {
  testkit::TempDir folder;
  testkit::ScopedChdir in(folder.path());
  for (const char* name : {"b.txt", "A.TXT", "c.dat"}) testkit::write_file(folder.file(name), {1});
  ui::ListBoxAdd(0, kList, str("old"));
  // The match ignores case, so "A.TXT" is taken too. The names come out sorted, and the earlier
  // item "old" is gone.
  ui::ListBoxDirList(0, kList, str("*.txt"));
  const auto& box = data::gui_list_boxes[0];
  ASSERT_EQ(box.item_count, 2);
  EXPECT_EQ(box.items[0], "A.TXT");
  EXPECT_EQ(box.items[1], "b.txt");
}

TEST_F(GuiCommands, DisablingTheInterfaceCountsAndShowsTheWaitCursor) {
  EXPECT_EQ(ui::IsInterfaceEnabled(), 1);
  // The calls are counted: two disables need two enables before the interface is back. The third
  // enable below must stop at 0, or the next disable would have no effect.
  ui::DisableInterface();
  ui::DisableInterface();
  EXPECT_EQ(ui::IsInterfaceEnabled(), 0);
  EXPECT_EQ(ui::current_cursor(), 7);
  ui::EnableInterface();
  EXPECT_EQ(ui::IsInterfaceEnabled(), 0);
  ui::EnableInterface();
  ui::EnableInterface();
  EXPECT_EQ(script::play_state.disabled_user_interface, 0);
  EXPECT_EQ(ui::IsInterfaceEnabled(), 1);
  EXPECT_EQ(ui::current_cursor(), ui::cursor_mode());
}

}  // namespace

namespace {

TEST_F(GuiCommands, InventoryCellSizesAreStoredAndUsedWithinBounds) {
  gfx::set_screen_globals(640, 400, 320, 200);
  // At two pixels per unit 20x15 gives 40x30. Zero and negative sizes are held to 1 pixel, and
  // 2000000000, which cannot be doubled within an int, to 32767. The sizes themselves are stored
  // as given; only their use is bounded.
  const struct {
    int width, height, cell_w, cell_h;
  } sizes[] = {{20, 15, 40, 30}, {0, -3, 1, 1}, {2000000000, 2000000000, 32767, 32767}};
  for (const auto& s : sizes) {
    // Starts from a value other than 0, so the reset made by the command can be seen.
    script::play_state.inv_items_per_window = 12;
    ui::SetInvDimensions(s.width, s.height);
    EXPECT_EQ(script::play_state.inv_item_width, s.width);
    EXPECT_EQ(script::play_state.inv_item_height, s.height);
    EXPECT_EQ(script::play_state.inv_items_per_window, 0);
    EXPECT_EQ(ui::inventory_cell_width(), s.cell_w) << s.width;
    EXPECT_EQ(ui::inventory_cell_height(), s.cell_h) << s.height;
  }
}

}  // namespace

namespace {

// A command of the GUI table called as a script calls it.
int32_t call_gui_command(const char* name, std::vector<int32_t> args) {
  // Finds the command by its exact name and passes the arguments as an array with its count, so
  // the table entry is tested along with the command behind it.
  for (const script::ScriptCommand& c : ui::gui_script_commands())
    if (std::strcmp(c.name, name) == 0) return c.fn(args.data(), static_cast<int32_t>(args.size()));
  // Records a failure without leaving the function, as the gtest macros that return on failure
  // need a void one. The -99 is a result that none of the rows expects.
  ADD_FAILURE() << name << " is not in the table";
  return -99;
}

TEST_F(GuiCommands, GuiLookupsFindTheGuiAndTheControlAtAPoint) {
  std::strcpy(guis[0].name, "gBar");
  std::strcpy(guis[1].name, "gInventory");
  guis[0].on = 1;
  // Covers x 200 to 249 and y 100 to 149, so (220, 120) lies inside it and is found only once the
  // GUI is on.
  guis[1].x = 200, guis[1].y = 100, guis[1].width = 50, guis[1].height = 50;
  data::gui_buttons[0].x = 10, data::gui_buttons[0].y = 10;
  // The button covers (10, 10) to (29, 19). (15, 12) is on it, while (90, 45) is inside GUI 0 but
  // on no control.
  data::gui_buttons[0].width = 20, data::gui_buttons[0].height = 10;
  // The GUI fields were set directly and not through commands, so the draw order has to be rebuilt
  // before the lookups.
  ui::update_gui_zorder();
  struct Case {
    const char* command;
    std::vector<int32_t> args;
    int32_t result;
  } cases[] = {
      {"GetGUIAt", {5, 5}, 0},         {"GetGUIAt", {220, 120}, -1},     // GUI 1 is off
      {"GetGUIObjectAt", {15, 12}, kButton}, {"GetGUIObjectAt", {90, 45}, -1},
      {"GetGUIObjectAt", {220, 120}, -1},
      {"IsGUIOn", {0}, 1},             {"IsGUIOn", {1}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(call_gui_command(c.command, c.args), c.result) << c.command;
  guis[1].on = 1;
  EXPECT_EQ(call_gui_command("GetGUIAt", {220, 120}), 1);
  EXPECT_EQ(call_gui_command("FindGUIID", {str("gInventory")}), 1);
  // The name is matched with case, so "ginventory" finds nothing, and a failed lookup ends the
  // game rather than returning a number.
  EXPECT_EQ(testkit::fatal_message_of([&] { call_gui_command("FindGUIID", {str("ginventory")}); }),
            "FindGUIID: No matching GUI found: GUI may have been deleted");
  EXPECT_EQ(testkit::fatal_message_of([&] { call_gui_command("IsGUIOn", {2}); }),
            "!IsGUIOn: invalid GUI number specified");
}

}  // namespace
