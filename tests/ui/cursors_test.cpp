/*
 * Checks how cursor modes are chosen and skipped, which cursor is shown, and how bad arguments and
 * mouse bounds are handled. The fixture rebuilds the global game data for each test: eight
 * cursors, one character and a 320x200 screen. The tests then drive the ui functions and read the
 * outcome from the ui getters, the cursor table and script::play_state. Steps inside a test build
 * on one another, so a mode disabled or an item given early still counts in later expectations.
 */
#include "ui/cursors.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"

namespace {

// Eight modes: 0..3 and 5 in the standard cycle, 4 use inventory, 6 pointer,
// 7 wait. Cursor n shows sprite 10 + n.
class Cursors : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    // With multipliers of 1 the bounds keep the numbers passed in, and this size is the one the
    // SetMouseBounds messages quote.
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    gfx::screen_width = 320;
    gfx::screen_height = 200;
    data::game_definition.cursor_count = 8;
    for (int i = 0; i < 8; i++) {
      data::MouseCursor& c = data::game_definition.cursors[i];
      std::memset(&c, 0, sizeof c);
      c.picture = 10 + i;
      c.view = -1;
      // Flag 4 puts a mode in the cycle, so SetNextCursorMode goes from 3 to 5 and from 5 back to
      // 0.
      c.flags = (i <= 3 || i == 5) ? 4 : 0;
    }
    std::memset(chars, 0, sizeof chars);
    // -1 means no active item; the memset alone would leave 0.
    chars[0].active_inventory = -1;
    script::characters = chars;
    data::game_definition.character_count = 1;
    data::game_definition.player_character = 0;
    data::game_definition.hotdot = 0;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    ui::reset_cursors();
  }
  void TearDown() override {
    ui::reset_cursors();
    // The array is a member of the fixture, which dies after each test, so the global pointer must
    // not outlive it.
    script::characters = nullptr;
    data::game_definition.character_count = 0;
    data::game_definition.cursor_count = 0;
  }
  data::Character chars[1];
};

TEST_F(Cursors, TheCycleSkipsDisabledModesAndTheInventoryModeWithoutAnItem) {
  ui::SetCursorMode(0);
  // From 0 the steps pass over 4, then over 6 and 7 when wrapping round to 0.
  const int expected[] = {1, 2, 3, 5, 0, 1};
  for (int m : expected) {
    ui::SetNextCursorMode();
    EXPECT_EQ(ui::GetCursorMode(), m);
    EXPECT_EQ(ui::current_cursor(), m) << "the mode's cursor is shown";
  }
  ui::DisableCursorMode(2);
  ui::SetNextCursorMode();
  EXPECT_EQ(ui::GetCursorMode(), 3) << "2 is disabled";
  // Mode 3 is current here; the search passes 4, which has no item, and lands on 5.
  ui::DisableCursorMode(3);
  EXPECT_EQ(ui::GetCursorMode(), 5) << "disabling the current mode moves on";
  ui::EnableCursorMode(2);
  ui::SetCursorMode(4);
  EXPECT_EQ(ui::GetCursorMode(), 0) << "no active item: the first usable mode from 0";
  chars[0].active_inventory = 2;
  // Entering mode 4 copies this picture into the cursor table, where entry 4 started as 14.
  data::game_definition.inventory_items[2].picture = 33;
  ui::SetCursorMode(4);
  EXPECT_EQ(ui::GetCursorMode(), 4);
  EXPECT_EQ(data::game_definition.cursors[4].picture, 33) << "mode 4 shows the active item";
  // Mode 3 is still disabled from above, so the search goes on to 4, which the active item makes
  // usable although its flag is not set.
  ui::SetCursorMode(3);
  EXPECT_EQ(ui::GetCursorMode(), 4) << "a disabled mode gives the next usable one, with an item mode 4";
  chars[0].active_inventory = -1;
  ui::SetCursorMode(3);
  EXPECT_EQ(ui::GetCursorMode(), 5) << "without one the mode after it";
  // The wait cursor shows without changing the mode.
  ui::set_mouse_cursor(7);
  EXPECT_EQ(ui::current_cursor(), 7);
  EXPECT_FALSE(ui::showing_mode_cursor());
  // The shown cursor is kept apart from the mode, so this brings back the cursor of mode 5.
  ui::set_default_cursor();
  EXPECT_EQ(ui::current_cursor(), 5);
}

TEST_F(Cursors, WithEveryCycleModeDisabledTheModeStays) {
  ui::SetCursorMode(1);
  for (int m : {0, 1, 2, 3, 5}) ui::DisableCursorMode(m);
  // Disabling the current mode moves it on, so the mode is read after the loop and not assumed to
  // be 1 still.
  const int mode = ui::GetCursorMode();
  EXPECT_EQ(ui::switch_to_next_usable_mode(2), 2) << "nothing usable: the start";
  EXPECT_EQ(ui::GetCursorMode(), mode);
  ui::SetNextCursorMode();
  EXPECT_EQ(ui::GetCursorMode(), mode) << "nothing changes";
}

TEST_F(Cursors, ChecksAndBounds) {
  struct Bad {
    std::function<void()> f;
    const char* message;
  };
  // Cursor 8 is one past the last of eight. The bounds cases are a left edge of 10 beyond a right
  // edge of 5, and a right edge of 321 on a screen 320 wide.
  const Bad bad[] = {
      {[] { ui::SetCursorMode(8); }, "!SetCursorMode: invalid cursor mode specified"},
      {[] { ui::SetCursorMode(-1); }, "!SetCursorMode: invalid cursor mode specified"},
      {[] { ui::SetMouseCursor(8); }, "!SetMouseCursor: invalid mouse cursor"},
      {[] { ui::ChangeCursorGraphic(9, 1); }, "!ChangeCursorGraphic: invalid mouse cursor"},
      {[] { ui::ChangeCursorHotspot(-1, 1, 1); }, "!ChangeCursorHotspot: invalid mouse cursor"},
      {[] { ui::SetMouseBounds(10, 10, 5, 20); }, "!SetMouseBounds: invalid co-ordinates, must be within (0,0) - (320,200)"},
      {[] { ui::SetMouseBounds(0, 0, 321, 199); }, "!SetMouseBounds: invalid co-ordinates, must be within (0,0) - (320,200)"},
  };
  for (const Bad& b : bad) EXPECT_EQ(testkit::fatal_message_of(b.f), b.message);
  // Right and bottom edges equal to the screen size pass the check but are stored as the last
  // pixel, 319 and 199.
  ui::SetMouseBounds(0, 0, 320, 200);
  EXPECT_EQ(script::play_state.mouse_bounds[1], 319) << "the game's size is the whole screen";
  EXPECT_EQ(script::play_state.mouse_bounds[3], 199);
  // The arguments run left, top, right, bottom, while the array holds left, right, top, bottom.
  ui::SetMouseBounds(10, 20, 30, 40);
  EXPECT_EQ(script::play_state.mouse_bounds[0], 10);
  EXPECT_EQ(script::play_state.mouse_bounds[1], 30);
  EXPECT_EQ(script::play_state.mouse_bounds[2], 20);
  EXPECT_EQ(script::play_state.mouse_bounds[3], 40);
  ui::reset_mouse_bounds();
  EXPECT_EQ(script::play_state.mouse_bounds[1], 319);
  ui::HideMouseCursor();
  EXPECT_EQ(script::play_state.mouse_cursor_hidden, 1);
  ui::ShowMouseCursor();
  EXPECT_EQ(script::play_state.mouse_cursor_hidden, 0);
}

}  // namespace
