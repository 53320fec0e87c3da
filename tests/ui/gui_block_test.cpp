/*
 * Checks the reader and writer of the GUI block in the game file against blocks built byte by byte
 * from a GuiBlockSpec. A test alters the spec, turns it into bytes and reads them into the
 * fixture's GUI array and game definition, while the buttons, labels and other controls land in
 * global arrays with global counts. Those globals outlive a read, so what an earlier block left
 * behind matters to the next one. Covered are the differences between format versions, a write and
 * read round trip, and the message for each kind of bad data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/fatal.h"
#include "data/game_records.h"
#include "testkit/gui_writer.h"
#include "data/gui.h"

using testkit::GuiBlockSpec;

namespace {

// The GUIs and the game definition are new for each test, but the control arrays and their counts
// in data are global and keep what the last read put there.
class GuiBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    game = std::make_unique<data::GameDefinition>();
  }
  void TearDown() override { base::set_exit_handler(nullptr); }

  void read(const std::vector<uint8_t>& bytes) {
    data::DataReader in(bytes.data(), bytes.size());
    read_gui(in, gui_array, *game);
    // Bytes the reader did not consume. A 0 shows that the block was read to its exact end.
    left = in.remaining();
  }
  // The message that ends the read, or the reader's error with its offset
  // shown as '#', or "" when the block reads.
  std::string fatal(const GuiBlockSpec& spec) {
    try {
      read(testkit::gui_block_bytes(spec));
    } catch (const base::EngineExit& e) {
      return e.message;
    } catch (const data::DataError& e) {
      std::string m = e.what();
      const std::string key = "data at offset ";
      // Replaces the digits between the prefix and the colon, so "data at offset 812: bad" becomes
      // "data at offset #: bad" and the expected text does not depend on the block's layout.
      if (m.rfind(key, 0) == 0) m.replace(key.size(), m.find(':') - key.size(), "#");
      return m;
    }
    return "";
  }

  data::GUIMain gui_array[data::kMaxGuis] = {};
  std::unique_ptr<data::GameDefinition> game;
  int64_t left = 0;
};

// A block with at least one control of each of the six kinds. The spec is filled the same way for
// each version, and the version decides which parts a read gives back. The slider, text box and
// list box belong to no GUI, so they are checked through the global arrays.
GuiBlockSpec full_block(int version) {
  GuiBlockSpec s;
  s.version = version;
  s.guis = {testkit::make_gui("gIcons", 0, 0, 320, 1), testkit::make_gui("gPanel", 10, 20, 200, 100, data::kPopupModal)};
  // Differs from the GUI's index, 1, so a z-order read from the file can be told from one filled
  // in by the reader.
  s.guis[1].z_order = 7;
  // This marker is what makes GUI 1 a text window.
  s.guis[1].kind_marker[0] = 5;
  testkit::add_control(s.guis[0], data::kGuiButton, 0);
  testkit::add_control(s.guis[0], data::kGuiLabel, 0);
  testkit::add_control(s.guis[1], data::kGuiInventory, 0);
  testkit::ButtonSpec b;
  b.text = "Look";
  b.picture = 12;
  b.left_click_action = 1;
  b.left_click_data = 3;
  testkit::LabelSpec l;
  l.text = "Score: @SCORE@";
  l.text_colour = 4;
  l.alignment = 2;
  s.buttons = {b};
  s.labels = {l};
  s.inventory_windows = {testkit::ControlSpec{}};
  testkit::SliderSpec sl;
  sl.max_value = 100;
  sl.value = 30;
  sl.handle_sprite = 9;
  sl.background_sprite = 4;
  s.sliders = {sl};
  testkit::TextBoxSpec t;
  t.text = "typed";
  t.box_flags = 1;
  s.text_boxes = {t};
  testkit::ListBoxSpec lb;
  lb.items = {"first", "second", std::string(400, 'x')};
  lb.selected = 1;
  lb.text_colour = 3;
  s.list_boxes = {lb};
  return s;
}

}  // namespace

// Later versions add fields and control kinds: sliders from 100, text boxes from 101, list boxes
// from 102, names from 103, slider sprites from 104 and z-order from 105. What an older block
// lacks gets a default.
TEST_F(GuiBlockTest, ReadsEachVersion) {
  for (int version : {0, 100, 101, 102, 103, 104, 105}) {
    SCOPED_TRACE(version);
    data::num_gui_sliders = data::num_gui_text_boxes = data::num_gui_list_boxes = 0;
    read(testkit::gui_block_bytes(full_block(version)));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(game->gui_count, 2);
    EXPECT_EQ(gui_array[0].height, 2);  // a stored height of 1 or less
    // Up to version 102 the GUI is named after its index, whatever name the spec holds.
    EXPECT_STREQ(gui_array[0].name, version <= 102 ? "GUI0" : "gIcons");
    EXPECT_STREQ(gui_array[1].name, version <= 102 ? "GUI1" : "gPanel");
    EXPECT_EQ(gui_array[1].z_order, version <= 104 ? 1 : 7);
    EXPECT_TRUE(gui_array[1].is_text_window());
    EXPECT_FALSE(gui_array[0].is_text_window());
    EXPECT_EQ(gui_array[0].get_control_type(1), data::kGuiLabel);
    // A position past the control count, or a negative one, gives -1 for the type, and control()
    // gives a null pointer.
    EXPECT_EQ(gui_array[0].get_control_type(2), -1);
    EXPECT_EQ(gui_array[0].get_control_type(-1), -1);
    // The GUI does not hold its controls; it points into the global array of that kind.
    EXPECT_EQ(gui_array[0].control(0), &data::gui_buttons[0]);
    EXPECT_EQ(gui_array[1].control(0), &data::gui_inv_windows[0]);
    EXPECT_EQ(gui_array[1].control(1), nullptr);
    EXPECT_EQ(data::num_gui_buttons, 1);
    EXPECT_STREQ(data::gui_buttons[0].text, "Look");
    EXPECT_EQ(data::gui_buttons[0].picture, 12);
    EXPECT_EQ(data::gui_buttons[0].left_click_data, 3);
    EXPECT_EQ(data::gui_buttons[0].text_colour, 16);  // 0 is drawn as 16
    EXPECT_STREQ(data::gui_labels[0].text, "Score: @SCORE@");
    EXPECT_EQ(data::gui_labels[0].text_colour, 4);
    EXPECT_EQ(data::gui_labels[0].alignment, 2);
    EXPECT_EQ(data::num_gui_inv_windows, 1);
    EXPECT_EQ(data::num_gui_sliders, version >= 100 ? 1 : 0);
    EXPECT_EQ(data::num_gui_text_boxes, version >= 101 ? 1 : 0);
    EXPECT_EQ(data::num_gui_list_boxes, version >= 102 ? 1 : 0);
    if (version >= 100) {
      EXPECT_EQ(data::gui_sliders[0].value, 30);
      // Before version 104 a slider has no sprites of its own and gets -1 for the handle and 0 for
      // the background.
      EXPECT_EQ(data::gui_sliders[0].handle_sprite, version >= 104 ? 9 : -1);
      EXPECT_EQ(data::gui_sliders[0].background_sprite, version >= 104 ? 4 : 0);
    }
    if (version >= 101) {
      EXPECT_STREQ(data::gui_text_boxes[0].text, "typed");
      EXPECT_EQ(data::gui_text_boxes[0].box_flags, 1);
    }
    if (version >= 102) {
      EXPECT_EQ(data::gui_list_boxes[0].item_count, 3);
      EXPECT_EQ(data::gui_list_boxes[0].items[1], "second");
      EXPECT_EQ(data::gui_list_boxes[0].items[2].size(), 400u);
      EXPECT_EQ(data::gui_list_boxes[0].selected, 1);
      EXPECT_EQ(data::gui_list_boxes[0].text_colour, 3);
    }
  }
}

TEST_F(GuiBlockTest, AnOlderBlockLeavesNoControlsOfTheLaterKinds) {
  read(testkit::gui_block_bytes(full_block(105)));
  ASSERT_EQ(data::num_gui_list_boxes, 1);
  for (int version : {0, 100, 101}) {
    SCOPED_TRACE(version);
    // Reads the full block first so that the counts of the later kinds start at 1. Without this a
    // count of 0 after the older block would prove nothing.
    read(testkit::gui_block_bytes(full_block(105)));
    read(testkit::gui_block_bytes(full_block(version)));
    EXPECT_EQ(data::num_gui_sliders, version >= 100 ? 1 : 0);
    EXPECT_EQ(data::num_gui_text_boxes, version >= 101 ? 1 : 0);
    EXPECT_EQ(data::num_gui_list_boxes, 0);
  }
}

TEST_F(GuiBlockTest, Version0BlockOfSevenGuis) {
  GuiBlockSpec s;
  s.version = 0;
  for (int i = 0; i < 7; i++) s.guis.push_back(testkit::make_gui("named", 0, 0, 10, 10));
  auto bytes = testkit::gui_block_bytes(s);
  // A version 0 block has no version word, so the reader has to see that the 7 after the magic is
  // a GUI count and not a version.
  ASSERT_EQ(bytes[4], 7);  // the word after the magic is the count
  read(bytes);
  EXPECT_EQ(game->gui_count, 7);
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(gui_array[i].name, "GUI" + std::to_string(i));
    EXPECT_EQ(gui_array[i].z_order, i);
  }
}

// Compares two outputs of the writer with each other, not with the testkit's bytes. The second
// read has to restore all that the writer puts out.
TEST_F(GuiBlockTest, WriteGuiRoundTrips) {
  read(testkit::gui_block_bytes(full_block(105)));
  data::DataWriter first;
  write_gui(first, gui_array, *game);
  // The writer's own output, read back, writes the same bytes.
  read(first.data());
  data::DataWriter second;
  write_gui(second, gui_array, *game);
  EXPECT_EQ(first.data(), second.data());
  EXPECT_EQ(data::gui_list_boxes[0].items[0], "first");
}

// Each row spoils one thing in an otherwise good version 105 block, so the message can come from
// that fault alone. A block that still reads gives "" and fails its row.
TEST_F(GuiBlockTest, FaultsAreFatal) {
  struct Case {
    const char* what;
    std::function<void(GuiBlockSpec&)> set;
    const char* message;
  };
  const Case cases[] = {
      {"magic", [](GuiBlockSpec& s) { s.magic = 0xBEEFCAFE; }, "read_gui: file is corrupt"},
      {"version", [](GuiBlockSpec& s) { s.version = 106; }, "read_gui: this game requires a newer version of QAV"},
      {"41 GUIs", [](GuiBlockSpec& s) { s.guis.assign(41, testkit::make_gui("g", 0, 0, 5, 5)); },
       "read_gui: too many GUIs, possibly newer version"},
      {"201 buttons", [](GuiBlockSpec& s) { s.buttons.assign(201, testkit::ButtonSpec{}); },
       "read_gui: Too many controls, old version?"},
      {"201 labels", [](GuiBlockSpec& s) { s.labels.assign(201, testkit::LabelSpec{}); },
       "read_gui: Too many controls, old version?"},
      {"201 inventory windows",
       [](GuiBlockSpec& s) { s.inventory_windows.assign(201, testkit::ControlSpec{}); },
       "read_gui: Too many controls, old version?"},
      {"201 sliders", [](GuiBlockSpec& s) { s.sliders.assign(201, testkit::SliderSpec{}); },
       "read_gui: Too many controls, old version?"},
      {"201 text boxes", [](GuiBlockSpec& s) { s.text_boxes.assign(201, testkit::TextBoxSpec{}); },
       "read_gui: Too many controls, old version?"},
      {"201 list boxes", [](GuiBlockSpec& s) { s.list_boxes.assign(201, testkit::ListBoxSpec{}); },
       "read_gui: Too many controls, old version?"},
      {"list box items", [](GuiBlockSpec& s) { s.list_boxes[0].stored_item_count = 201; },
       "data at offset #: list box item count 201 is beyond 0..200"},
      {"negative list box items", [](GuiBlockSpec& s) { s.list_boxes[0].stored_item_count = -2; },
       "data at offset #: list box item count -2 is beyond 0..200"},
      {"control index", [](GuiBlockSpec& s) { testkit::add_control(s.guis[0], data::kGuiButton, 201); },
       "GUIMain: rebuild array failed (invalid object index)"},
      {"control type", [](GuiBlockSpec& s) { testkit::add_control(s.guis[0], 7, 0); },
       "guimain: unknown control type found on gui"},
      {"control count", [](GuiBlockSpec& s) { s.guis[0].control_count = 31; },
       "GUIMain: rebuild array failed (invalid control count)"},
      {"popup style", [](GuiBlockSpec& s) { s.guis[1].popup_style = 4; }, "read_gui: unknown GUI popup style"},
      {"negative popup style", [](GuiBlockSpec& s) { s.guis[0].popup_style = -1; },
       "read_gui: unknown GUI popup style"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuiBlockSpec s = full_block(105);
    c.set(s);
    EXPECT_EQ(fatal(s), c.message);
  }
  // 200 of a kind fit.
  GuiBlockSpec s = full_block(105);
  // The row with 201 sliders is refused, so 200 is the largest count that fits.
  s.sliders.assign(200, testkit::SliderSpec{});
  EXPECT_EQ(fatal(s), "");
  EXPECT_EQ(data::num_gui_sliders, 200);
}

// These blocks are written word by word, because the length of a list in the spec cannot be
// negative.
TEST_F(GuiBlockTest, NegativeCountsAreFatal) {
  for (bool old_form : {false, true}) {
    data::DataWriter w;
    w.u32(data::kGuiBlockMagic);
    // Without the version word, the -1 stands where an old block keeps its GUI count; with it, the
    // -1 is the count that follows version 105. Both are called corrupt.
    if (!old_form) w.i32(105);
    w.i32(-1);
    try {
      read(w.data());
      ADD_FAILURE();
    } catch (const base::EngineExit& e) {
      EXPECT_EQ(e.message, "read_gui: file is corrupt");
    }
  }
  data::DataWriter c;
  c.u32(data::kGuiBlockMagic);
  c.i32(105);
  // No GUIs, so the next word is already the number of buttons.
  c.i32(0);
  c.i32(-3);  // buttons
  try {
    read(c.data());
    ADD_FAILURE();
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "read_gui: Too many controls, old version?");
  }
}
