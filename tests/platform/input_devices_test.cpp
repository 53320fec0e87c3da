/*
 * Checks the input helpers without opening a display or a real device: translation between two key
 * numberings, scripted key and mouse devices, conversion between mouse units and screen pixels,
 * and the seeded random sequence. The conversions are checked in both directions, with tables for
 * the irregular cases and loops for the regular ranges.
 */
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "platform/random.h"

using namespace platform;

TEST(KeyTable, SameBelowTheNewKeys) {
  for (int i = 0; i <= 102; i++) EXPECT_EQ(allegro_to_key40(i), i) << i;
}

TEST(KeyTable, ModifiersMoveBackToTheirOldNumbers) {
  struct Case {
    int index44, index40;
  } cases[] = {
      {115, 103},  // left Shift
      {116, 104},  // right Shift
      {117, 105},  // left Ctrl
      {118, 106},  // right Ctrl
      {119, 107},  // Alt
      {124, 112},  // Scroll Lock
      {126, 114},  // Caps Lock
      {104, 60},   // backquote: the tilde key
      {105, 68},   // semicolon: the colon key
      {103, 0},    // keypad equals: no such key
      {106, 0},
      {110, 0},
      {127, 0},
      {-1, 0},
      {300, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allegro_to_key40(c.index44), c.index40) << c.index44;
    // Only numbers from 103 up are checked backwards. Below that the mapping is not one to one:
    // 104 becomes 60, but 60 translates back to itself, and several keys share 0.
    if (c.index40 >= 103) {
      EXPECT_EQ(key40_to_allegro(c.index40), c.index44) << c.index40;
    }
  }
  EXPECT_EQ(key40_to_allegro(0), 0);
  // 114 is the highest old number tested with a key of its own; 115 lies past the table and gives
  // 0, as negative numbers do.
  EXPECT_EQ(key40_to_allegro(115), 0);
  EXPECT_EQ(key40_to_allegro(-3), 0);
  EXPECT_EQ(key40_to_allegro(24), 24);
}

TEST(ScriptedKeys, QueueAndStatesOutsideTheTable) {
  ScriptedKeySource k;
  EXPECT_FALSE(k.keypressed());
  k.type(1, 'a');
  EXPECT_TRUE(k.keypressed());
  // The scan code sits above the low byte and the character in it: 256 + 97 = 353.
  EXPECT_EQ(k.readkey(), (1 << 8) | 'a');
  k.set_state(107, 1);
  k.set_state(115, 1);  // ignored
  EXPECT_EQ(k.key_state(107), 1);
  EXPECT_EQ(k.key_state(115), 0);
  EXPECT_EQ(k.key_state(-1), 0);
}

// Every size is tried on both axes. Fractions are cut: 5 units at width 960 are 7.5, giving 7, and
// 199 at height 480 are 477.6, giving 477. A size without a scale on that axis passes the units
// through, as 800 does.
TEST(MouseUnits, DriverToScreenTable) {
  struct Case {
    int units, size, x, y;
  } cases[] = {
      {639, 320, 319, 639}, {1, 320, 0, 1},  {638, 640, 638, 638}, {5, 960, 7, 5},
      {100, 800, 100, 100}, {10, 240, 10, 12}, {99, 400, 99, 198},  {199, 480, 199, 477},
      {199, 600, 199, 597}, {7, 200, 7, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mouse_units_to_x(c.units, c.size), c.x) << c.units << " " << c.size;
    EXPECT_EQ(mouse_units_to_y(c.units, c.size), c.y) << c.units << " " << c.size;
  }
}

TEST(MouseUnits, TheInverseGivesBackEveryReachablePixel) {
  for (int size : {320, 640, 960, 800, 200, 240, 400, 480, 600}) {
    for (int u = 0; u < 2000; u++) {
      int x = mouse_units_to_x(u, size);
      // The round trip starts from a pixel, not from units, because several units can share a
      // pixel: at width 320 both 200 and 201 give 100.
      EXPECT_EQ(mouse_units_to_x(mouse_units_reaching_x(x, size), size), x) << size << " " << u;
      int y = mouse_units_to_y(u, size);
      EXPECT_EQ(mouse_units_to_y(mouse_units_reaching_y(y, size), size), y) << size << " " << u;
    }
  }
  EXPECT_EQ(mouse_units_reaching_x(100, 320), 200);  // the table's 2 * x
  EXPECT_EQ(mouse_units_reaching_x(100, 640), 100);
  EXPECT_EQ(mouse_units_reaching_y(101, 400), 51);   // unreachable: rounds up to 102
  EXPECT_EQ(mouse_units_reaching_x(-5, 320), 0);
}

TEST(ScriptedMouse, LimitsHoldThePositionAndPressesClear) {
  ScriptedMouseDevice m;
  int buttons = 0;
  // A nonzero result means a mouse is present; the device built with 0 below reports none.
  EXPECT_NE(m.reset(&buttons), 0);
  EXPECT_EQ(buttons, 2);
  m.set_hlimits(0, 100);
  m.set_vlimits(10, 50);
  m.move_to(500, 0);
  // Positions are clamped to the limits: 500 drops to 100 across, and 0 rises to 10 down.
  EXPECT_EQ(m.cx(), 100);
  EXPECT_EQ(m.dx(), 10);
  m.press(1, 2);
  EXPECT_EQ(m.presses(1), 2);
  // Reading the count clears it, so each press is reported once.
  EXPECT_EQ(m.presses(1), 0);
  EXPECT_EQ(m.presses(7), 0);
  ScriptedMouseDevice none(0);
  EXPECT_EQ(none.reset(&buttons), 0);
}

TEST(Random, SameSeedSameSequence) {
  random_seed(1234);
  std::vector<int32_t> a;
  for (int i = 0; i < 50; i++) a.push_back(random_next());
  random_seed(1234);
  for (int i = 0; i < 50; i++) EXPECT_EQ(random_next(), a[i]);
  random_seed(1235);
  int same = 0;
  for (int i = 0; i < 50; i++) same += random_next() == a[i];
  // Two different sequences may agree by chance in a place or two, so a few equal values are
  // tolerated.
  EXPECT_LT(same, 3);
  for (int32_t v : a) EXPECT_GE(v, 0);
}
