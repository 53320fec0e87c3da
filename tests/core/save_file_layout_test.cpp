// The saved game as written by the engine, read by the layout reader of
// the tests (core/save_file_layout.h), which shares nothing with the engine's
// reader: every item in its place and of its size, and the values the
// running game held where the layout puts them. A fault made the same way in
// the engine's writer and reader fails here.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstring>
#include <vector>

#include "core/save_file_layout.h"
#include "core/save_state.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/raw_drawing.h"
#include "script/play_state.h"
#include "testkit/small_running_game.h"
#include "ui/gui_runtime.h"
#include "world/move_list.h"
#include "world/room.h"
#include "world/room_state.h"

namespace {

class SaveFileLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    game.set_up(1);
    game.guis[0].width = 40;
    game.guis[0].height = 20;
  }
  void TearDown() override { game.tear_down(); }

  // The bytes of a slot file in memory: the running game is captured without a screenshot, then
  // the save header with the description is written before the game state, the order in which
  // read_layout walks them.
  std::vector<uint8_t> slot_file(const char* description) {
    core::GameStateImage image;
    core::capture_game_state(image, std::nullopt);
    data::DataWriter out;
    data::write_save_header(out, description);
    core::write_game_state_image(out, image);
    return out.data();
  }

  // The small game: one view of 2 + 1 frames, two interaction variables.
  const savefile::GameShape shape{3, 2};
  testkit::SmallRunningGame game;
};

// The running game is given values that differ from each other where fields lie side by side, such
// as 100 and 110 or 17 and 9, so that two exchanged fields do not pass.
TEST_F(SaveFileLayout, EveryItemLiesWhereTheLayoutPutsItWithTheRunningGamesValues) {
  gfx::viewport_x = 17;
  gfx::viewport_y = 9;
  world::displayed_room = 4;
  world::room_states[4].visited = 1;
  // The size is 12 although the vector holds 20 bytes: the file must carry 12. Room 250 below is
  // given no script data and must show a size of 0.
  world::set_room_script_data(world::room_states[4], std::vector<uint8_t>(20, 6), 12);
  world::room_states[250].visited = 1;
  script::play_state.score = 31;
  script::play_state.bg_frame_modified[0] = 0;
  game.characters[0].x = 140;
  game.characters[0].y = 120;
  game.characters[0].room = 4;
  game.characters[0].walking = 21;
  // The slot the character above walks with. Three points make two stages, 0 and 1, so stage 1 is
  // the last one a walk can be on.
  world::MoveList& m = world::move_lists[21];
  m.numstage = 3;
  m.onstage = 1;
  m.onpart = 6;
  m.fromx = 100;
  m.fromy = 110;
  world::move_lists[22].numstage = 0;
  world::move_lists[22].onstage = 2;  // a walk that ended
  ui::set_popup_gui(-1);
  ui::gui_under_mouse = 0;
  ui::animating_gui_button_count = 1;
  // The sixth value is the frame: the test looks for this 1 in button_frames.
  ui::animating_gui_buttons[0] = ui::AnimatingGUIButton{0, 0, 0, 0, 0, 1, 3, 1, 2};
  BITMAP* text = create_bitmap_ex(8, 6, 4);
  clear_to_color(text, 3);
  const int o = gfx::create_screen_overlay(70, 80, gfx::kOverlayText, text);
  gfx::screen_overlay_list[o].timeout = 55;
  BITMAP* raw = create_bitmap_ex(8, 5, 2);
  clear_to_color(raw, 1);
  gfx::set_raw_saved_screen(raw);

  const std::vector<uint8_t> file = slot_file("a walk in the meadow");
  const savefile::Layout L = savefile::read_layout(file, shape);
  // An assertion, not an expectation: after a failed read the lists below may be empty and must
  // not be indexed.
  ASSERT_TRUE(L.ok) << L.error;

  // Items 1 to 51, each once, in order, one behind the other up to the end.
  ASSERT_EQ(L.items.size(), 51u);
  // Starts at the first item, not at 0, since the signature and the description come before it.
  // From there each offset must be the sum of the sizes before it, and the last sum the size of
  // the file, so no byte lies between items or behind them.
  size_t at = L.items.front().offset;
  int last = 0;
  for (const savefile::Item& it : L.items) {
    EXPECT_EQ(it.offset, at) << "item " << it.number;
    EXPECT_GT(it.number, last);
    last = it.number;
    at += it.size;
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(L.description, "a walk in the meadow");
  EXPECT_EQ(L.version, 8);
  EXPECT_EQ(L.engine_version, "2.61.747");
  EXPECT_EQ(L.game_file, "mw2game.dta");
  EXPECT_EQ(L.screen_height, 200);
  EXPECT_EQ(L.colour_depth, 8);
  EXPECT_EQ(L.viewport_x, 17);
  EXPECT_EQ(L.viewport_y, 9);
  EXPECT_EQ(L.visited_rooms, (std::vector<int>{4, 250}));
  EXPECT_EQ(L.room_script_sizes, (std::vector<int32_t>{12, 0}));
  EXPECT_EQ(L.play_state_int(file, 0), 31);          // the score
  EXPECT_EQ(L.play_state_int(file, 0xA04), -1);      // no music
  ASSERT_EQ(L.move_lists.size(), 170u);
  EXPECT_EQ(L.move_lists[21].numstage, 3);
  EXPECT_EQ(L.move_lists[21].onstage, 1);
  EXPECT_EQ(L.move_lists[21].onpart, 6);
  EXPECT_EQ(L.move_lists[21].fromx, 100);
  EXPECT_EQ(L.move_lists[21].fromy, 110);
  EXPECT_EQ(L.move_lists[22].numstage, 0);
  EXPECT_EQ(L.move_lists[22].onstage, 2);
  EXPECT_EQ(L.view_count, 1);
  EXPECT_EQ(L.character_count, 2);
  EXPECT_EQ(L.player, 1);
  EXPECT_EQ(L.item_count, 3);
  EXPECT_EQ(L.dialog_count, 2);
  // The GUI count is in the file twice, here in the header and below at the start of the GUI
  // block, and the two are read apart.
  EXPECT_EQ(L.gui_count, 1);
  EXPECT_EQ(L.cursor_count, 4);
  ASSERT_EQ(L.characters.size(), 2u);
  EXPECT_EQ(L.characters[0].x, 140);
  EXPECT_EQ(L.characters[0].y, 120);
  EXPECT_EQ(L.characters[0].room, 4);
  EXPECT_EQ(L.characters[0].walking, 21);
  EXPECT_EQ(L.characters[1].view, -1);
  EXPECT_EQ(L.displayed_room, 4);
  EXPECT_EQ(L.gui_under_mouse, 0);
  EXPECT_EQ(L.popup_gui, -1);
  EXPECT_EQ(L.gui_block_count, 1);
  EXPECT_EQ(L.animating_buttons, 1);
  EXPECT_EQ(L.button_frames, (std::vector<int16_t>{1}));
  ASSERT_EQ(L.overlays.size(), 1u);
  EXPECT_EQ(L.overlays[0].type, gfx::kOverlayText);
  EXPECT_EQ(L.overlays[0].x, 70);
  EXPECT_EQ(L.overlays[0].y, 80);
  EXPECT_EQ(L.overlays[0].timeout, 55);
  EXPECT_TRUE(L.overlays[0].has_bitmap);
  EXPECT_TRUE(L.background_frames.empty());
  EXPECT_TRUE(L.raw_screen);
  EXPECT_EQ(L.variables, 2);
  EXPECT_EQ(L.views_again, 1);
  // The two markers differ in their last digit alone, so their order is checked too.
  EXPECT_EQ(L.end_marker, 0xBEEFCAFFu);
  EXPECT_EQ(L.plugin_marker, 0xBEEFCAFEu);
}

// With no rooms visited, no overlays and no raw screen, the items that hold them shrink to their
// flags and counts, and the walk must still come out at the last byte.
TEST_F(SaveFileLayout, TheFileOfAFreshGameReadsToItsEnd) {
  const std::vector<uint8_t> file = slot_file("");
  const savefile::Layout L = savefile::read_layout(file, shape);
  ASSERT_TRUE(L.ok) << L.error;
  EXPECT_TRUE(L.visited_rooms.empty());
  EXPECT_TRUE(L.overlays.empty());
  EXPECT_FALSE(L.raw_screen);
}

}  // namespace
