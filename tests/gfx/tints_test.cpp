// The tint and hue blenders at each depth against the library's hue,
// saturation and value, and the two tint commands' checks and stored values.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "gfx/blenders.h"
#include "gfx/dirty.h"
#include "gfx/transition_commands.h"
#include "render_test_host.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"

using namespace gfx;

namespace {

// Hue and saturation of (r, g, b), value of (pr, pg, pb) less `darken`,
// within 0..1.
void hue_of(int r, int g, int b, int pr, int pg, int pb, float darken, int& or_, int& og, int& ob) {
  // The hue and saturation come from the first colour and the value only from the second, so `s`,
  // `ph` and `ps` never mix. A grey or black first colour has saturation 0 and yields a plain grey
  // of the pixel's brightness.
  float h, s, v, ph, ps, pv;
  rgb_to_hsv(r, g, b, &h, &s, &v);
  rgb_to_hsv(pr, pg, pb, &ph, &ps, &pv);
  pv -= darken;
  // At level 0 the caller passes a `darken` of 1, so no value can stay above 0 and the result is
  // black.
  if (pv < 0) pv = 0;
  if (pv > 1) pv = 1;  // levels above 250 do not brighten past white
  hsv_to_rgb(h, s, pv, &or_, &og, &ob);
}

// Runs 3 depths x 4 tints x 4 pixels x 5 levels, 240 combinations, and checks both blenders in
// each.
TEST(TintBlenders, EveryDepthTakesTheTintsHueAndThePixelsValue) {
  // Must come before any makecol_depth or getr_depth, which pack and unpack by the library's
  // global channel shifts.
  testkit::start_allegro_headless();
  struct Colour {
    int r, g, b;
  };
  const Colour tints[] = {{255, 0, 0}, {40, 200, 90}, {0, 0, 0}, {250, 250, 250}};
  const Colour pixels[] = {{10, 20, 30}, {255, 255, 255}, {128, 64, 200}, {0, 0, 0}};
  // 0 takes the whole value away, 249 takes 0.004, 250 nothing, and 255 gives a `darken` of -0.02,
  // which reaches the upper clamp.
  const int levels[] = {0, 100, 249, 250, 255};
  using Blender = unsigned long (*)(unsigned long, unsigned long, unsigned long);
  struct Depth {
    int depth;
    Blender tint, hue;
  } depths[] = {{15, tint_blender15, hue_blender15}, {16, tint_blender16, hue_blender16}, {32, tint_blender32, hue_blender32}};
  for (const Depth& d : depths)
    for (const Colour& t : tints)
      for (const Colour& p : pixels)
        for (int n : levels) {
          SCOPED_TRACE(std::to_string(d.depth) + " bits, level " + std::to_string(n));
          const unsigned long x = static_cast<unsigned long>(makecol_depth(d.depth, t.r, t.g, t.b));
          unsigned long y = static_cast<unsigned long>(makecol_depth(d.depth, p.r, p.g, p.b));
          if (d.depth == 32) y |= 0x5Aul << 24;  // an alpha byte, which stays
          // The channels are read back from the packed colours because 15 and 16 bits lose
          // precision: a red of 10 comes back as 8. Expectations built from the table's own
          // numbers would not match what the blenders receive.
          const int yr = getr_depth(d.depth, static_cast<int>(y)), yg = getg_depth(d.depth, static_cast<int>(y)),
                    yb = getb_depth(d.depth, static_cast<int>(y));
          const int xr = getr_depth(d.depth, static_cast<int>(x)), xg = getg_depth(d.depth, static_cast<int>(x)),
                    xb = getb_depth(d.depth, static_cast<int>(x));
          int r, g, b;
          // Level 100 darkens by 1 - 100 / 250 = 0.6, so a white pixel under the pure red tint at
          // 32 bits becomes about (102, 0, 0).
          hue_of(xr, xg, xb, yr, yg, yb, 1.0f - static_cast<float>(n) / 250.0f, r, g, b);
          unsigned long want = static_cast<unsigned long>(makecol_depth(d.depth, r, g, b));
          if (d.depth == 32) want |= 0x5Aul << 24;
          // The tint goes first and the pixel second; only the pixel carries the alpha byte, so
          // swapped arguments would fail here.
          EXPECT_EQ(d.tint(x, y, static_cast<unsigned long>(n)), want);
          // The hue blender is expected to ignore the level: the same colour is wanted for every
          // `n`.
          hue_of(xr, xg, xb, yr, yg, yb, 0.0f, r, g, b);
          want = static_cast<unsigned long>(makecol_depth(d.depth, r, g, b));
          if (d.depth == 32) want |= 0x5Aul << 24;
          EXPECT_EQ(d.hue(x, y, static_cast<unsigned long>(n)), want);
        }
}

class TintCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    reset_render_state_fields();
  }
  void TearDown() override {
    reset_render_state_fields();
    base::set_exit_handler(nullptr);
  }
  // Takes a plain function pointer, so the lambdas passed in cannot capture. A command that
  // accepts its arguments yields an empty string, which fails the comparison with the message.
  static std::string fatal_of(void (*f)()) {
    try {
      f();
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "";
  }
};

TEST_F(TintCommands, SetAmbientTintStoresTheTintAndChecksItsRanges) {
  // Opacity is stored as given, while luminance is scaled by 2.5 and truncated: 99 gives 247.5,
  // stored as 247, and 41 gives 102.5, stored as 102.
  struct Case {
    int r, g, b, opacity, luminance, stored_luminance;
  } good[] = {{255, 0, 128, 50, 100, 250}, {0, 0, 0, 0, 0, 0}, {10, 20, 30, 100, 99, 247}, {1, 2, 3, 4, 41, 102}};
  for (const Case& c : good) {
    SetAmbientTint(c.r, c.g, c.b, c.opacity, c.luminance);
    const script::PlayState& s = script::play_state;
    EXPECT_EQ(s.ambient_tint_red, c.r);
    EXPECT_EQ(s.ambient_tint_green, c.g);
    EXPECT_EQ(s.ambient_tint_blue, c.b);
    EXPECT_EQ(s.ambient_tint_level, c.opacity);
    EXPECT_EQ(s.ambient_tint_luminance, c.stored_luminance);
  }
  const char* const text = "!SetTint: invalid parameter. R,G,B must be 0-255, opacity & luminance 0-100";
  // Each call puts a single argument out of range and leaves the others at 0, so a failure points
  // to one check.
  EXPECT_EQ(fatal_of([] { SetAmbientTint(256, 0, 0, 0, 0); }), text);
  EXPECT_EQ(fatal_of([] { SetAmbientTint(0, -1, 0, 0, 0); }), text);
  EXPECT_EQ(fatal_of([] { SetAmbientTint(0, 0, 300, 0, 0); }), text);
  EXPECT_EQ(fatal_of([] { SetAmbientTint(0, 0, 0, 101, 0); }), text);
  EXPECT_EQ(fatal_of([] { SetAmbientTint(0, 0, 0, 0, -5); }), text);
  // 102 comes from the last entry of `good`, so appending or reordering cases changes this number.
  EXPECT_EQ(script::play_state.ambient_tint_luminance, 102);  // left as it was
}

TEST_F(TintCommands, TintScreenPacksPercentagesAndZeroSwitchesOff) {
  // Each percentage is scaled by 2.5 and truncated, with red in the low byte, then green, then
  // blue: 40, 60, 100 become 100, 150, 250. All zeros store -1 rather than a packed 0, which the
  // room exit would still take as a tint.
  struct Case {
    int r, g, b, stored;
  } cases[] = {{100, 0, 0, 250}, {0, 100, 0, 250 << 8}, {40, 60, 100, 100 | 150 << 8 | 250 << 16}, {1, 0, 0, 2}, {0, 0, 0, -1}};
  for (const Case& c : cases) {
    // Resets the dirty record before each case, so the whole-screen mark checked below is not left
    // over from the previous one.
    dirty_init(10);
    dirty_copy_and_reset(0, 0, nullptr, nullptr);
    TintScreen(c.r, c.g, c.b);
    EXPECT_EQ(script::play_state.screen_tint, c.stored) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(dirty_rect_count, kWholeScreenDirty);
  }
  const char* const text = "!TintScreen: RGB values must be 0-100";
  EXPECT_EQ(fatal_of([] { TintScreen(101, 0, 0); }), text);
  EXPECT_EQ(fatal_of([] { TintScreen(0, -1, 0); }), text);
  EXPECT_EQ(fatal_of([] { TintScreen(0, 0, 1000); }), text);
  // Relies on the all-zero case running last; the rejected calls must leave its -1 in place.
  EXPECT_EQ(script::play_state.screen_tint, -1);
}

// The transition and tint commands are in their table under their names.
TEST(TransitionCommands, TheTableNamesTheFiveCommands) {
  std::vector<std::string> names;
  for (const script::ScriptCommand& c : transition_script_commands()) names.push_back(c.name);
  // Compares whole vectors, so the order and number of commands matter as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"FadeIn", "FadeOut", "SetScreenTransition", "SetAmbientTint", "TintScreen"}));
}

}  // namespace
