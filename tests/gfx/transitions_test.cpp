// The instant room transition and the game palette, on the graphics
// library's current palette (no display needed).
#include "gfx/transitions.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal.h"
#include "gfx/draw.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"

using namespace gfx;

namespace {

RGB colour_of(int i) { return RGB{static_cast<unsigned char>(i % 64), static_cast<unsigned char>((i * 3) % 64), 17, 0}; }

// Where the current palette differs from `expected`; empty when it does not.
std::string palette_difference(const RGB* expected) {
  PALETTE now;
  get_palette(now);
  for (int i = 0; i < PAL_SIZE; i++)
    if (now[i].r != expected[i].r || now[i].g != expected[i].g || now[i].b != expected[i].b)
      return "entry " + std::to_string(i) + ": " + std::to_string(now[i].r) + "," + std::to_string(now[i].g) + "," +
             std::to_string(now[i].b);
  return "";
}

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    for (int i = 0; i < PAL_SIZE; i++) shown[i] = colour_of(i);
    set_palette_range(shown, 0, PAL_SIZE - 1, FALSE);
    saved_effect = script::play_state.fade_effect;
    saved_tint = script::play_state.screen_tint;
  }
  void TearDown() override {
    script::play_state.fade_effect = saved_effect;
    script::play_state.screen_tint = saved_tint;
    set_palette_range(default_palette, 0, PAL_SIZE - 1, FALSE);
    base::set_exit_handler(nullptr);
  }
  PALETTE shown;
  int saved_effect = 0, saved_tint = -1;
};

// Leaving a room instantly (or under a screen tint, which makes every
// transition instant) blacks out all 256 colours at once; the other exits
// are the fades', the box's, the dissolve's and the crossfade's own.
TEST_F(TransitionTest, TheInstantExitBlacksOutTheWholePalette) {
  struct Case {
    int effect, tint;
    bool black;
  } cases[] = {
      {kTransitionInstant, -1, true},  {kTransitionInstant, 0x203040, true}, {kTransitionFade, 0, true},
      {kTransitionBoxOut, 0x10, true}, {kTransitionCrossfade, 5, true},       {kTransitionFade, -1, false},
      {kTransitionDissolve, -1, false}, {kTransitionBoxOut, -1, false},      {kTransitionCrossfade, -1, false},
      {9, -1, false},
  };
  for (const Case& c : cases) {
    set_palette_range(shown, 0, PAL_SIZE - 1, FALSE);
    script::play_state.fade_effect = c.effect;
    script::play_state.screen_tint = c.tint;
    room_exit_transition();
    EXPECT_EQ(palette_difference(c.black ? black_palette : shown), "") << c.effect << " tint " << c.tint;
  }
}

// The game palette is the record scripts see; applying it shows all 256
// entries, a component beyond what the display can show held at 63.
TEST_F(TransitionTest, ApplyingTheGamePaletteShowsTheRecord) {
  RGB* game = game_palette();
  for (int i = 0; i < PAL_SIZE; i++) game[i] = colour_of(255 - i);
  game[7] = RGB{64, 200, 255, 0};
  set_palette_range(black_palette, 0, PAL_SIZE - 1, FALSE);
  apply_game_palette();
  PALETTE expected;
  for (int i = 0; i < PAL_SIZE; i++) expected[i] = colour_of(255 - i);
  expected[7] = RGB{63, 63, 63, 0};
  EXPECT_EQ(palette_difference(expected), "");
  // The record itself is left as the scripts wrote it.
  EXPECT_EQ(game[7].g, 200);
}

// Out and in again instantly: black between the rooms, then the game
// palette as it stands.
TEST_F(TransitionTest, OutAndInAgainInstantly) {
  RGB* game = game_palette();
  for (int i = 0; i < PAL_SIZE; i++) game[i] = colour_of(i * 7);
  script::play_state.fade_effect = kTransitionInstant;
  script::play_state.screen_tint = -1;
  room_exit_transition();
  EXPECT_EQ(palette_difference(black_palette), "");
  apply_game_palette();
  EXPECT_EQ(palette_difference(game), "");
}

}  // namespace
