/*
 * Checks cursor modes, the drawn pointer and the mouse bounds through the values they leave in the
 * global game definition and play state, and through pixels on scratch bitmaps. The base fixture
 * builds a one-character game in those globals. One derived fixture repeats the checks at
 * multipliers 1 and 2 with a scripted mouse device, the other loads a sprite file and gives the
 * pointer a bitmap to draw on. As the state is shared, a derived SetUp calls the base first and a
 * derived TearDown calls it last. Tests move the pointer through the device and a poll, through
 * SetMousePosition, or by writing the position directly.
 */
#include "ui/cursors.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "platform/mouse_device.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "testkit/archive_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "ui/input.h"
#include "ui/mouse.h"

namespace {

// Eight modes: 0..3 and 5 in the standard cycle, 4 use inventory, 6 pointer,
// 7 wait. Cursor n shows sprite 10 + n.
class Cursors : public ::testing::Test {
 protected:
  // The tables are filled before reset_cursors runs, so the cursor code starts from these eight
  // modes and not from what an earlier test left.
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    gfx::screen_width = 320;
    gfx::screen_height = 200;
    data::game_definition.cursor_count = 8;
    for (int i = 0; i < 8; i++) {
      data::MouseCursor& c = data::game_definition.cursors[i];
      std::memset(&c, 0, sizeof c);
      c.picture = 10 + i;
      c.view = -1;
      // The value 4 puts a mode in the cycle. Modes 4, 6 and 7 get 0, and of these only mode 4 can
      // become usable, by way of an active item.
      c.flags = (i <= 3 || i == 5) ? 4 : 0;
    }
    std::memset(chars, 0, sizeof chars);
    // No item is -1. The zero left by memset would not say that, and the cycle test relies on mode
    // 4 being unusable at first.
    chars[0].active_inventory = -1;
    script::characters = chars;
    data::game_definition.character_count = 1;
    data::game_definition.player_character = 0;
    // The crosshair test sets this to 4 and TearDown does not put it back, so it is cleared before
    // each test.
    data::game_definition.hotdot = 0;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    ui::reset_cursors();
  }
  // The global character pointer refers to a member of this fixture, so it must be cleared before
  // the fixture is destroyed.
  void TearDown() override {
    ui::reset_cursors();
    script::characters = nullptr;
    data::game_definition.character_count = 0;
    data::game_definition.cursor_count = 0;
  }
  data::Character chars[1];
};

TEST_F(Cursors, TheCycleSkipsDisabledModesAndTheInventoryModeWithoutAnItem) {
  ui::SetCursorMode(0);
  // From mode 0 the search takes 1, 2 and 3, passes 4 for want of an item, takes 5, passes the
  // unflagged 6 and 7, and wraps to 0.
  const int expected[] = {1, 2, 3, 5, 0, 1};
  for (int m : expected) {
    ui::SetNextCursorMode();
    EXPECT_EQ(ui::GetCursorMode(), m);
    EXPECT_EQ(ui::current_cursor(), m) << "the mode's cursor is shown";
  }
  // The loop ended in mode 1, so 2 would have come next.
  ui::DisableCursorMode(2);
  ui::SetNextCursorMode();
  EXPECT_EQ(ui::GetCursorMode(), 3) << "2 is disabled";
  ui::DisableCursorMode(3);
  EXPECT_EQ(ui::GetCursorMode(), 5) << "disabling the current mode moves on";
  // Only 2 is enabled again. Mode 3 stays disabled, which the two later SetCursorMode(3) calls
  // depend on.
  ui::EnableCursorMode(2);
  // The fallback for mode 4 differs from the one for a disabled mode: the search starts at 0, so
  // the result is 0 and not the following mode 5.
  ui::SetCursorMode(4);
  EXPECT_EQ(ui::GetCursorMode(), 0) << "no active item: the first usable mode from 0";
  chars[0].active_inventory = 2;
  // The mode switch copies the item's picture into the cursor table, replacing the 14 that SetUp
  // stored for cursor 4.
  data::game_definition.inventory_items[2].picture = 33;
  ui::SetCursorMode(4);
  EXPECT_EQ(ui::GetCursorMode(), 4);
  EXPECT_EQ(data::game_definition.cursors[4].picture, 33) << "mode 4 shows the active item";
  ui::SetCursorMode(3);
  EXPECT_EQ(ui::GetCursorMode(), 4) << "a disabled mode gives the next usable one, with an item mode 4";
  chars[0].active_inventory = -1;
  ui::SetCursorMode(3);
  EXPECT_EQ(ui::GetCursorMode(), 5) << "without one the mode after it";
  // The wait cursor shows without changing the mode.
  ui::set_mouse_cursor(7);
  EXPECT_EQ(ui::current_cursor(), 7);
  EXPECT_FALSE(ui::showing_mode_cursor());
  // The default cursor is that of the current mode, still 5 because the wait cursor left the mode
  // alone.
  ui::set_default_cursor();
  EXPECT_EQ(ui::current_cursor(), 5);
}

TEST_F(Cursors, WithEveryCycleModeDisabledTheModeStays) {
  ui::SetCursorMode(1);
  // Disabling the current mode moves it on, so it runs from 1 to 2, 3 and 5 ahead of the loop.
  // That is why the mode is read afterwards and not taken to be 1.
  for (int m : {0, 1, 2, 3, 5}) ui::DisableCursorMode(m);
  const int mode = ui::GetCursorMode();
  // A search that finds nothing must still end. It hands back its starting number, here 2, without
  // making that the current mode.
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
  // The values sit just outside the limits where possible: 8 is the first number past the eight
  // cursors, and 321 is one more than the largest right edge accepted. The bounds 10 to 5 are
  // refused for being reversed.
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
  ui::SetMouseBounds(0, 0, 320, 200);
  EXPECT_EQ(script::play_state.mouse_bounds[1], 319) << "the game's size is the whole screen";
  EXPECT_EQ(script::play_state.mouse_bounds[3], 199);
  // The arguments come as x1, y1, x2, y2 but are stored as left, right, top, bottom, so 30 lands
  // in element 1 and 20 in element 2.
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

// ---------------------------------------------------------------- multipliers

// The same cursors in a 320 x 200 game shown at multipliers 1 and 2, with the
// mouse driver behind them: game pixels in, screen pixels out, each
// multiplied once.
class CursorsAtMultiplier : public Cursors, public ::testing::WithParamInterface<int> {
 protected:
  // The base fixture sets both multipliers to 1, so it has to run before set_screen_globals
  // applies this test's size.
  void SetUp() override {
    Cursors::SetUp();
    m = GetParam();
    gfx::set_screen_globals(320 * m, 200 * m, 320, 200);
    ui::reset_input_layer();
    ui::mouse_reset_state();
    platform::set_mouse_device(&dev);
    ui::mouse_set_screen_size(320 * m, 200 * m);
    // The limits are in game pixels and stay 319 and 199 at both multipliers, while the screen
    // size above is in screen pixels.
    ui::mouse_set_limits(0, 0, 319, 199);
    // The device itself may reach every screen pixel: only the bounds hold it.
    dev.hhi = dev.vhi = 2000;
  }
  void TearDown() override {
    // Slots 12 and 14 are the ones the tests fill. A slot the current test left empty gives null
    // and is skipped.
    for (int n : {12, 14})
      if (BITMAP* b = gfx::sprite_cache.release_image(n)) destroy_bitmap(b);
    ui::reset_cursors();
    ui::mouse_reset_state();
    ui::reset_input_layer();
    platform::set_mouse_device(nullptr);
    gfx::set_screen_globals(320, 200, 320, 200);
    Cursors::TearDown();
  }
  // Sprite n: a w x h picture in one colour number, at 8 bits.
  BITMAP* picture(int n, int w, int h, int colour) {
    BITMAP* b = create_bitmap_ex(8, w, h);
    clear_to_color(b, colour);
    // The cache holds the bitmap from here on, and TearDown frees it. A test using a slot other
    // than 12 or 14 has to add it there.
    gfx::sprite_cache.set_image(n, b);
    return b;
  }
  // Where the pointer's corner goes with the mouse at screen (x, y): its
  // drawn rectangle on a scratch screen.
  void pointer_corner(int x, int y, int& cx, int& cy, BITMAP* target) {
    platform::set_mouse_device(nullptr);  // the position is set by hand
    ui::mouse_x = x, ui::mouse_y = y;
    ui::mouse_set_draw_target(target);
    ui::mouse_draw(ui::kMouseShow);
    int w = 0, h = 0;
    // The rectangle is read while the pointer is still drawn. Hiding comes next, before the target
    // is detached, so the pointer never refers to a bitmap the caller may free.
    ASSERT_TRUE(ui::mouse_drawn_rect(cx, cy, w, h));
    ui::mouse_draw(ui::kMouseHide);
    ui::mouse_set_draw_target(nullptr);
    platform::set_mouse_device(&dev);
  }
  int m = 1;
  // The platform layer keeps a pointer to this device, so TearDown unregisters it before the
  // fixture goes away.
  platform::ScriptedMouseDevice dev;
};

TEST_P(CursorsAtMultiplier, MouseBoundsCoverWholeGamePixels) {
  // The first four values are game pixels, the last four screen pixels. At multiplier 2, bounds 10
  // to 30 become 20 to 61: column 30 covers screen columns 60 and 61, and the right bound takes in
  // both.
  struct Case {
    int x1, y1, x2, y2;
    int left, right, top, bottom;
  } cases[] = {
      {10, 20, 30, 40, 10 * m, 31 * m - 1, 20 * m, 41 * m - 1},
      {0, 0, 0, 0, 0, 320 * m - 1, 0, 200 * m - 1},       // the whole screen
      {0, 0, 320, 200, 0, 320 * m - 1, 0, 200 * m - 1},   // the game's size is taken as one less
      {319, 199, 319, 199, 319 * m, 320 * m - 1, 199 * m, 200 * m - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    ui::SetMouseBounds(c.x1, c.y1, c.x2, c.y2);
    const int16_t* b = script::play_state.mouse_bounds;
    EXPECT_EQ(b[0], c.left);
    EXPECT_EQ(b[1], c.right);
    EXPECT_EQ(b[2], c.top);
    EXPECT_EQ(b[3], c.bottom);
    // The driver holds the pointer inside the same rectangle.
    dev.move_to(2000, 2000);
    // The position follows the device only at a poll. Sending the device far past each corner
    // shows where the driver stops it.
    ui::mouse_poll();
    EXPECT_EQ(ui::mouse_x, c.right);
    EXPECT_EQ(ui::mouse_y, c.bottom);
    dev.move_to(0, 0);
    ui::mouse_poll();
    EXPECT_EQ(ui::mouse_x, c.left);
    EXPECT_EQ(ui::mouse_y, c.top);
  }
  // The check is made in game pixels, so 321 is refused at multiplier 2 as well, although the
  // screen is then 640 wide.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::SetMouseBounds(0, 0, 321, 199); }),
            "!SetMouseBounds: invalid co-ordinates, must be within (0,0) - (320,200)");
  EXPECT_EQ(testkit::fatal_message_of([] { ui::SetMouseBounds(0, 0, 319, 201); }),
            "!SetMouseBounds: invalid co-ordinates, must be within (0,0) - (320,200)");
}

TEST_P(CursorsAtMultiplier, SetMousePositionTakesGamePixelsClampedToTheGame) {
  struct Case {
    int x, y, want_x, want_y;
  } cases[] = {
      {0, 0, 0, 0},
      {100, 50, 100, 50},
      {319, 199, 319, 199},
      {500, 300, 319, 199},  // beyond the game: its last column and row
      {-5, -1, 0, 0},
  };
  // At multiplier 2, (500, 300) is clamped to (319, 199) first and then scaled to (638, 398).
  // Clamping after scaling would let it through as another position.
  for (const Case& c : cases) {
    ui::SetMousePosition(c.x, c.y);
    EXPECT_EQ(ui::mouse_x, c.want_x * m) << c.x << "," << c.y;
    EXPECT_EQ(ui::mouse_y, c.want_y * m) << c.x << "," << c.y;
    // The script's "mouse" record is in game pixels again.
    EXPECT_EQ(script::script_memory().read_i32(script::kMouseRecordAddress), c.want_x);
    EXPECT_EQ(script::script_memory().read_i32(script::kMouseRecordAddress + 4), c.want_y);
  }
}

TEST_P(CursorsAtMultiplier, HotspotsAreScaledOnce) {
  picture(12, 8 * m, 8 * m, 9);
  // The cursor is shown before its hotspot changes, so the change has to reach the pointer in use
  // as well as the table.
  ui::SetCursorMode(2);
  ui::ChangeCursorHotspot(2, 3, 5);
  EXPECT_EQ(data::game_definition.cursors[2].hotspot_x, 3 * m);
  EXPECT_EQ(data::game_definition.cursors[2].hotspot_y, 5 * m);
  gfx::BitmapPtr target(create_bitmap_ex(8, 320 * m, 200 * m));
  int cx = 0, cy = 0;
  // At multiplier 2 the mouse is at (100, 80) and the stored hotspot is (6, 10), giving a corner
  // of (94, 70). Scaling the hotspot twice would give (88, 60).
  pointer_corner(50 * m, 40 * m, cx, cy, target.get());
  EXPECT_EQ(cx, 50 * m - 3 * m) << "the shown cursor took the new hotspot";
  EXPECT_EQ(cy, 40 * m - 5 * m);
}

TEST_P(CursorsAtMultiplier, TheCrosshairDotsAreAMultiplierSquare) {
  data::game_definition.hotdot = 4;
  data::game_definition.hotdot_outer = 12;
  picture(14, 10 * m, 10 * m, 9);
  // Written straight to the table, so the value must already be in screen pixels, as
  // ChangeCursorHotspot would store it. It is set before SetMouseCursor shows the cursor.
  data::game_definition.cursors[4].hotspot_x = static_cast<int16_t>(5 * m);
  data::game_definition.cursors[4].hotspot_y = static_cast<int16_t>(4 * m);
  ui::SetMouseCursor(4);
  gfx::BitmapPtr got(create_bitmap_ex(8, 320 * m, 200 * m));
  clear_to_color(got.get(), 0);
  int cx = 0, cy = 0;
  // Drawn with its corner at (20, 20) game pixels.
  platform::set_mouse_device(nullptr);
  // The mouse position is the wanted corner plus the hotspot: at multiplier 2, 40 + 10 and 40 + 8.
  ui::mouse_x = 20 * m + 5 * m, ui::mouse_y = 20 * m + 4 * m;
  ui::mouse_set_draw_target(got.get());
  ui::mouse_draw(ui::kMouseShow);
  int w = 0, h = 0;
  ASSERT_TRUE(ui::mouse_drawn_rect(cx, cy, w, h));
  EXPECT_EQ(cx, 20 * m);
  // The painter: the picture, the centre dot on the hotspot and the four
  // outer dots one multiplier step away, each dot m x m pixels.
  gfx::BitmapPtr want(create_bitmap_ex(8, 320 * m, 200 * m));
  clear_to_color(want.get(), 0);
  auto fill = [&](int x, int y, int w2, int h2, int colour) {
    for (int j = 0; j < h2; j++)
      for (int i = 0; i < w2; i++) putpixel(want.get(), x + i, y + j, colour);
  };
  // At multiplier 2 the centre dot starts at (50, 48), and the outer ones at (52, 48), (50, 50),
  // (48, 48) and (50, 46), so the five squares touch without overlapping.
  const int ox = 20 * m, oy = 20 * m, hx = ox + 5 * m, hy = oy + 4 * m;
  fill(ox, oy, 10 * m, 10 * m, 9);
  fill(hx, hy, m, m, 4);
  for (auto d : {std::pair<int, int>{m, 0}, {0, m}, {-m, 0}, {0, -m}}) fill(hx + d.first, hy + d.second, m, m, 12);
  // The whole screen is compared, so a stray pixel outside the picture counts too. Counting first
  // gives one failure instead of one for each pixel.
  int differing = 0;
  for (int y = 0; y < 200 * m; y++)
    for (int x = 0; x < 320 * m; x++) differing += getpixel(got.get(), x, y) != getpixel(want.get(), x, y);
  EXPECT_EQ(differing, 0);
  ui::mouse_draw(ui::kMouseHide);
  ui::mouse_set_draw_target(nullptr);
  platform::set_mouse_device(&dev);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, CursorsAtMultiplier, ::testing::Values(1, 2));

}  // namespace

namespace {

// The pointer draws its picture after the picture has left the sprite cache:
// an item's picture the cache evicts, and a dynamic sprite a script deletes.
class PointerPicture : public Cursors {
 protected:
  void SetUp() override {
    Cursors::SetUp();
    // The depth is in bytes per pixel here, and in bits for display_depth below.
    data::game_definition.color_depth = 1;
    gfx::display_depth = 8;
    testkit::SpriteFileSpec spec;
    // Slot 2 is the item's picture: 8-bit, 4x3, every pixel 77.
    testkit::SpriteImage item{1, 4, 3, std::vector<uint8_t>(12, 77)};
    spec.slots = {testkit::patterned_sprite(1, 2, 2, 1), {}, item};
    const std::string path = dir.file("mwsprset.spr");
    testkit::write_file(path, testkit::build_sprite_file(spec));
    ASSERT_EQ(gfx::sprite_cache.open_file(path.c_str()), 0);
    target = create_bitmap_ex(8, 320, 200);
    // The background 5 differs from 77 and 99, the colours the tests count, so untouched pixels
    // are not mistaken for the pointer.
    clear_to_color(target, 5);
    ui::mouse_reset_state();
    ui::mouse_set_screen_size(320, 200);
    ui::mouse_set_draw_target(target);
  }
  // The pointer is hidden while its target is still attached, and the target is destroyed only
  // once detached.
  void TearDown() override {
    ui::mouse_draw(ui::kMouseHide);
    ui::mouse_set_draw_target(nullptr);
    ui::mouse_reset_state();
    destroy_bitmap(target);
    gfx::sprite_cache.evict_all();
    Cursors::TearDown();
  }
  // The pixels the pointer left at the top-left corner (the mouse is at 0, 0
  // and the hotspot at 0, 0).
  int pixels_of(int colour, int w, int h) {
    int n = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) n += getpixel(target, x, y) == colour;
    return n;
  }
  testkit::TempDir dir;
  BITMAP* target = nullptr;
};

}  // namespace

TEST_F(PointerPicture, AnItemPointerOutlivesTheCacheEvictingItsPicture) {
  chars[0].active_inventory = 1;
  data::game_definition.inventory_items[1].picture = 2;
  data::game_definition.inventory_items[1].hotspot_x = 0;
  data::game_definition.inventory_items[1].hotspot_y = 0;
  ui::SetCursorMode(ui::kModeUseInventory);
  ASSERT_EQ(ui::current_cursor(), ui::kModeUseInventory);
  ui::mouse_set_hotspot(0, 0);
  gfx::sprite_cache.evict_all();  // a long game, or a small cache
  // Makes sure the eviction really emptied the slot. Otherwise the drawing below could come from
  // the cache and prove nothing.
  ASSERT_EQ(gfx::sprite_cache.images[2], nullptr);
  ui::mouse_draw(ui::kMouseShow);
  EXPECT_EQ(pixels_of(77, 4, 3), 12) << "the item's picture is drawn whole";
}

TEST_F(PointerPicture, ADeletedCursorSpriteStillDrawsAndItsSlotIsFreeAgain) {
  BITMAP* picture = create_bitmap_ex(8, 3, 2);
  clear_to_color(picture, 99);
  // Beyond the three slots of the sprite file, so the sprite exists only as a dynamic one and
  // cannot be loaded again after deletion.
  const int slot = 40;
  gfx::add_dynamic_sprite(slot, picture);
  ui::ChangeCursorGraphic(0, slot);  // locks the sprite
  ui::SetCursorMode(0);
  ui::mouse_set_hotspot(0, 0);
  // Deletion succeeds although cursor 0 shows the sprite. The slot empties at once, while the
  // pointer must still have the pixels to draw.
  ASSERT_EQ(gfx::DeleteSprite(slot), 0);
  EXPECT_EQ(gfx::sprite_cache.images[slot], nullptr);
  EXPECT_EQ(gfx::sprite_cache.offsets[slot], gfx::SpriteCache::kNotFromFile) << "the slot can be given out again";
  ui::mouse_draw(ui::kMouseShow);
  EXPECT_EQ(pixels_of(99, 3, 2), 6) << "the pointer keeps the picture it showed";
}
