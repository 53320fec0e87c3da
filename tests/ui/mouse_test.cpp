/*
 * Drives the mouse driver through a scripted device: a test moves the device or presses its
 * buttons, calls mouse_poll or mouse_draw, and reads back the driver's globals or the pixels of a
 * memory bitmap. Device units are not pixels: at a width of 320, two units make one column. The
 * driver's state is global, so the fixture resets it before and after each test. The pointer tests
 * add a patterned screen and a copy of it, which show how many pixels the pointer changed and
 * whether hiding it puts them back.
 */
#include "ui/mouse.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/mouse_device.h"

namespace {

class MouseDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static is set by the first test only, so Allegro is installed once per process.
    // SYSTEM_NONE needs no display.
    static bool installed = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
    ASSERT_TRUE(installed);
    set_color_depth(8);
    ui::mouse_reset_state();
    platform::set_mouse_device(&dev);
  }
  void TearDown() override {
    ui::mouse_reset_state();
    // dev dies with the fixture, so the driver has to let go of it here.
    platform::set_mouse_device(nullptr);
  }
  // Start-up's limits for a base size (the horizontal range is doubled).
  void start(int width, int height, int base_w, int base_h) {
    ui::mouse_set_screen_size(width, height);
    ui::mouse_set_limits(0, 0, base_w - 1, base_h - 1);
  }
  platform::ScriptedMouseDevice dev;
};

TEST_F(MouseDriver, DetectNeedsADevice) {
  EXPECT_EQ(ui::mouse_detect(), 2);
  // A device that is set but reports no mouse gives the same 0 as a null device.
  platform::ScriptedMouseDevice none(0);
  platform::set_mouse_device(&none);
  EXPECT_EQ(ui::mouse_detect(), 0);
  platform::set_mouse_device(nullptr);
  EXPECT_EQ(ui::mouse_detect(), 0);
}

TEST_F(MouseDriver, LimitsDoubleTheHorizontalRange) {
  start(320, 200, 320, 200);
  EXPECT_EQ(dev.hlo, 0);
  EXPECT_EQ(dev.hhi, 638);
  EXPECT_EQ(dev.vhi, 199);
}

// Every row of the conversion table, through the poll.
TEST_F(MouseDriver, PollConvertsByTheTable) {
  struct Case {
    int w, h, cx, dy, x, y;
  } cases[] = {
      {320, 200, 638, 199, 319, 199}, {320, 200, 3, 0, 1, 0},         // odd units round down
      {640, 400, 300, 150, 300, 300}, {960, 600, 100, 50, 150, 150},  //
      {800, 240, 333, 100, 333, 120}, {640, 480, 10, 100, 10, 240},   //
      {640, 600, 10, 150, 10, 450},   {1024, 768, 1000, 700, 1000, 700},
  };
  for (const Case& c : cases) {
    ui::mouse_set_screen_size(c.w, c.h);
    // The limits go straight to the device and are wide enough for the largest count used, 1000.
    // At 960 x 600, 100 units give 100 * 3 / 2 = 150 across and 50 give 50 * 3 = 150 down.
    dev.set_hlimits(0, 4000);
    dev.set_vlimits(0, 4000);
    dev.move_to(c.cx, c.dy);
    ui::mouse_poll();
    EXPECT_EQ(ui::mouse_x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(ui::mouse_y, c.y) << c.w << "x" << c.h;
  }
}

TEST_F(MouseDriver, PollStaysOnTheScreen) {
  // 800x600 at base 400x300: 3 * dy reaches 897 rows.
  start(800, 600, 400, 300);
  dev.move_to(5000, 299);
  ui::mouse_poll();
  EXPECT_EQ(ui::mouse_x, 798);  // the last column the doubled range reaches
  EXPECT_EQ(ui::mouse_y, 599);
}

TEST_F(MouseDriver, BoundsApplyUnlessADialogIsOpen) {
  start(320, 200, 320, 200);
  ui::mouse_set_bounds(10, 20, 100, 150);
  dev.move_to(0, 199);
  ui::mouse_poll();
  EXPECT_EQ(ui::mouse_x, 10);
  EXPECT_EQ(ui::mouse_y, 150);
  ui::dialog_windows_open = 1;
  // The device has not moved: the poll before changed only the reported position, so the same 0
  // and 199 now come through without the bounds.
  ui::mouse_poll();
  EXPECT_EQ(ui::mouse_x, 0);
  EXPECT_EQ(ui::mouse_y, 199);
  ui::dialog_windows_open = 0;
  // SetMouseBounds(0, 0, 0, 0) at multiplier 1 gives the whole screen.
  ui::mouse_set_bounds(0, 0, 319, 199);
  dev.move_to(638, 199);
  ui::mouse_poll();
  EXPECT_EQ(ui::mouse_x, 319);
  EXPECT_EQ(ui::mouse_y, 199);
}

TEST_F(MouseDriver, SuspendedPollChangesNothing) {
  start(320, 200, 320, 200);
  dev.move_to(100, 50);
  ui::mouse_polling_suspended = 1;
  ui::mouse_poll();
  // Still the zeros from the reset in SetUp; a poll would have given 50 and 50.
  EXPECT_EQ(ui::mouse_x, 0);
  EXPECT_EQ(ui::mouse_y, 0);
}

TEST_F(MouseDriver, SetPositionIsWhatTheNextPollReads) {
  struct Size {
    int w, h;
  } sizes[] = {{320, 200}, {640, 480}, {960, 600}, {800, 240}, {640, 400}};
  for (const Size& sz : sizes) {
    start(sz.w, sz.h, sz.w, sz.h);
    dev.set_hlimits(0, 4000);
    dev.set_vlimits(0, 4000);
    // Every pixel the table can give, in both directions.
    for (int u = 0; u < 700; u += 7) {
      // Pixels are made from device units because some modes skip pixels: at 600 rows y goes in
      // threes, so row 1 could not come back. At 320 x 200, u = 7 gives pixel (3, 2).
      int x = platform::mouse_units_to_x(u, sz.w), y = platform::mouse_units_to_y(u / 3, sz.h);
      if (x >= sz.w || y >= sz.h) continue;
      ui::mouse_set_position(x, y);
      ui::mouse_poll();
      EXPECT_EQ(ui::mouse_x, x) << sz.w << "x" << sz.h;
      EXPECT_EQ(ui::mouse_y, y) << sz.w << "x" << sz.h;
    }
  }
  // The table's own values where it is exact: 2 * x at 320, y / 2 at 400.
  start(320, 400, 320, 400);
  ui::mouse_set_position(100, 50);
  EXPECT_EQ(dev.cx(), 200);
  EXPECT_EQ(dev.dx(), 25);
  start(320, 200, 320, 200);
  int calls = dev.set_position_calls;
  ui::mouse_set_position(320, 10);  // outside: ignored
  ui::mouse_set_position(10, -1);
  EXPECT_EQ(dev.set_position_calls, calls);
  ui::mouse_set_position(0, 0);
  EXPECT_EQ(dev.cx(), 0);
  EXPECT_EQ(dev.dx(), 0);
}

TEST_F(MouseDriver, BothButtonsThenNone) {
  dev.press(0);
  dev.press(1);
  // Both presses are pending and come out together as 2. Reading them takes them, so the next call
  // gives -1.
  EXPECT_EQ(ui::mouse_button_pressed(), 2);
  EXPECT_EQ(ui::mouse_button_pressed(), -1);
  dev.press(1);
  EXPECT_EQ(ui::mouse_button_pressed(), 1);
  dev.press(0);
  EXPECT_EQ(ui::mouse_button_pressed(), 0);
  EXPECT_EQ(ui::mouse_last_press(), 0);
  // Holding 2 means button 1 alone, as in a bit mask. Held reads as -1, not 1, and a button number
  // out of range reads as not held.
  dev.hold(2);
  EXPECT_EQ(ui::mouse_button_down(1), -1);
  EXPECT_EQ(ui::mouse_button_down(0), 0);
  EXPECT_EQ(ui::mouse_button_down(7), 0);
}

class MousePointer : public MouseDriver {
 protected:
  void SetUp() override {
    MouseDriver::SetUp();
    start(320, 200, 320, 200);
    screen_bmp = create_bitmap_ex(8, 320, 200);
    // The values run from 1 to 250, so neither the masked 0 nor the pointer's 255 occurs and each
    // pointer pixel drawn counts in differing().
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) putpixel(screen_bmp, x, y, (x * 7 + y * 3) % 250 + 1);
    before = create_bitmap_ex(8, 320, 200);
    blit(screen_bmp, before, 0, 0, 0, 0, 320, 200);
    pointer = create_bitmap_ex(8, 8, 6);
    clear_to_color(pointer, 255);
    putpixel(pointer, 0, 0, 0);  // masked
    ui::mouse_set_pointer_image(0, pointer);
    ui::mouse_set_draw_target(screen_bmp);
  }
  void TearDown() override {
    // The driver is reset first, while the bitmaps it was given still exist.
    MouseDriver::TearDown();
    destroy_bitmap(screen_bmp);
    destroy_bitmap(before);
    destroy_bitmap(pointer);
  }
  // Holds for a width of 320 only, where a column is two device units.
  void put(int x, int y) { dev.move_to(x * 2, y); }
  int differing() {
    int n = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) n += getpixel(screen_bmp, x, y) != getpixel(before, x, y);
    return n;
  }
  BITMAP* screen_bmp = nullptr;
  BITMAP* before = nullptr;
  BITMAP* pointer = nullptr;
};

TEST_F(MousePointer, ShowDrawsMaskedAtTheHotspotAndHideRestores) {
  // The corner is the position less the hotspot, (48, 39), so the 8 x 6 pointer covers columns 48
  // to 55 and rows 39 to 44.
  ui::mouse_set_hotspot(2, 1);
  put(50, 40);
  ui::mouse_draw(ui::kMouseShow);
  EXPECT_TRUE(ui::mouse_pointer_shown());
  EXPECT_EQ(getpixel(screen_bmp, 48, 39), getpixel(before, 48, 39));  // the masked corner
  EXPECT_EQ(getpixel(screen_bmp, 49, 39), 255);
  EXPECT_EQ(getpixel(screen_bmp, 55, 44), 255);
  EXPECT_EQ(getpixel(screen_bmp, 56, 44), getpixel(before, 56, 44));
  EXPECT_EQ(differing(), 8 * 6 - 1);
  ui::mouse_draw(ui::kMouseShow);  // twice draws once
  // Had the second show saved the background again, it would have saved the pointer itself, and
  // hiding would put that back.
  ui::mouse_draw(ui::kMouseHide);
  EXPECT_EQ(differing(), 0);
  ui::mouse_draw(ui::kMouseHide);  // while hidden: nothing
  EXPECT_EQ(differing(), 0);
}

TEST_F(MousePointer, MoveRedrawsOnlyWhenTheCornerChanges) {
  put(10, 10);
  ui::mouse_draw(ui::kMouseMove);  // hidden: only polls
  EXPECT_EQ(ui::mouse_x, 10);
  EXPECT_EQ(differing(), 0);
  ui::mouse_draw(ui::kMouseShow);
  put(100, 100);
  ui::mouse_draw(ui::kMouseMove);
  EXPECT_EQ(getpixel(screen_bmp, 12, 12), getpixel(before, 12, 12));
  EXPECT_EQ(getpixel(screen_bmp, 102, 102), 255);
  // A poll between two draws does not leave the old pointer behind.
  put(200, 150);
  ui::mouse_poll();
  // The poll has already stored the new position, so the redraw must restore at the corner last
  // drawn, not at the position last polled.
  ui::mouse_draw(ui::kMouseMove);
  EXPECT_EQ(getpixel(screen_bmp, 102, 102), getpixel(before, 102, 102));
  ui::mouse_draw(ui::kMouseHide);
  EXPECT_EQ(differing(), 0);
}

TEST_F(MousePointer, EdgesSaveAndRestoreOnlyTheScreenPart) {
  // The pointer's top-left pixel is masked: a 3x2 part shows 5 pixels.
  struct Case {
    int x, y, shown;
  } cases[] = {{317, 198, 5}, {319, 199, 0}, {316, 0, 4 * 6 - 1}, {0, 0, 8 * 6 - 1}};
  // At (317, 198) three columns and two rows are left, 3 * 2 - 1 = 5. At (319, 199) only the
  // masked pixel is on the screen, so nothing shows.
  for (const Case& c : cases) {
    put(c.x, c.y);
    ui::mouse_draw(ui::kMouseShow);
    EXPECT_EQ(differing(), c.shown) << c.x << "," << c.y;
    ui::mouse_draw(ui::kMouseHide);
    EXPECT_EQ(differing(), 0) << c.x << "," << c.y;
  }
}

TEST_F(MousePointer, NothingOfNoSizeOrNoImageIsDrawn) {
  // A hotspot left of the pointer puts its corner beyond the right edge.
  ui::mouse_set_hotspot(-30, -30);
  put(310, 190);
  ui::mouse_draw(ui::kMouseShow);
  EXPECT_EQ(differing(), 0);
  ui::mouse_draw(ui::kMouseHide);
  EXPECT_EQ(differing(), 0);
  ui::mouse_set_hotspot(0, 0);
  ui::mouse_set_pointer_image(0, nullptr);
  ui::mouse_draw(ui::kMouseShow);
  ui::mouse_draw(ui::kMouseHide);
  EXPECT_EQ(differing(), 0);
}

}  // namespace
