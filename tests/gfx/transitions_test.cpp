// Room transitions and the script's fades, on memory bitmaps and the
// graphics library's current palette. The host's display is a bitmap of the
// test's; every sound poll (one per step of a transition) records what the
// display and the palette show at that moment, and each transition's
// recorded frames are compared with what the test computes on its own.
#include "gfx/transitions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "render_test_host.h"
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

// What one step of a transition showed.
struct Frame {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  PALETTE pal;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

Frame snapshot(BITMAP* b) {
  Frame f;
  f.w = b->w, f.h = b->h;
  for (int y = 0; y < b->h; y++)
    for (int x = 0; x < b->w; x++) f.px.push_back(static_cast<uint32_t>(getpixel(b, x, y)) & 0xFFFFFFu);
  get_palette(f.pal);
  return f;
}

class TransitionHost : public QuietRenderHost {
 public:
  BitmapPtr shown;
  std::vector<Frame> frames;
  int retraces = 0, skip_ends = 0;
  int base_height = 200, height_of_room = 200;
  bool letterbox = false;
  BITMAP* display() override { return shown.get(); }
  void wait_for_retrace() override { retraces++; }
  void poll_sound() override { frames.push_back(snapshot(shown.get())); }
  void end_skip_until_character_stops() override {
    skip_ends++;
    if (script::play_state.skipping_cutscene == 2) script::play_state.skipping_cutscene = 0;
  }
  int game_base_height() override { return base_height; }
  bool letterbox_wanted() override { return letterbox; }
  int room_height() override { return height_of_room; }
};

constexpr int kW = 16, kH = 12;  // a small screen: three 4 x 4 blocks by four

// The library's palette interpolation: level 0 to 64 of the way.
RGB interpolated(RGB from, RGB to, int level) {
  auto c = [&](int a, int b) { return static_cast<unsigned char>((a * (63 - level) + b * level) / 64); };
  return RGB{c(from.r, to.r), c(from.g, to.g), c(from.b, to.b), 0};
}

// A 32-bit channel moved from y towards x by (n + 1) / 256 (none at n = 0).
uint32_t blended(uint32_t x, uint32_t y, int n) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int xc = static_cast<int>((x >> shift) & 0xFF), yc = static_cast<int>((y >> shift) & 0xFF);
    const int v = n == 0 ? yc : yc + (xc - yc) * (n + 1) / 256;
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    for (int i = 0; i < PAL_SIZE; i++) shown[i] = colour_of(i);
    set_palette_range(shown, 0, PAL_SIZE - 1, FALSE);
    reset_render_state_fields();
    saved_effect = script::play_state.fade_effect;
    script::play_state.skipping_cutscene = 0;
    script::play_state.no_hicolour_fade_in = 0;
    set_render_host(&host);
    use_depth(8);
  }
  void TearDown() override {
    free_transition_screen();
    script::play_state.fade_effect = saved_effect;
    script::play_state.skipping_cutscene = 0;
    reset_render_state_fields();
    set_palette_range(default_palette, 0, PAL_SIZE - 1, FALSE);
    set_render_host(nullptr);
    back_buffer = nullptr;
    draw_target = nullptr;
    display_depth = 0;
    base::set_exit_handler(nullptr);
  }
  // A kW x kH game screen at `depth`: the display shows the old room's
  // picture, back_buffer holds the new room's.
  void use_depth(int depth, int w = kW, int h = kH) {
    display_depth = depth;
    set_screen_globals(w, h, w, h);
    back.reset(create_bitmap_ex(depth, w, h));
    host.shown.reset(create_bitmap_ex(depth, w, h));
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        putpixel(back.get(), x, y, static_cast<int>(depth == 8 ? new_index(x, y) : new_pixel(x, y)));
        putpixel(host.shown.get(), x, y, static_cast<int>(depth == 8 ? old_index(x, y) : old_pixel(x, y)));
      }
    back_buffer = back.get();
    draw_target = back_buffer;
    host.frames.clear();
    host.retraces = 0;
  }
  static uint32_t new_index(int x, int y) { return static_cast<uint32_t>(1 + (x + y * 16) % 250); }
  static uint32_t old_index(int x, int y) { return static_cast<uint32_t>(251 - x % 4 - y % 2); }
  static uint32_t new_pixel(int x, int y) {
    return static_cast<uint32_t>((x * 15) & 0xFF) << 16 | static_cast<uint32_t>((y * 20) & 0xFF) << 8 | 0x90;
  }
  static uint32_t old_pixel(int x, int y) {
    return 0x30u << 16 | static_cast<uint32_t>((x * 9) & 0xFF) << 8 | static_cast<uint32_t>((250 - y * 7) & 0xFF);
  }
  void game_palette_is(const RGB* pal) {
    for (int i = 0; i < PAL_SIZE; i++) game_palette()[i] = pal[i];
  }

  TransitionHost host;
  BitmapPtr back;
  PALETTE shown;
  int saved_effect = 0;
};

// Leaving a room instantly (or under a screen tint, which makes every
// transition instant) blacks out all 256 colours at once; an unknown type
// changes nothing.
TEST_F(TransitionTest, TheInstantExitBlacksOutTheWholePalette) {
  struct Case {
    int effect, tint;
    bool black;
  } cases[] = {
      {kTransitionInstant, -1, true}, {kTransitionInstant, 0x203040, true}, {kTransitionFade, 0, true},
      {kTransitionBoxOut, 0x10, true}, {kTransitionCrossfade, 5, true},     {9, -1, false},
  };
  for (const Case& c : cases) {
    set_palette_range(shown, 0, PAL_SIZE - 1, FALSE);
    script::play_state.fade_effect = c.effect;
    script::play_state.screen_tint = c.tint;
    room_exit_transition();
    EXPECT_EQ(palette_difference(c.black ? black_palette : shown), "") << c.effect << " tint " << c.tint;
    EXPECT_TRUE(host.frames.empty()) << c.effect;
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

// A palette fade shows level 0, speed, 2 x speed, ... up to 63 of the way,
// each level for one sound poll between two settings after the retrace, and
// ends on the target exactly. Speeds of 0 or below step one level at a time;
// 64 and above show level 0 and then the target.
TEST_F(TransitionTest, PaletteFadesStepThroughTheLevels) {
  PALETTE from, to;
  for (int i = 0; i < PAL_SIZE; i++) {
    from[i] = RGB{static_cast<unsigned char>(63 - i % 64), static_cast<unsigned char>(i / 4), 63, 0};
    to[i] = RGB{static_cast<unsigned char>(i % 64), 0, static_cast<unsigned char>((i * 7) % 64), 0};
  }
  struct Case {
    int speed;
    std::vector<int> levels;
  };
  std::vector<int> every_level;
  for (int l = 0; l < 64; l++) every_level.push_back(l);
  const Case cases[] = {
      {5, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}},
      {20, {0, 20, 40, 60}},
      {63, {0, 63}},
      {64, {0}},
      {1000, {0}},
      {1, every_level},
      {0, every_level},
      {-7, every_level},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    set_palette_range(from, 0, PAL_SIZE - 1, FALSE);
    host.frames.clear();
    host.retraces = 0;
    fade_between_palettes(from, to, c.speed, 0, PAL_SIZE - 1);
    ASSERT_EQ(host.frames.size(), c.levels.size());
    for (size_t k = 0; k < c.levels.size(); k++)
      for (int i = 0; i < PAL_SIZE; i += 17) {
        const RGB e = interpolated(from[i], to[i], c.levels[k]);
        const RGB g = host.frames[k].pal[i];
        ASSERT_TRUE(g.r == e.r && g.g == e.g && g.b == e.b) << "level " << c.levels[k] << " entry " << i;
      }
    EXPECT_EQ(palette_difference(to), "");
    EXPECT_EQ(host.retraces, 2 * static_cast<int>(c.levels.size()) + 1);
  }
}

// Only the entries asked for fade; the others keep their colours.
TEST_F(TransitionTest, APaletteFadeOfARangeLeavesTheOtherEntries) {
  set_palette_range(shown, 0, PAL_SIZE - 1, FALSE);
  fade_out_palette(16, 10, 19);
  PALETTE expected;
  for (int i = 0; i < PAL_SIZE; i++) expected[i] = i >= 10 && i <= 19 ? RGB{0, 0, 0, 0} : shown[i];
  EXPECT_EQ(palette_difference(expected), "");
  for (const Frame& f : host.frames) EXPECT_EQ(f.pal[9].r, shown[9].r);
}

// The script's fades in an 8-bit game: FadeOut takes the palette on show to
// black, FadeIn brings the game palette back (as the display shows it).
// Both end a running SkipUntilCharacterStops, and while a cutscene is being
// skipped they change nothing.
TEST_F(TransitionTest, ScriptFadesInAnEightBitGame) {
  PALETTE game;
  for (int i = 0; i < PAL_SIZE; i++) game[i] = colour_of(i * 5);
  game_palette_is(game);
  game_palette()[3] = RGB{100, 0, 0, 0};
  game[3] = RGB{63, 0, 0, 0};
  FadeOut(8);
  EXPECT_EQ(palette_difference(black_palette), "");
  ASSERT_EQ(host.frames.size(), 8u);
  EXPECT_EQ(host.frames[1].pal[5].g, interpolated(shown[5], RGB{0, 0, 0, 0}, 8).g);
  EXPECT_EQ(script::play_state.screen_faded_out, 0);  // the palette alone is black
  FadeIn(8);
  EXPECT_EQ(palette_difference(game), "");
  EXPECT_EQ(host.skip_ends, 2);

  script::play_state.skipping_cutscene = 1;
  host.frames.clear();
  FadeOut(8);
  EXPECT_EQ(palette_difference(game), "");
  EXPECT_TRUE(host.frames.empty());
  // A SkipUntilCharacterStops is ended first, and the fade then runs.
  script::play_state.skipping_cutscene = 2;
  FadeOut(64);
  EXPECT_EQ(palette_difference(black_palette), "");
}

// A hi-colour fade-in draws back_buffer over black at alpha 0, step, ...
// below 256 (the step is speed x 4, 16 for a speed of 0 or below), then
// copies it whole; the game palette is set and the faded-out mark cleared.
TEST_F(TransitionTest, HicolourFadeInFrames) {
  use_depth(32);
  struct Case {
    int speed;
    int step;
  } cases[] = {{5, 20}, {16, 64}, {64, 256}, {900, 256}, {0, 16}, {-2, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    use_depth(32);
    script::play_state.screen_faded_out = 1;
    fade_in_screen(c.speed);
    EXPECT_EQ(script::play_state.screen_faded_out, 0);
    std::vector<int> alphas;
    for (int a = 0; a < 256; a += c.step) alphas.push_back(a);
    ASSERT_EQ(host.frames.size(), alphas.size());
    for (size_t k = 0; k < alphas.size(); k++)
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
          ASSERT_EQ(host.frames[k].at(x, y), blended(new_pixel(x, y), 0, alphas[k])) << "alpha " << alphas[k];
    EXPECT_EQ(snapshot(host.shown.get()).px, snapshot(back_buffer).px);
  }
  // Asked for instant hi-colour fade-ins, the screen is left to the next frame.
  use_depth(32);
  script::play_state.no_hicolour_fade_in = 1;
  const Frame before = snapshot(host.shown.get());
  fade_in_screen(5);
  EXPECT_TRUE(host.frames.empty());
  EXPECT_EQ(snapshot(host.shown.get()).px, before.px);
}

// A hi-colour FadeOut draws the picture on show over black at alpha
// 255 - step, 255 - 2 x step, ... above 0, then fills the display with black
// and marks the screen faded out.
TEST_F(TransitionTest, HicolourFadeOutFrames) {
  struct Case {
    int speed;
    int step;
  } cases[] = {{5, 20}, {30, 120}, {64, 256}, {0, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    use_depth(32);
    script::play_state.screen_faded_out = 0;
    FadeOut(c.speed);
    std::vector<int> alphas;
    for (int a = 255 - c.step; a > 0; a -= c.step) alphas.push_back(a);
    ASSERT_EQ(host.frames.size(), alphas.size());
    for (size_t k = 0; k < alphas.size(); k++)
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
          ASSERT_EQ(host.frames[k].at(x, y), blended(old_pixel(x, y), 0, alphas[k])) << "alpha " << alphas[k];
    for (uint32_t p : snapshot(host.shown.get()).px) ASSERT_EQ(p, 0u);
    EXPECT_EQ(script::play_state.screen_faded_out, 1);
  }
}

// The box's growth per step: 16 columns and a twentieth of the game's height
// in game units, each times the multiplier.
TEST_F(TransitionTest, GameHeightUnits) {
  struct Case {
    int base_height, room_height;
    bool letterbox;
    int units;
  } cases[] = {
      {200, 200, false, 200}, {200, 240, false, 200}, {200, 240, true, 240},
      {200, 200, true, 200},  {240, 240, true, 240},  {400, 100, false, 400},
  };
  for (const Case& c : cases) {
    host.base_height = c.base_height;
    host.height_of_room = c.room_height;
    host.letterbox = c.letterbox;
    EXPECT_EQ(game_height_units(), c.units) << c.base_height << " " << c.room_height << " " << c.letterbox;
  }
}

// The box-out grows a black box from the centre until it is as wide as the
// screen, then clears the screen and marks it faded out; the box-in grows
// the new picture the same way from a cleared screen, one frame a step.
TEST_F(TransitionTest, BoxOutAndBoxInFrames) {
  constexpr int w = 64, h = 40;
  for (int depth : {8, 32}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    use_depth(depth, w, h);
    const Frame old = snapshot(host.shown.get());
    const Frame fresh = snapshot(back_buffer);
    script::play_state.fade_effect = kTransitionBoxOut;
    room_exit_transition();
    // 16 columns and 200 / 20 rows a step: 32 x 20, 48 x 30, 64 x 40.
    const int sizes[][2] = {{32, 20}, {48, 30}, {64, 40}};
    ASSERT_EQ(host.frames.size(), 3u);
    for (int k = 0; k < 3; k++) {
      const int bw = sizes[k][0], bh = sizes[k][1], left = (w - bw) / 2, top = (h - bh) / 2;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          const bool in_box = x >= left && x < left + bw && y >= top && y < top + bh;
          ASSERT_EQ(host.frames[static_cast<size_t>(k)].at(x, y), in_box ? 0u : old.at(x, y)) << k << ": " << x << "," << y;
        }
    }
    for (uint32_t p : snapshot(host.shown.get()).px) ASSERT_EQ(p, 0u);
    EXPECT_EQ(script::play_state.screen_faded_out, 1);

    host.frames.clear();
    PALETTE game;
    for (int i = 0; i < PAL_SIZE; i++) game[i] = colour_of(i * 3);
    game_palette_is(game);
    run_transition_in(kTransitionBoxOut);
    EXPECT_EQ(script::play_state.screen_faded_out, 0);
    EXPECT_EQ(palette_difference(game), "");
    ASSERT_EQ(host.frames.size(), 3u);
    for (int k = 0; k < 3; k++) {
      const int bw = sizes[k][0], bh = sizes[k][1], left = (w - bw) / 2, top = (h - bh) / 2;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          const bool in_box = x >= left && x < left + bw && y >= top && y < top + bh;
          ASSERT_EQ(host.frames[static_cast<size_t>(k)].at(x, y), in_box ? fresh.at(x, y) : 0u) << k << ": " << x << "," << y;
        }
    }
  }
  // At a doubled resolution the box grows by 32 columns and 20 rows.
  use_depth(32, 128, 80);
  set_screen_globals(128, 80, 64, 40);
  box_out_screen();
  ASSERT_EQ(host.frames.size(), 3u);
  EXPECT_EQ(host.frames[0].at(32, 40), 0u);
  EXPECT_EQ(host.frames[0].at(31, 40), old_pixel(31, 40));
  EXPECT_EQ(host.frames[0].at(64, 19), old_pixel(64, 19));
  EXPECT_EQ(host.frames[0].at(64, 20), 0u);
}

// The dissolve shows the old room's last frame, then copies one pixel of
// every 4 x 4 block of the new picture a step, in its fixed order; an 8-bit
// game moves the palette from the old room's towards the game palette at 4
// levels a step and ends on the game palette exactly.
TEST_F(TransitionTest, DissolveFrames) {
  const int order[16] = {0, 4, 14, 9, 5, 11, 2, 8, 10, 3, 12, 7, 15, 6, 13, 1};
  for (int depth : {8, 32}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    use_depth(depth);
    PALETTE game;
    for (int i = 0; i < PAL_SIZE; i++) game[i] = colour_of(255 - i);
    game_palette_is(game);
    // The old room's last frame was composed in back_buffer.
    blit(host.shown.get(), back_buffer, 0, 0, 0, 0, kW, kH);
    const Frame old = snapshot(back_buffer);
    script::play_state.fade_effect = kTransitionDissolve;
    room_exit_transition();
    EXPECT_TRUE(host.frames.empty());
    ASSERT_NE(transition_screen(), nullptr);
    clear_to_color(host.shown.get(), 0);  // leaving the room cleared the screen
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        putpixel(back_buffer, x, y, static_cast<int>(depth == 8 ? new_index(x, y) : new_pixel(x, y)));
    const Frame fresh = snapshot(back_buffer);
    run_transition_in(kTransitionDissolve);
    ASSERT_EQ(host.frames.size(), 16u);
    for (int k = 0; k < 16; k++) {
      const Frame& f = host.frames[static_cast<size_t>(k)];
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          const int e = (x % 4) * 4 + y % 4;
          int when = 0;
          while (order[when] != e) when++;
          ASSERT_EQ(f.at(x, y), when <= k ? fresh.at(x, y) : old.at(x, y)) << k << ": " << x << "," << y;
        }
      if (depth == 8) {
        for (int i = 0; i < PAL_SIZE; i += 15) {
          const RGB e = interpolated(shown[i], game[i], 4 * k);
          ASSERT_TRUE(f.pal[i].r == e.r && f.pal[i].g == e.g && f.pal[i].b == e.b) << "step " << k << " entry " << i;
        }
      }
    }
    EXPECT_EQ(snapshot(host.shown.get()).px, fresh.px);
    EXPECT_EQ(palette_difference(game), "");
    EXPECT_EQ(transition_screen(), nullptr);
  }
}

// The crossfade draws the new picture over the old room's last frame at
// alpha 0, 16, ..., 192, each over the result of the step before, and ends
// with an opaque copy at 207: exactly the new picture. Without a kept frame
// it crossfades from black; a kept frame of another height is centred.
TEST_F(TransitionTest, CrossfadeFrames) {
  std::vector<int> alphas;
  for (int a = 0; a <= 192; a += 16) alphas.push_back(a);
  struct Case {
    const char* what;
    int kept_height;  // 0: none kept
  } cases[] = {{"kept frame", kH}, {"nothing kept", 0}, {"shorter kept frame", kH - 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_depth(32);
    std::vector<uint32_t> under(static_cast<size_t>(kW * kH), 0);
    if (c.kept_height) {
      BitmapPtr last(create_bitmap_ex(32, kW, c.kept_height));
      for (int y = 0; y < c.kept_height; y++)
        for (int x = 0; x < kW; x++) {
          putpixel(last.get(), x, y, static_cast<int>(old_pixel(x, y)));
          under[static_cast<size_t>((y + (kH - c.kept_height) / 2) * kW + x)] = old_pixel(x, y);
        }
      BITMAP* saved = back_buffer;
      back_buffer = last.get();
      draw_target = last.get();
      script::play_state.fade_effect = kTransitionCrossfade;
      room_exit_transition();
      back_buffer = draw_target = saved;
      ASSERT_NE(transition_screen(), nullptr);
    }
    run_transition_in(kTransitionCrossfade);
    ASSERT_EQ(host.frames.size(), alphas.size() + 1);
    for (size_t k = 0; k < alphas.size(); k++) {
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          uint32_t& u = under[static_cast<size_t>(y * kW + x)];
          u = blended(new_pixel(x, y), u, alphas[k]);
          ASSERT_EQ(host.frames[k].at(x, y), u) << "alpha " << alphas[k] << " at " << x << "," << y;
        }
    }
    EXPECT_EQ(host.frames.back().px, snapshot(back_buffer).px);
    EXPECT_EQ(transition_screen(), nullptr);
  }
  // Not in 8-bit games.
  use_depth(8);
  EXPECT_THROW(run_transition_in(kTransitionCrossfade), base::EngineExit);
}

TEST_F(TransitionTest, SetScreenTransitionTakesTheFiveTypes) {
  for (int type = 0; type <= 4; type++) {
    SetScreenTransition(type);
    EXPECT_EQ(script::play_state.fade_effect, type);
  }
  for (int bad : {-1, 5, 1000}) {
    try {
      SetScreenTransition(bad);
      ADD_FAILURE() << bad << " was taken";
    } catch (const base::EngineExit& e) {
      EXPECT_EQ(e.message, "!SetScreenTransition: invalid transition type");
    }
    EXPECT_EQ(script::play_state.fade_effect, 4);
  }
}

// Leaving by the fade fades the palette (8-bit) or the picture (hi-colour)
// out at speed 5; a plug-in that takes the exit over leaves everything.
TEST_F(TransitionTest, TheFadeExitFadesAtSpeedFive) {
  script::play_state.fade_effect = kTransitionFade;
  room_exit_transition();
  EXPECT_EQ(host.frames.size(), 13u);  // levels 0, 5, ..., 60
  EXPECT_EQ(palette_difference(black_palette), "");
  use_depth(32);
  room_exit_transition();
  EXPECT_EQ(host.frames.size(), 12u);  // alpha 235, 215, ..., 15
  EXPECT_EQ(script::play_state.screen_faded_out, 1);
}

}  // namespace
