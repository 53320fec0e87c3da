// The palette commands against the rotation table, and the two shakes.
#include "gfx/screen_effects.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "render_test_host.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"

using namespace gfx;

namespace {

// Starts each test on an 8-bit display with a palette whose red is the entry number modulo 64,
// since an Allegro palette component holds 6 bits. Entries 9 to 13 thus carry their own index as
// red, and a rotation can be read straight off the red values. TearDown puts back the depth and
// the exit handler, which are globals.
class PaletteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    display_depth = 8;
    reset_render_state_fields();
    script::play_state.skipping_cutscene = 0;
    for (int i = 0; i < 256; i++) set_palette_entry(i, i % 64, 0, 0, game_palette());
  }
  void TearDown() override {
    display_depth = 0;
    base::set_exit_handler(nullptr);
  }
  std::vector<int> reds(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; i++) v.push_back(game_palette()[i].r);
    return v;
  }
};

// (10, 12) turns the entries (a, b, c) into (b, c, a), (12, 10) into (c, a, b);
// the changed range shows at once.
TEST_F(PaletteCommands, CyclePaletteRotatesTheRangeEitherWay) {
  struct Case {
    int start, end;
    std::vector<int> want;  // entries 9..13 afterwards
  };
  const Case cases[] = {
      {10, 12, {9, 11, 12, 10, 13}},
      {12, 10, {9, 12, 10, 11, 13}},
      {11, 11, {9, 10, 11, 12, 13}},
      {9, 13, {10, 11, 12, 13, 9}},
  };
  for (const Case& c : cases) {
    // The case before left its range rotated, so the table and the display both go back to the
    // start values; (11, 11), which changes nothing, would otherwise see the rotation of (12, 10).
    for (int i = 0; i < 256; i++) set_palette_entry(i, i % 64, 0, 0, game_palette());
    set_palette(game_palette());
    CyclePalette(c.start, c.end);
    EXPECT_EQ(reds(9, 13), c.want) << c.start << ", " << c.end;
    PALETTE shown;
    get_palette(shown);
    for (int i = 9; i <= 13; i++) EXPECT_EQ(shown[i].r, c.want[static_cast<size_t>(i - 9)]) << c.start << ", " << c.end;
  }
  EXPECT_EQ(testkit::fatal_message_of([] { CyclePalette(-1, 5); }), "!CyclePalette: start and end must be 0-255");
  EXPECT_EQ(testkit::fatal_message_of([] { CyclePalette(0, 256); }), "!CyclePalette: start and end must be 0-255");
}

TEST_F(PaletteCommands, SetPalRGBSetsAndShowsOneEntryAndRefusesOthers) {
  SetPalRGB(200, 1, 2, 3);
  EXPECT_EQ(game_palette()[200].r, 1);
  EXPECT_EQ(game_palette()[200].g, 2);
  EXPECT_EQ(game_palette()[200].b, 3);
  PALETTE shown;
  get_palette(shown);
  EXPECT_EQ(shown[200].g, 2);
  for (int bad : {-1, 256, 100000})
    EXPECT_EQ(testkit::fatal_message_of([bad] { SetPalRGB(bad, 0, 0, 0); }), "!SetPalRGB: index must be 0-255");
}

// A host whose display is a memory bitmap, copied at every sound poll.
class ShakeHost : public QuietRenderHost {
 public:
  BITMAP* display() override { return screen_bitmap; }
  void poll_sound() override {
    // The shake moves the picture in this one bitmap, so every step needs its own copy; kept
    // pointers would all show the last step.
    BitmapPtr copy(create_bitmap_ex(8, screen_bitmap->w, screen_bitmap->h));
    blit(screen_bitmap, copy.get(), 0, 0, 0, 0, copy->w, copy->h);
    shots.push_back(std::move(copy));
  }
  void end_skip_until_character_stops() override { skip_ended++; }
  BITMAP* screen_bitmap = nullptr;
  std::vector<BitmapPtr> shots;
  int skip_ended = 0;
};

TEST_F(PaletteCommands, ShakeScreenMovesTheDisplayDownOnOddSteps) {
  set_color_depth(8);
  BitmapPtr display(create_bitmap_ex(8, 8, 12));
  // Row y gets colour 100 + y, so a single pixel tells how far the picture has moved.
  for (int y = 0; y < 12; y++) hline(display.get(), 0, y, 7, 100 + y);
  ShakeHost host;
  host.screen_bitmap = display.get();
  set_render_host(&host);
  set_screen_globals(16, 24, 8, 12);  // vertical multiplier 2
  // The lambda captures nothing, so its counter needs static storage; the separate assignment
  // resets it should the test run twice in one process.
  static int waits;
  waits = 0;
  shake_step_wait = [](int ms) {
    EXPECT_EQ(ms, 50);
    waits++;
  };
  ShakeScreen(2);
  ASSERT_EQ(host.shots.size(), 40u);
  EXPECT_EQ(waits, 40);
  EXPECT_EQ(host.skip_ended, 1);
  for (size_t i = 0; i < host.shots.size(); i++) {
    // Index 0 is step 1, an odd one: amount 2 times multiplier 2 moves the picture down 4 rows, so
    // row 4 shows 100 and row 11 shows 107. Rows 0 to 3 are left unchecked on such steps.
    const int offset = i % 2 == 0 ? 4 : 0;  // step i + 1
    for (int y = offset; y < 12; y++) EXPECT_EQ(getpixel(host.shots[i].get(), 3, y), 100 + y - offset) << i << ", " << y;
  }
  // Step 40 is even, so the picture ends in place. Rows 8 to 11, pushed off the bottom by the odd
  // steps, must be back too.
  for (int y = 0; y < 12; y++) EXPECT_EQ(getpixel(display.get(), 3, y), 100 + y);
  // Nothing while a cutscene is skipped.
  script::play_state.skipping_cutscene = 1;
  ShakeScreen(2);
  EXPECT_EQ(host.shots.size(), 40u);
  script::play_state.skipping_cutscene = 0;
  // The host and its bitmap are locals, so the globals have to let go of them before the test
  // returns.
  shake_step_wait = nullptr;
  set_render_host(nullptr);
  set_screen_globals(320, 200, 320, 200);
}

TEST_F(PaletteCommands, ShakeScreenBackgroundStoresItsValuesAndRefusesShortDelays) {
  ShakeScreenBackground(2, 5, 10);
  EXPECT_EQ(script::play_state.shake_delay, 2);
  EXPECT_EQ(script::play_state.shake_amount, 5);
  EXPECT_EQ(script::play_state.shake_frames_left, 10);
  for (int bad : {1, 0, -4})
    EXPECT_EQ(testkit::fatal_message_of([bad] { ShakeScreenBackground(bad, 5, 10); }),
              "!ShakeScreenBackground: invalid delay parameter");
}

}  // namespace
