// Text layout, text windows, text timing and speech, on memory bitmaps with a
// bitmap font whose every glyph is 4 x 6 pixels. The pictures are checked
// pixel for pixel against a painter of their own that follows the layout
// rules with plain pixel writes.
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "data/translation.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/overlays.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "data/compiled_script.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "testkit/game_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "ui/dialog_script.h"
#include "ui/overlay_commands.h"
#include "ui/text_commands.h"
#include "ui/overlay_commands.h"
#include "ui/text_display.h"
#include "script/text_format.h"
#include "ui/text_window.h"
#include "world/room.h"
#include "world/speech_animation.h"

namespace {

using gfx::BitmapPtr;

constexpr int kGlyphW = 4, kGlyphH = 6;

// The core's side: frames run the world's text timers until the wait ends.
struct FakeTextHost : ui::TextHost {
  int speed = 40;
  // Frames run by the latest wait only; each wait starts it at 0 again.
  int frames_run = 0;
  std::vector<int> waits;
  // Called before the timers of the same frame, so it sees what is on the screen before this frame
  // can remove it.
  std::function<void()> each_frame;
  int game_speed() override { return speed; }
  void run_cycles_until(int kind, const void* watched) override {
    waits.push_back(kind);
    // The end is tested before a frame runs, so frames_run is the number of whole frames, and 0 if
    // the wait was already over. The upper limit makes a wait that cannot end fail a test instead
    // of hanging it.
    for (frames_run = 0; frames_run < 100000; frames_run++) {
      if (kind == 4 && gfx::text_overlay_count() == 0) return;
      // Kind 8 watches a 32-bit counter, and 0 is not yet the end: a counter of 40 takes 41
      // frames.
      if (kind == 8 && *static_cast<const int32_t*>(watched) < 0) return;
      if (each_frame) each_frame();
      world::update_overlay_and_text_timers();
      world::update_speech_portrait();
    }
  }
  void run_game_frame() override {}
  void render_frame() override {}
  void end_skip_until_character_stops() override {}
  void check_cutscene_skip_key(int) override {}
};

struct SpriteHost : QuietRenderHost {
  std::map<int, BitmapPtr> sprites;
  BITMAP* sprite(int n) override {
    // An unknown number gives null. The map keeps ownership of the bitmaps it hands out.
    auto it = sprites.find(n);
    return it == sprites.end() ? nullptr : it->second.get();
  }
};

class TextFixture : public ::testing::Test {
 protected:
  // A 320 x 200 game shown at `m` times its size.
  void start(int depth, int m = 1) {
    depth_ = depth;
    m_ = m;
    base::set_throwing_exit_handler();
    testkit::start_allegro_headless();
    gfx::set_screen_globals(320 * m, 200 * m, 320, 200);
    data::game_definition.reset();
    data::game_definition.font_count = 1;
    data::game_definition.font_outlines[0] = -1;
    script::set_play_state_start_values(script::play_state, script::PlayStateStartValues{});
    script::play_state.normal_font = script::play_state.speech_font = 0;
    testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(font));
    gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
    ASSERT_NE(gfx::fonts[0], nullptr);
    gfx::back_buffer = create_bitmap_ex(depth, 320 * m, 200 * m);
    clear_to_color(gfx::back_buffer, 0);
    gfx::set_draw_target(gfx::back_buffer);
    gfx::set_render_host(&render);
    ui::set_text_host(&host);
    ui::reset_text_windows();
    ui::reset_text_display();
    gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  }
  void SetUp() override { start(32); }
  void TearDown() override {
    gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
    ui::reset_text_windows();
    ui::reset_text_display();
    gfx::free_game_fonts();
    gfx::set_draw_target(nullptr);
    if (gfx::back_buffer) destroy_bitmap(gfx::back_buffer);
    gfx::back_buffer = nullptr;
    ui::set_text_host(nullptr);
    gfx::set_render_host(nullptr);
    data::guis = nullptr;
    script::characters = nullptr;
    script::player_character = nullptr;
    data::views.clear();
    world::displayed_room = world::kNoRoomYet;
    data::game_definition.reset();
    gfx::set_screen_globals(320, 200, 320, 200);
    base::set_exit_handler(nullptr);
  }

  // Copies the lines, because the next split writes over the same table.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < ui::text_line_count; i++) out.emplace_back(ui::text_lines[i]);
    return out;
  }

  // ---- The painter.
  int colour(int n) const { return gfx::colour_number_at_depth(depth_, n); }
  BitmapPtr canvas(int w, int h) const {
    BitmapPtr b(create_bitmap_ex(depth_, w, h));
    clear_to_color(b.get(), depth_ == 8 ? 0 : 0xFF00FF);
    return b;
  }
  void paint_rect(BITMAP* b, int x1, int y1, int x2, int y2, int c) const {
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) putpixel(b, x, y, c);
  }
  // The default text box from row `top` to the bottom of `b`: colour 15
  // inside a one-pixel border of colour 16.
  void paint_default_box(BITMAP* b, int top) const {
    const int w = b->w, h = b->h;
    paint_rect(b, 0, top, w - 1, h - 1, colour(15));
    paint_rect(b, 0, top, w - 1, top, colour(16));
    paint_rect(b, 0, h - 1, w - 1, h - 1, colour(16));
    paint_rect(b, 0, top, 0, h - 1, colour(16));
    paint_rect(b, w - 1, top, w - 1, h - 1, colour(16));
  }
  // Calls f(x, y) for every ink pixel of `text` drawn at (x, y).
  template <class F>
  void each_ink(const std::string& text, int x, int y, F f) const {
    for (unsigned char ch : text) {
      const testkit::WfnGlyph& g = font.glyphs[ch];
      for (int j = 0; j < kGlyphH; j++)
        for (int i = 0; i < g.width; i++)
          if (g.rows[static_cast<size_t>(j)][static_cast<size_t>(i)] == '#') f(x + i, y + j);
      x += g.width;
    }
  }
  void paint_text(BITMAP* b, const std::string& text, int x, int y, int c) const {
    each_ink(text, x, y, [&](int px, int py) { putpixel(b, px, py, c); });
  }
  ::testing::AssertionResult same(BITMAP* got, BITMAP* want) const {
    if (!got) return ::testing::AssertionFailure() << "no picture";
    if (got->w != want->w || got->h != want->h)
      return ::testing::AssertionFailure() << "size " << got->w << "x" << got->h << ", expected " << want->w << "x"
                                           << want->h;
    for (int y = 0; y < want->h; y++)
      for (int x = 0; x < want->w; x++)
        if (getpixel(got, x, y) != getpixel(want, x, y))
          return ::testing::AssertionFailure() << "(" << x << ", " << y << "): " << std::hex << getpixel(got, x, y)
                                               << ", expected " << getpixel(want, x, y);
    return ::testing::AssertionSuccess();
  }
  BITMAP* overlay_picture(int id) const {
    const int i = gfx::find_overlay_index(id);
    return i < 0 ? nullptr : gfx::screen_overlay_bitmaps[i];
  }

  testkit::WfnSpec font = testkit::patterned_wfn(kGlyphW, kGlyphH);
  testkit::TempDir dir;
  FakeTextHost host;
  SpriteHost render;
  int depth_ = 32;
  int m_ = 1;  // both resolution multipliers
};

// ---------------------------------------------------------------- splitting

struct SplitCase {
  const char* text;
  int width;
  std::vector<std::string> want;
};

// A line has to stay narrower than the width. For "hello world" in 30, "hello w" is 28 wide and
// "hello wo" 32, so the line goes back to its last space and "world" starts the next one. For "ab
// abcdefgh" in 17 the fifth character would make 20, so "ab" stands alone and the long word is
// then cut at four characters, 16 wide.
TEST_F(TextFixture, LinesAreSplitByTheLayoutRules) {
  const SplitCase cases[] = {
      {"hello world", 30, {"hello", "world"}},
      {"a b", 8, {"a", "b"}},                        // "a " is 8 wide: as wide as the width is too wide
      {"abcd", 17, {"abcd"}},                        // 16 fits into 17
      {"abcd", 16, {"abc", "d"}},                    // 16 does not fit into 16
      {"one[two", 100, {"one", "two"}},              // "[" breaks the line
      {"one[[two", 100, {"one", "", "two"}},         // two of them leave an empty line
      {"abcdefghij", 17, {"abcd", "efgh", "ij"}},    // a word wider than the width is broken inside
      {"ab abcdefgh", 17, {"ab", "abcd", "efgh"}},   // ... after the words before it
      {" abcdef", 17, {" abc", "def"}},              // a space at the start is no place to break
      {"trailing[", 100, {"trailing"}},
      {"", 100, {}},
      {"hello", 2, {}},                              // a width of 2 gives no lines
      {"&12 hi there", 100, {"hi there"}},           // the voice token is not shown
      {"&7", 100, {}},
  };
  for (const SplitCase& c : cases) {
    // The returned count and the line table are checked separately, since callers use either.
    EXPECT_EQ(ui::split_text_into_lines(c.width, 0, c.text), static_cast<int>(c.want.size())) << c.text;
    EXPECT_EQ(lines(), c.want) << "\"" << c.text << "\" in " << c.width;
  }
  ui::split_text_into_lines(30, -1, "hello world");  // -1: the normal font
  EXPECT_EQ(ui::text_widest_line, 5 * kGlyphW);
}

TEST_F(TextFixture, LongTextsAreCutAtTheLineTable) {
  std::string many;
  for (int i = 0; i < 40; i++) many += "x[";
  EXPECT_EQ(ui::split_text_into_lines(100, 0, many.c_str()), 35);
  EXPECT_EQ(lines().back(), "x...");
  // Exactly 35 lines: the 35th gets "..." all the same.
  std::string exact;
  for (int i = 0; i < 34; i++) exact += "y[";
  exact += "z";
  EXPECT_EQ(ui::split_text_into_lines(100, 0, exact.c_str()), 35);
  EXPECT_EQ(lines().back(), "z...");
  EXPECT_EQ(lines()[33], "y");

  // Lines never exceed 199 characters, the "..." of the 35th included.
  const std::string word(300, 'a');
  ui::split_text_into_lines(1000000, 0, word.c_str());
  EXPECT_EQ(lines(), (std::vector<std::string>{std::string(199, 'a'), std::string(101, 'a')}));
  std::string full;
  for (int i = 0; i < 36; i++) full += std::string(199, 'b') + "[";
  ui::split_text_into_lines(1000000, 0, full.c_str());
  ASSERT_EQ(ui::text_line_count, 35);
  EXPECT_EQ(lines().back(), std::string(196, 'b') + "...");
}

TEST_F(TextFixture, RightToLeftGamesSplitTheReversedText) {
  data::game_definition.options[data::kOptionRightToLeft] = 1;
  ui::split_text_into_lines(12, 0, "ab cd");
  EXPECT_EQ(lines(), (std::vector<std::string>{"ba", "dc"}));
  EXPECT_EQ(testkit::fatal_message_of([] { ui::split_text_into_lines(8, 0, "abcdef"); }),
            "!Single word too wide for window");
}

TEST_F(TextFixture, ExtendedCharactersNeedATrueTypeFont) {
  // Code 0xe9 lies above 127. Only the start of the message is compared, because more text follows
  // it.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::check_font_characters("caf\xe9", 0); }).rfind("!Cannot display message with extended characters in SCI font", 0), 0u);
  // "~" is code 126, the last printable one below the limit, and it passes. An empty string means
  // that no fatal error occurred.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::check_font_characters("plain ~", 0); }), "");
}

// ------------------------------------------------------------------ timing

struct TimingCase {
  std::string text;
  int speed, modifier, fps, kind, fixed_bg, token_not_counted;
  int want;
};

TEST_F(TextFixture, TextStaysForItsLengthAtTheGameSpeed) {
  // The expected value is (length / (speed + modifier) + 1) * frames per second, with whole
  // division: 20 / 15 + 1 = 2, and 2 * 40 = 80. The token "&12 " adds 4 characters to 13, which
  // makes 17 and reaches the second step; not counted, 13 stays in the first. An empty text takes
  // no time at all, without the extra second.
  const TimingCase cases[] = {
      {"Hello", 15, 0, 40, 0, 0, 0, 40},                   // 40 x (5 / 15 + 1)
      {std::string(20, 'x'), 15, 0, 40, 0, 0, 0, 80},
      {std::string(30, 'x'), 15, 0, 60, 0, 0, 0, 180},     // the game's speed counts
      {std::string(30, 'x'), 10, 5, 40, 0, 0, 0, 120},     // the modifier adds to the speed
      {"&12 " + std::string(13, 'x'), 15, 0, 40, 0, 0, 0, 80},
      {"&12 " + std::string(13, 'x'), 15, 0, 40, 0, 0, 1, 40},  // the token not counted
      {"", 15, 0, 40, 0, 0, 0, 0},
      {"Hello", 15, 0, 80, 1, 1, 0, 40},                   // fixed-speed background speech: 40 a second
      {"Hello", 15, 0, 80, 1, 0, 0, 80},
  };
  for (const TimingCase& c : cases) {
    script::PlayState& s = script::play_state;
    s.text_speed = c.speed;
    s.text_speed_modifier = c.modifier;
    s.bgspeech_fixed_speed = c.fixed_bg;
    s.voice_token_not_counted = c.token_not_counted;
    host.speed = c.fps;
    EXPECT_EQ(ui::text_display_frames(c.text.c_str(), c.kind), c.want) << c.text << " at " << c.fps;
  }
  script::play_state.lipsync_speed = 0;  // a script's 0 does not divide by zero
  script::play_state.text_speed = 15;
  host.speed = 40;
  EXPECT_EQ(ui::text_display_frames("Hello", 0), 40);
  // The zero acts as 1: 5 / 1 + 1 = 6 seconds are 240 frames, shared by 5 letters, so 48 for each.
  EXPECT_EQ(world::lipsync_time_per_letter, 40 * (5 + 1) / 5);
  // 15 - 15 = 0 would be the divisor. Unlike the lip-sync speed, this sum is not raised to 1 but
  // ends the game.
  script::play_state.text_speed_modifier = -15;
  EXPECT_EQ(testkit::fatal_message_of([] { ui::text_display_frames("Hello", 0); }),
            "!Text speed is zero; unable to display text. Check your game.text_speed settings.");
}

// Each frame counts overlay time-outs down: one running out takes every
// overlay of its type with it. The text timer removes text overlays once it
// is below 1, when text may time out.
TEST_F(TextFixture, OverlayAndTextTimersRunOut) {
  script::play_state.skip_speech_flags = 1;
  script::play_state.text_time_left = 5;
  gfx::create_screen_overlay(0, 0, 150, create_bitmap_ex(32, 2, 2));
  gfx::create_screen_overlay(0, 0, 160, create_bitmap_ex(32, 2, 2));
  // Index 1 is the overlay of type 160, the second one created. The first has no time-out and has
  // to outlast the others.
  gfx::screen_overlay_list[1].timeout = 2;
  gfx::create_screen_overlay(0, 0, gfx::kOverlayText, create_bitmap_ex(32, 2, 2));
  std::vector<int> counts;
  for (int frame = 0; frame < 6; frame++) {
    world::update_overlay_and_text_timers();
    counts.push_back(gfx::screen_overlay_count);
  }
  // The time-out of 2 runs out in the second frame, leaving two overlays. The text time goes from
  // 5 to 0 in the fifth frame, is then below 1 and takes the text overlay, leaving one.
  EXPECT_EQ(counts, (std::vector<int>{3, 2, 2, 2, 1, 1}));
  EXPECT_EQ(gfx::screen_overlay_list[0].type, 150);
  // The text time is still counted after the text has gone: the sixth frame takes it from 0 to -1.
  EXPECT_EQ(script::play_state.text_time_left, -1);
  // Without the time flag the text stays until a key or a click.
  script::play_state.skip_speech_flags = 6;
  // One frame is enough to use this time up, yet the overlay is still there after three.
  script::play_state.text_time_left = 1;
  gfx::create_screen_overlay(0, 0, gfx::kOverlayText, create_bitmap_ex(32, 2, 2));
  for (int frame = 0; frame < 3; frame++) world::update_overlay_and_text_timers();
  EXPECT_EQ(gfx::text_overlay_count(), 1);
}

// Places and widths at the ends of the int range (CreateTextOverlay and
// the Display commands pass the script's): the box is made at most 4096
// pixels wide and placed far off, where it is only clipped.
TEST_F(TextFixture, BoxesOfAnyPlaceAndWidthAreBounded) {
  const int ends[] = {INT_MIN, INT_MIN + 1, -2, INT_MAX};
  for (int x : ends)
    for (int w : {INT_MAX, 5000, 100}) {
      SCOPED_TRACE(std::to_string(x) + ", width " + std::to_string(w));
      gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
      const int id = ui::show_text_window_message(x, x, w, "Hi there", 2, 0, 16, false, 2);
      const int i = gfx::find_overlay_index(id);
      ASSERT_GE(i, 0);
      ASSERT_NE(overlay_picture(id), nullptr);
      EXPECT_LE(overlay_picture(id)->w, 4096);
    }
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  const int id = ui::create_text_overlay(INT_MAX, INT_MIN, INT_MAX, 0, 5, "Hi there");
  EXPECT_GE(gfx::find_overlay_index(id), 0);
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
}

// ---------------------------------------------------------------- pictures

// Depth and multiplier (both ways).
class TextPictures : public TextFixture, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override { start(std::get<0>(GetParam()), std::get<1>(GetParam())); }
};

TEST_P(TextPictures, PlainTextInTheDefaultBox) {
  const int m = m_;
  const int id = ui::show_text_window_message(10, 20, 160, "Hi there", 2, 0, 0, false, 0);
  EXPECT_EQ(id, 101);
  const int i = gfx::find_overlay_index(101);
  ASSERT_GE(i, 0);
  EXPECT_EQ(gfx::screen_overlay_list[i].x, 10);
  EXPECT_EQ(gfx::screen_overlay_list[i].y, 20);
  // The box shrinks to its line plus 3 game pixels each side; one line high
  // plus 6 game pixels. The text keeps its place 3 pixels in.
  const int w = 8 * kGlyphW + 6 * m, h = kGlyphH + 6 * m;
  BitmapPtr want = canvas(w, h);
  paint_default_box(want.get(), 0);
  paint_text(want.get(), "Hi there", 3, 3, colour(16));
  EXPECT_TRUE(same(overlay_picture(101), want.get()));
}

// A plain box in a TrueType font: the lines go one pixel higher in the box,
// on top of the renderer's own pixel (at y 3 - 1 - 1).
TEST_P(TextPictures, TrueTypeTextSitsOnePixelHigherInThePlainBox) {
  const char* const dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::FILE* probe = std::fopen(dejavu, "rb");
  if (!probe) GTEST_SKIP() << "no system TrueType font";
  std::fclose(probe);
  gfx::free_game_fonts();
  gfx::fonts[0] = gfx::load_font_sized(dejavu, 12);
  ASSERT_NE(gfx::fonts[0], nullptr);
  gfx::set_text_background_mode(0);  // as the game loader leaves it
  const char* const text = "Hi there";
  ui::show_text_window_message(10, 20, 200, text, 2, 0, 0, false, 0);
  gfx::TrueTypeFont* ttf = gfx::ttf_handle_of(gfx::fonts[0]);
  const int w = ttf_text_length(ttf, text) + 6 * m_, h = ttf_text_height(ttf) + 6 * m_;
  BitmapPtr want = canvas(w, h);
  paint_default_box(want.get(), 0);
  // The glyph shapes come from the renderer; their place from the rules.
  gfx::ttf_textout_ex(want.get(), ttf, text, 3, 3 - 2, colour(16), -1);
  EXPECT_TRUE(same(overlay_picture(101), want.get()));
}

TEST_P(TextPictures, TwoLinesInATextWindowGui) {
  // GUI 1 is a text window: its buttons 0..7 carry the border pieces, corners
  // 2 x 2, left and right edges 2 x 3, top and bottom edges 3 x 2.
  data::GUIMain guis[2];
  std::memset(guis, 0, sizeof guis);
  guis[1].kind_marker[0] = 5;
  guis[1].control_count = 8;
  guis[1].background_colour = 5;
  guis[1].foreground_colour = 7;
  const int piece_w[8] = {2, 2, 2, 2, 2, 2, 3, 3}, piece_h[8] = {2, 2, 2, 2, 3, 3, 2, 2};
  const int piece_colour[8] = {1, 2, 3, 4, 9, 10, 11, 12};
  for (int n = 0; n < 8; n++) {
    guis[1].control_refs[n] = data::kGuiButton << 16 | n;
    data::gui_buttons[n] = data::GUIButton();
    data::gui_buttons[n].picture = 20 + n;
    gfx::sprite_width[20 + n] = piece_w[n];
    gfx::sprite_height[20 + n] = piece_h[n];
    BitmapPtr piece(create_bitmap_ex(depth_, piece_w[n], piece_h[n]));
    clear_to_color(piece.get(), colour(piece_colour[n]));
    render.sprites[20 + n] = std::move(piece);
  }
  data::num_gui_buttons = 8;
  data::guis = guis;
  data::game_definition.gui_count = 2;
  data::game_definition.options[data::kOptionTextWindowGui] = 1;

  ui::show_text_window_message(40, 30, 100, "top line[low", 2, 0, 0, false, 0);
  const int i = gfx::find_overlay_index(101);
  ASSERT_GE(i, 0);
  // The window moves out by the corner and grows by the left and right edges.
  EXPECT_EQ(gfx::screen_overlay_list[i].x, 40 - 2);
  EXPECT_EQ(gfx::screen_overlay_list[i].y, 30 - 2);
  // The text's width gains 6 game pixels; the window's height 6 pixels.
  const int inner_w = 8 * kGlyphW + 6 * m_;
  const int w = inner_w + 4, h = 2 * 2 + 6 + 2 * kGlyphH;
  BitmapPtr want = canvas(w, h);
  const int x1 = 2, y1 = 2, x2 = w - 3, y2 = h - 3;
  paint_rect(want.get(), x1, y1, x2, y2, colour(5));
  auto piece = [&](int n, int x, int y) { paint_rect(want.get(), x, y, x + piece_w[n] - 1, y + piece_h[n] - 1, colour(piece_colour[n])); };
  for (int y = y1; y <= y2; y += 3) {
    piece(4, x1 - 2, y);
    piece(5, x2 + 1, y);
  }
  for (int x = x1; x <= x2; x += 3) {
    piece(6, x, y1 - 2);
    piece(7, x, y2 + 1);
  }
  piece(0, x1 - 2, y1 - 2);
  piece(1, x1 - 2, y2 + 1);
  piece(2, x2 + 1, y1 - 2);
  piece(3, x2 + 1, y2 + 1);
  paint_text(want.get(), "top line", 5, 5, colour(7));
  paint_text(want.get(), "low", 5, 5 + kGlyphH, colour(7));
  EXPECT_TRUE(same(overlay_picture(101), want.get()));
  for (int n = 0; n < 8; n++) gfx::sprite_width[20 + n] = gfx::sprite_height[20 + n] = 0;
  data::num_gui_buttons = 0;
}

TEST_P(TextPictures, SpeechIsOutlinedAndCentredWithoutAWindow) {
  data::game_definition.font_outlines[0] = gfx::kAutoOutline;
  script::play_state.speech_outline_colour = 16;
  const int m = m_;
  // Centred on x 100; its bottom at y 50.
  ui::show_text_window_message(-100, 50, 120, "Hello", 2, 0, 12, false, 1);
  const int i = gfx::find_overlay_index(101);
  ASSERT_GE(i, 0);
  // The automatic outline widens the text by 2 and heightens the line by 2
  // game pixels; the box adds 3 game pixels each side.
  const int text_w = 5 * kGlyphW + 2 * m, line_h = kGlyphH + 2 * m;
  const int w = text_w + 6 * m, h = line_h + 6 * m;
  EXPECT_EQ(gfx::screen_overlay_list[i].x, 100 - w / 2);
  EXPECT_EQ(gfx::screen_overlay_list[i].y, 50 - line_h);
  BitmapPtr want = canvas(w, h);
  // Centred in the box (x = w/2 - text width/2), 3 game pixels down, then
  // one game pixel in for the outline, which is drawn first at the eight
  // positions one game pixel round.
  const int x = w / 2 - text_w / 2 + m, y = 3 * m + m;
  each_ink("Hello", x, y, [&](int px, int py) {
    for (int dy = -m; dy <= m; dy += m)
      for (int dx = -m; dx <= m; dx += m)
        if (dx || dy) putpixel(want.get(), px + dx, py + dy, colour(16));
  });
  paint_text(want.get(), "Hello", x, y, colour(12));
  EXPECT_TRUE(same(overlay_picture(101), want.get()));
}

// DisplayTopBar: a title bar of a line and the border, in game pixels, on
// top of the box; the box is at least as wide as the title and its borders.
TEST_P(TextPictures, ATitleBarSitsOnTopOfTheBox) {
  const int m = m_;
  const auto strings = [](const char* text) {
    const uint32_t a = script::script_memory().allocate(script::ScriptPool::General, 32);
    std::memcpy(script::script_memory().host(a), text, std::strlen(text) + 1);
    return static_cast<int32_t>(a);
  };
  script::ScriptNativeFn top_bar = nullptr;
  for (const script::ScriptCommand& c : ui::text_script_commands())
    if (std::string(c.name) == "DisplayTopBar") top_bar = c.fn;
  ASSERT_NE(top_bar, nullptr);
  BitmapPtr got;
  int box_x = -1, box_y = -1;
  host.each_frame = [&] {
    const int t = gfx::find_overlay_index(gfx::kOverlayText);
    if (t < 0) return;
    BITMAP* b = gfx::screen_overlay_bitmaps[t];
    got.reset(create_bitmap_ex(bitmap_color_depth(b), b->w, b->h));
    blit(b, got.get(), 0, 0, 0, 0, b->w, b->h);
    box_x = gfx::screen_overlay_list[t].x;
    box_y = gfx::screen_overlay_list[t].y;
    gfx::remove_overlays_of_type(gfx::kOverlayText);
  };
  // At y 30, title text colour 4 on 2; the border stays 8, one game pixel.
  const int32_t args[] = {30, 4, 2, strings("A long title"), strings("Hi there")};
  top_bar(args, 5);
  EXPECT_EQ(host.waits, std::vector<int>{4}) << "a title bar makes the box wait in game frames";
  ASSERT_TRUE(got);
  const int title_w = 12 * kGlyphW;
  const int w = title_w + (1 + 2) * m * 2 + 6 * m;  // the title and its border, then 3 each side
  const int bar = kGlyphH + 1 * m * 2 + m;
  const int h = bar + kGlyphH + 6 * m;
  EXPECT_EQ(box_x, 320 * m / 2 - w / 2);
  EXPECT_EQ(box_y, 30 * m);
  BitmapPtr want = canvas(w, h);
  paint_rect(want.get(), 0, 0, w - 1, bar - 1, colour(2));
  for (int i = 0; i < m; i++) {
    paint_rect(want.get(), i, i, w - 1 - i, i, colour(8));
    paint_rect(want.get(), i, bar - 1 - i, w - 1 - i, bar - 1 - i, colour(8));
    paint_rect(want.get(), i, i, i, bar - 1 - i, colour(8));
    paint_rect(want.get(), w - 1 - i, i, w - 1 - i, bar - 1 - i, colour(8));
  }
  paint_text(want.get(), "A long title", w / 2 - title_w / 2, 1 + m, colour(4));
  // The default box below the bar, its text 3 pixels in.
  paint_default_box(want.get(), bar);
  paint_text(want.get(), "Hi there", 3, bar + 3, colour(16));
  EXPECT_TRUE(same(got.get(), want.get()));
}

INSTANTIATE_TEST_SUITE_P(DepthsAndMultipliers, TextPictures,
                         ::testing::Combine(::testing::Values(8, 32), ::testing::Values(1, 2)));

// ---------------------------------------------------------------- overlay commands

class OverlayCommands : public TextFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { start(32, GetParam()); }
  const gfx::ScreenOverlay& overlay(int id) const { return gfx::screen_overlay_list[gfx::find_overlay_index(id)]; }
};

TEST_P(OverlayCommands, MovedOverlaysTakeTheMultipliersOnce) {
  const int m = m_;
  const int id = ui::create_text_overlay(10, 20, 100, 0, 15, "");
  ASSERT_EQ(id, 101);
  struct Case {
    int x, y, want_x, want_y;
  } cases[] = {
      {10, 20, 10 * m, 20 * m},
      {-4, 5, -4 * m, 5 * m},
      {0, 199, 0, 199 * m},
      // 30000 is the marker "above character y"; an x that scaling alone
      // takes to 30000 stays a place far off the screen.
      {30000, 3, 30000, 3},
      {15000, 7, m == 2 ? 30001 : 15000, 7 * m},
  };
  for (const Case& c : cases) {
    ui::MoveOverlay(id, c.x, c.y);
    EXPECT_EQ(overlay(id).x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(overlay(id).y, c.want_y) << c.x << "," << c.y;
  }
  EXPECT_EQ(testkit::fatal_message_of([] { ui::MoveOverlay(102, 0, 0); }), "!MoveOverlay: invalid overlay ID specified");
}

TEST_P(OverlayCommands, TextOverlaysArePlacedAndSizedInGameUnits) {
  const int m = m_, sw = 320 * m;
  struct Case {
    int x, y, width;
    int want_x, want_y, want_w;
  } cases[] = {
      {10, 20, 100, 10 * m, 20 * m, 100 * m},
      // A width of 7 pixels or less is half the screen: 3 units are 6
      // pixels at multiplier 2, 4 units are 8.
      {10, 20, 3, 10 * m, 20 * m, sw / 2},
      {10, 20, 4, 10 * m, 20 * m, m == 2 ? 8 : sw / 2},
      // Centred when x is negative; an x that scaling alone takes to 30000
      // is no character marker.
      {-1, 20, 100, sw / 2 - 100 * m / 2, 20 * m, 100 * m},
      {15000, 20, 100, m == 2 ? 30001 : 15000, 20 * m, 100 * m},
  };
  for (const Case& c : cases) {
    // An empty text has no lines, so speech does not move up from y.
    const int id = ui::create_text_overlay(c.x, c.y, c.width, 0, 15, "");
    ASSERT_GE(gfx::find_overlay_index(id), 0);
    EXPECT_EQ(overlay(id).x, c.want_x) << c.x << "," << c.y << "," << c.width;
    EXPECT_EQ(overlay(id).y, c.want_y) << c.x << "," << c.y << "," << c.width;
    ASSERT_NE(overlay_picture(id), nullptr);
    EXPECT_EQ(overlay_picture(id)->w, c.want_w) << c.x << "," << c.y << "," << c.width;
    EXPECT_EQ(overlay_picture(id)->h, 6 * m) << "no lines, and 6 x the y multiplier";
    ui::RemoveOverlay(id);
  }
  // 30000 keeps y as the character number.
  const int id = ui::create_text_overlay(30000, 0, 100, 0, 15, "");
  EXPECT_EQ(overlay(id).x, 30000);
  EXPECT_EQ(overlay(id).y, 0);
}

// Boxes keep clear of shown GUIs with a background: a GUI up to 50 game
// pixels high pushes y below it, one ending left of game x 280 pushes x
// right of it. GUIs are in screen pixels, as the game reset leaves them.
TEST_P(OverlayCommands, BoxesAvoidGuisByGamePixelLimits) {
  const int m = m_;
  data::GUIMain guis[1];
  std::memset(guis, 0, sizeof guis);
  data::guis = guis;
  data::game_definition.gui_count = 1;
  guis[0].on = 1;
  guis[0].background_colour = 5;
  struct Case {
    int gw, gh;     // the GUI at (0, 0), game pixels
    int x, y;       // the box, game pixels
    int want_x, want_y;
  } cases[] = {
      {60, 40, 10, 10, 60 * m + 2, 40 * m + 2},
      {60, 45, 10, 10, 60 * m + 2, 45 * m + 2},
      {60, 55, 10, 10, 60 * m + 2, 10 * m},   // too high to push y
      {270, 20, 100, 10, 270 * m + 2, 20 * m + 2},
      {290, 20, 100, 10, 100 * m, 20 * m + 2},  // too wide to push x
      {60, 40, 70, 10, 70 * m, 40 * m + 2},    // already right of it
  };
  for (const Case& c : cases) {
    guis[0].width = c.gw * m, guis[0].height = c.gh * m;
    EXPECT_EQ(ui::avoid_guis_x(c.x * m, c.y * m), c.want_x) << c.gw << "x" << c.gh << " " << c.x << "," << c.y;
    EXPECT_EQ(ui::avoid_guis_y(c.y * m), c.want_y) << c.gw << "x" << c.gh << " " << c.x << "," << c.y;
  }
  data::game_definition.gui_count = 0;
  data::guis = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Multipliers, OverlayCommands, ::testing::Values(1, 2));

// ------------------------------------------------------------------ overlays

// The overlay commands as scripts call them.
class OverlayScriptCommands : public TextFixture {
 protected:
  void SetUp() override {
    TextFixture::SetUp();
    for (const script::ScriptCommand& c : ui::overlay_script_commands()) commands[c.name] = c.fn;
  }
  void TearDown() override {
    for (uint32_t a : strings) script::script_memory().release(script::ScriptPool::General, a);
    gfx::set_screen_globals(320, 200, 320, 200);
    TextFixture::TearDown();
  }
  int32_t str(const char* text) {
    const uint32_t a = script::script_memory().allocate(script::ScriptPool::General, 200);
    std::strcpy(reinterpret_cast<char*>(script::script_memory().host(a)), text);
    strings.push_back(a);
    return static_cast<int32_t>(a);
  }
  int32_t call(const char* name, std::vector<int32_t> args) {
    return commands.at(name)(args.data(), static_cast<int32_t>(args.size()));
  }
  std::map<std::string, script::ScriptNativeFn> commands;
  std::vector<uint32_t> strings;
};

// SetTextOverlay puts the new text in the overlay of the same id, now last
// in the drawing order, with the formatted text shown as it came out: a
// percent sign from an argument stays a percent sign.
TEST_F(OverlayScriptCommands, SetTextOverlayKeepsItsIdAndTheFormattedText) {
  const int32_t first = call("CreateTextOverlay", {10, 10, 120, 0, 15, str("first")});
  const int32_t second = call("CreateTextOverlay", {10, 40, 120, 0, 15, str("second")});
  EXPECT_EQ(first, 101);
  EXPECT_EQ(second, 102);
  call("SetTextOverlay", {first, 20, 30, 120, 0, 15, str("%s"), str("100%")});
  ASSERT_EQ(gfx::screen_overlay_count, 2);
  EXPECT_EQ(gfx::screen_overlay_list[0].type, second);
  EXPECT_EQ(gfx::screen_overlay_list[1].type, first) << "the same id, now drawn last";
  // Placed and drawn as the text "100%" itself.
  const int32_t plain = ui::create_text_overlay(20, 30, 120, 0, 15, "100%");
  EXPECT_EQ(plain, 103);
  EXPECT_EQ(gfx::screen_overlay_list[1].x, gfx::screen_overlay_list[2].x);
  EXPECT_EQ(gfx::screen_overlay_list[1].y, gfx::screen_overlay_list[2].y);
  EXPECT_TRUE(same(overlay_picture(first), overlay_picture(plain)));
  // The next overlay takes a new id again.
  EXPECT_EQ(call("CreateTextOverlay", {0, 0, 120, 0, 15, str("x")}), 104);
}

TEST_F(OverlayScriptCommands, MoveOverlayTakesGameUnits) {
  gfx::set_screen_globals(640, 400, 320, 200);
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 2;
  const int32_t id = call("CreateTextOverlay", {10, 10, 120, 0, 15, str("box")});
  call("MoveOverlay", {id, 7, 9});
  const int i = gfx::find_overlay_index(id);
  ASSERT_GE(i, 0);
  EXPECT_EQ(gfx::screen_overlay_list[i].x, 14);
  EXPECT_EQ(gfx::screen_overlay_list[i].y, 18);
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
}

TEST_F(OverlayScriptCommands, MissingOverlaysEndTheGameWithTheirTexts) {
  const int32_t id = call("CreateTextOverlay", {10, 10, 120, 0, 15, str("box")});
  const struct {
    const char* command;
    std::vector<int32_t> args;
    const char* message;
  } cases[] = {
      {"MoveOverlay", {id + 1, 0, 0}, "!MoveOverlay: invalid overlay ID specified"},
      {"MoveOverlay", {1, 0, 0}, "!MoveOverlay: invalid overlay ID specified"},  // the text display's own
      {"RemoveOverlay", {id + 1}, "!RemoveOverlay: invalid overlay id passed"},
      {"SetTextOverlay", {id + 1, 0, 0, 100, 0, 15, str("x")}, "!RemoveOverlay: invalid overlay id passed"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testkit::fatal_message_of([&] { call(c.command, c.args); }), c.message) << c.command;
  EXPECT_EQ(call("IsOverlayValid", {id}), 1);
  call("RemoveOverlay", {id});
  EXPECT_EQ(call("IsOverlayValid", {id}), 0);
}

// DisplayTopBar: a bar above the box, the width of the box at least the
// title's and its border's, filled in the bar colour inside a border of the
// bar's border colour, the title centred in it; the box's own frame below.
TEST_F(OverlayScriptCommands, TheTitleBarStandsAboveTheBox) {
  std::map<std::string, script::ScriptNativeFn> text;
  for (const script::ScriptCommand& c : ui::text_script_commands()) text[c.name] = c.fn;
  BitmapPtr seen;
  int seen_y = -1;
  host.each_frame = [&] {
    const int t = gfx::find_overlay_index(gfx::kOverlayText);
    if (t < 0 || seen) return;
    BITMAP* b = gfx::screen_overlay_bitmaps[t];
    seen.reset(create_bitmap_ex(bitmap_color_depth(b), b->w, b->h));
    blit(b, seen.get(), 0, 0, 0, 0, b->w, b->h);
    seen_y = gfx::screen_overlay_list[t].y;
  };
  script::play_state.skip_display_mode = 2;  // the time ends it
  const int32_t args[] = {30, 14, 4, str("Top"), str("Body")};
  text.at("DisplayTopBar")(args, 5);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen_y, 30);
  const int bar = kGlyphH + 1 * 2 + 1;  // line height, border width 1 on both sides, one more row
  // "Top" and a border of 1 + 2 on each side is wider than "Body".
  const int w = std::max(4 * kGlyphW, 3 * kGlyphW + (1 + 2) * 2) + 6;
  const int h = bar + kGlyphH + 6;
  BitmapPtr want = canvas(w, h);
  paint_rect(want.get(), 0, 0, w - 1, bar - 1, colour(4));
  paint_rect(want.get(), 0, 0, w - 1, 0, colour(8));
  paint_rect(want.get(), 0, bar - 1, w - 1, bar - 1, colour(8));
  paint_rect(want.get(), 0, 0, 0, bar - 1, colour(8));
  paint_rect(want.get(), w - 1, 0, w - 1, bar - 1, colour(8));
  paint_text(want.get(), "Top", w / 2 - 3 * kGlyphW / 2, 1 + 1, colour(14));
  paint_default_box(want.get(), bar);
  paint_text(want.get(), "Body", 3, bar + 3, colour(16));
  EXPECT_TRUE(same(seen.get(), want.get()));
  EXPECT_EQ(ui::top_bar.wanted, 0) << "one box only";
}

// ------------------------------------------------------------------ speech

// Speech of a character in the room, in a 320 x 200 game at multipliers 1
// and 2.
class SpeechTest : public TextFixture, public ::testing::WithParamInterface<int> {
 protected:
  virtual int multiplier() { return GetParam(); }
  void SetUp() override {
    start(32, multiplier());
    std::memset(chars, 0, sizeof chars);
    chars[0].room = 1;
    chars[0].x = 160;
    chars[0].y = 150;
    chars[0].speech_view = 1;
    chars[0].think_view = -1;
    chars[0].on = 1;
    chars[0].idle_time = 20;
    chars[0].talk_color = 14;
    script::characters = chars;
    script::player_character = &chars[0];
    data::game_definition.character_count = 1;
    data::views = {testkit::make_view(1, 1, 1), testkit::make_view(1, 3, 1)};
    data::game_definition.view_count = 2;
    world::displayed_room = 1;
    script::play_state.skip_speech_flags = 7;
  }
  data::Character chars[1];
};

// Speech cases that need the base size only.
class SpeechAtOne : public SpeechTest {
 protected:
  int multiplier() override { return 1; }
};

TEST_P(SpeechTest, SpeechAboveTheCharacterTimesOutAfterItsFramesAndRestoresTheView) {
  const int m = m_;
  int talking_view = -1, box_x = -1, box_y = -1, box_w = -1;
  host.each_frame = [&] {
    talking_view = chars[0].view;
    const int t = gfx::find_overlay_index(gfx::kOverlayText);
    if (t < 0) return;
    box_x = gfx::screen_overlay_list[t].x;
    box_y = gfx::screen_overlay_list[t].y;
    box_w = gfx::screen_overlay_bitmaps[t]->w;
  };
  ui::show_character_speech_simple("Hello", true, 0);
  // The box shrinks to the line and 3 game pixels each side, is centred on
  // the character's screen x and sits a line above 5 game pixels over its
  // feet (its frame has no picture, so no height).
  EXPECT_EQ(box_w, 5 * kGlyphW + 6 * m);
  EXPECT_EQ(box_x, 160 * m - box_w / 2);
  EXPECT_EQ(box_y, (150 - 5) * m - kGlyphH);
  EXPECT_EQ(host.waits, std::vector<int>{4});
  EXPECT_EQ(host.frames_run, ui::text_display_frames("Hello", 0));
  EXPECT_EQ(host.frames_run, 40);
  EXPECT_EQ(talking_view, 1);  // the talking view while the text is up
  EXPECT_EQ(chars[0].view, 0);
  EXPECT_EQ(chars[0].idle_left, 20);
  EXPECT_EQ(world::speaking_character(), -1);
  EXPECT_EQ(script::play_state.text_time_left, -1);
  EXPECT_EQ(gfx::screen_overlay_count, 0);
  EXPECT_EQ(ui::display_after_speech, 1);
}

TEST_P(SpeechTest, DotsOnlyWaitAndShowNothing) {
  int shown = 0;
  host.each_frame = [&] { shown += gfx::screen_overlay_count; };
  ui::show_character_speech_simple("...", true, 0);
  EXPECT_EQ(host.waits, std::vector<int>{8});
  EXPECT_EQ(host.frames_run, 41);  // 40 frames, then the time is below 0
  EXPECT_EQ(shown, 0);
}

TEST_P(SpeechTest, BadSpeechEndsTheGame) {
  EXPECT_EQ(testkit::fatal_message_of([] { ui::show_character_speech_simple("Hi", true, 1); }),
            "!DisplaySpeech: invalid character");
  chars[0].view = 5;
  EXPECT_EQ(testkit::fatal_message_of([] { ui::show_character_speech_simple("Hi", true, 0); }),
            "!DisplaySpeech: character has invalid view");
  chars[0].view = 0;
  ui::show_text_window_message(0, 0, 100, "box", 100, 0, 0, false, 0);  // not a text overlay
  gfx::create_screen_overlay(0, 0, gfx::kOverlayText, nullptr);
  EXPECT_EQ(testkit::fatal_message_of([] { ui::show_character_speech_simple("Hi", true, 0); }).rfind("!DisplaySpeech: speech was already displayed", 0), 0u);
}

// Speech style 1: the talking view's loop plays in a portrait at the left,
// the text beside it; the mouth closes at the end of the text.
TEST_P(SpeechTest, APortraitPlaysItsLoopBesideTheText) {
  data::game_definition.options[data::kOptionSpeechStyle] = 1;
  const int colours[3] = {1, 2, 4};
  for (int f = 0; f < 3; f++) {
    BitmapPtr b(create_bitmap_ex(32, 10 + f, 12));
    clear_to_color(b.get(), gfx::colour_number_at_depth(32, colours[f]));
    render.sprites[1 + f] = std::move(b);
    data::views[1].frames[0][f].delay = static_cast<int16_t>(f);
  }
  script::play_state.speech_portrait_side = 0;
  std::vector<int> frames;
  int portrait_x = -1, portrait_y = -1, text_x = -1, wrong_pictures = 0;
  host.each_frame = [&] {
    const int p = gfx::find_overlay_index(gfx::kOverlayPortrait), t = gfx::find_overlay_index(gfx::kOverlayText);
    if (p < 0 || t < 0) return;
    portrait_x = gfx::screen_overlay_list[p].x;
    portrait_y = gfx::screen_overlay_list[p].y;
    text_x = gfx::screen_overlay_list[t].x;
    frames.push_back(world::speech_portrait.frame);
    // The portrait shows the frame it is on (drawn at each change).
    if (getpixel(gfx::screen_overlay_bitmaps[p], 0, 0) != gfx::colour_number_at_depth(32, colours[world::speech_portrait.frame]))
      wrong_pictures++;
  };
  ui::show_character_speech_simple("Hello there, friend", true, 0);  // 80 frames
  ASSERT_EQ(frames.size(), 80u);
  // 10 and 20 game pixels in; the text 16 game pixels right of the widest frame.
  EXPECT_EQ(portrait_x, 10 * m_);
  EXPECT_EQ(portrait_y, 20 * m_);
  EXPECT_EQ(text_x, 12 + 16 * m_);
  EXPECT_EQ(wrong_pictures, 0);
  EXPECT_NE(std::find(frames.begin(), frames.end(), 1), frames.end());
  EXPECT_NE(std::find(frames.begin(), frames.end(), 2), frames.end());
  // In the last 10 frames the next frame change closes the mouth; frame 2
  // lasts 7 frames, so the last 3 show frame 0 whatever came before.
  for (size_t i = frames.size() - 3; i < frames.size(); i++) EXPECT_EQ(frames[i], 0) << i;
  EXPECT_EQ(gfx::screen_overlay_count, 0);
  EXPECT_EQ(world::speech_portrait.overlay, -1);
}

// A thought portrait plays its loop once, then holds frame 0.
TEST_P(SpeechTest, AThoughtPortraitPlaysItsLoopOnce) {
  data::game_definition.options[data::kOptionSpeechStyle] = 1;
  chars[0].think_view = 1;
  for (int f = 0; f < 3; f++) {
    render.sprites[1 + f] = BitmapPtr(create_bitmap_ex(32, 10, 12));
    data::views[1].frames[0][f].delay = 1;
  }
  std::vector<int> frames;
  host.each_frame = [&] { frames.push_back(world::speech_portrait.frame); };
  ui::show_character_speech("A long thought of some length", true, 0, -1, -1, -1, true);
  const auto last_two = std::find(frames.begin(), frames.end(), 2);
  ASSERT_NE(last_two, frames.end());
  const auto back = std::find(last_two, frames.end(), 0);
  ASSERT_NE(back, frames.end());
  EXPECT_EQ(std::count(back, frames.end(), 0), frames.end() - back);
}

// The portrait pictures of the speech tests: frame f of the talking view
// (sprites 1, 2, 3) is 10 + f wide and 12 high, in colour 1, 2 or 4.
void add_portrait_frames(SpriteHost& render, std::vector<data::View>& views) {
  const int colours[3] = {1, 2, 4};
  for (int f = 0; f < 3; f++) {
    BitmapPtr b(create_bitmap_ex(32, 10 + f, 12));
    clear_to_color(b.get(), gfx::colour_number_at_depth(32, colours[f]));
    render.sprites[1 + f] = std::move(b);
    views[1].frames[0][f].delay = static_cast<int16_t>(f);
  }
}

// On the right side (side 1) the portrait stands against the right edge and
// the text at the left; a new speaker switches sides, the same one keeps it.
TEST_F(SpeechAtOne, TheRightSidePortraitAndTheSwitchBetweenSpeakers) {
  data::game_definition.options[data::kOptionSpeechStyle] = 1;
  add_portrait_frames(render, data::views);
  script::play_state.speech_portrait_side = 2;
  script::play_state.last_portrait_speaker = -1;
  int portrait_x = -1, text_x = -1, text_right = -1;
  host.each_frame = [&] {
    const int p = gfx::find_overlay_index(gfx::kOverlayPortrait), t = gfx::find_overlay_index(gfx::kOverlayText);
    if (p < 0 || t < 0) return;
    portrait_x = gfx::screen_overlay_list[p].x;
    text_x = gfx::screen_overlay_list[t].x;
    text_right = text_x + gfx::screen_overlay_bitmaps[t]->w;
  };
  ui::show_character_speech_simple("Hello", true, 0);  // a new speaker: side 2 becomes 1, the right
  EXPECT_EQ(script::play_state.speech_portrait_side, 1);
  EXPECT_EQ(script::play_state.last_portrait_speaker, 0);
  EXPECT_EQ(portrait_x, 320 - 12 - 5) << "the widest frame against the right edge, 5 pixels in";
  // The box starts at 9 and shrinks to its text keeping its right edge:
  // it ends up beside the portrait, left of it.
  EXPECT_GT(text_x, 160);
  EXPECT_LE(text_right, portrait_x);
  portrait_x = text_x = -1;
  ui::show_character_speech_simple("Hello", true, 0);  // the same speaker stays right
  EXPECT_EQ(script::play_state.speech_portrait_side, 1);
  EXPECT_EQ(portrait_x, 320 - 12 - 5);
  script::play_state.last_portrait_speaker = 5;  // someone else spoke last: back to the left
  ui::show_character_speech_simple("Hello", true, 0);
  EXPECT_EQ(script::play_state.speech_portrait_side, 2);
  EXPECT_EQ(portrait_x, 10);
}

// Style 3: the portrait is a complete-screen overlay of the screen's size
// at (0, 0), black but for the frame drawn half-way down.
TEST_F(SpeechAtOne, TheFullScreenPortraitCoversTheScreen) {
  data::game_definition.options[data::kOptionSpeechStyle] = 3;
  add_portrait_frames(render, data::views);
  int type = -1, x = -1, y = -1, w = 0, h = 0, corner = -1, middle = -1;
  host.each_frame = [&] {
    if (type >= 0 || world::speech_portrait.overlay < 0) return;
    const gfx::ScreenOverlay& o = gfx::screen_overlay_list[world::speech_portrait.overlay];
    BITMAP* b = gfx::screen_overlay_bitmaps[world::speech_portrait.overlay];
    type = o.type, x = o.x, y = o.y, w = b->w, h = b->h;
    corner = getpixel(b, b->w - 1, 0);
    middle = getpixel(b, 1, 100);  // frame 0, 12 high, from row 100 - 6
  };
  ui::show_character_speech_simple("Hello", true, 0);
  EXPECT_EQ(type, gfx::kOverlayCompleteScreen);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(corner, gfx::colour_number_at_depth(32, 0));
  EXPECT_EQ(middle, gfx::colour_number_at_depth(32, 1));
}

// A speaker with a blink view blinks over its portrait: the blink starts
// when the timer runs down, shows each blink frame for 6 frames more than
// its delay, and ends past the loop's last frame; then the interval runs.
TEST_F(SpeechAtOne, APortraitBlinksWhenItsTimerRunsDown) {
  data::game_definition.options[data::kOptionSpeechStyle] = 1;
  add_portrait_frames(render, data::views);
  data::View blink = testkit::make_view(1, 2, 20);
  blink.frames[0][0].delay = blink.frames[0][1].delay = 0;
  data::views.push_back(blink);
  for (int f = 0; f < 2; f++) {
    BitmapPtr b(create_bitmap_ex(32, 12, 12));
    clear_to_color(b.get(), gfx::colour_number_at_depth(32, 7 + f));
    render.sprites[20 + f] = std::move(b);
  }
  chars[0].blink_view = 2;
  chars[0].blink_interval = 5;
  chars[0].blink_timer = 3;
  std::string seen;  // per frame: 'b' a blink frame over the portrait, '.' none
  host.each_frame = [&] {
    if (world::speech_portrait.overlay < 0) return;
    const int p = getpixel(gfx::screen_overlay_bitmaps[world::speech_portrait.overlay], 0, 0);
    seen += p == gfx::colour_number_at_depth(32, 7) || p == gfx::colour_number_at_depth(32, 8) ? 'b' : '.';
  };
  ui::show_character_speech_simple("Hello there, friend", true, 0);  // 80 frames
  ASSERT_GE(seen.size(), 24u);
  // Three frames to the blink; frame 0 for 7 frames, frame 1 for 7; the
  // interval of 5; the next blink.
  EXPECT_EQ(seen.substr(0, 24), std::string(3, '.') + std::string(14, 'b') + std::string(5, '.') + "bb");
}

// A room message whose flag says it goes on is followed by the next one:
// each is spoken by its character, up to the first that does not go on.
TEST_F(SpeechAtOne, DisplayMessageAtYGoesOnThroughContinuedMessages) {
  data::RoomDefinition& r = data::current_room;
  const char* const texts[] = {"One", "Two", "Three", "Four"};
  r.message_count = 4;
  for (int i = 0; i < 4; i++) {
    r.messages[i].reset(new char[8]);
    std::strcpy(r.messages[i].get(), texts[i]);
    r.message_infos[i].speaker = 1;  // character 0
    r.message_infos[i].flags = i < 2 ? 1 : 0;
  }
  std::vector<std::string> spoken;
  host.each_frame = [&] {
    const int t = gfx::find_overlay_index(gfx::kOverlayText);
    if (t < 0 || (!spoken.empty() && spoken.back() == ui::text_lines[0])) return;
    spoken.emplace_back(ui::text_lines[0]);
  };
  ui::DisplayMessageAtY(0, -1);
  EXPECT_EQ(spoken, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(host.waits.size(), 3u);
  for (int i = 0; i < 4; i++) r.messages[i].reset();
  r.message_count = 0;
  std::memset(r.message_infos, 0, sizeof r.message_infos);
}

TEST_P(SpeechTest, MessageTokensExpandAndAreChecked) {
  data::game_definition.inventory_count = 5;
  chars[0].inventory[3] = 2;
  script::play_state.global_ints[499] = 77;
  EXPECT_EQ(ui::expand_message_tokens("has @IN3@, int @GI499@.", 200), "has 2, int 77.");
  EXPECT_EQ(testkit::fatal_message_of([] { ui::expand_message_tokens("@IN0@", 200); }),
            "!Display: invalid inv item specified in @IN@");
  EXPECT_EQ(testkit::fatal_message_of([] { ui::expand_message_tokens("@GI500@", 200); }),
            "!Display: invalid global int index speicifed in @GI@");
  EXPECT_EQ(testkit::fatal_message_of([] { ui::expand_message_tokens("@GI1", 200); }),
            "!Display: special token not terminated");
  EXPECT_EQ(ui::expand_message_tokens(std::string(50, 'z').c_str(), 20), std::string(17, 'z'));
  EXPECT_EQ(testkit::fatal_message_of([] { ui::get_message_by_number(-1, true); }),
            "!DisplayMessage: Invalid message number to display");
  EXPECT_EQ(ui::get_message_by_number(-1, false), "");
}

// A copy of `text` as the message tables hold them.
std::unique_ptr<char[]> message_copy(const char* text) {
  std::unique_ptr<char[]> m(new char[std::strlen(text) + 1]);
  std::strcpy(m.get(), text);
  return m;
}

// Room and global messages come translated; a text shown through the
// commands that translate it stays for the length of the untranslated text.
TEST_F(SpeechAtOne, MessagesAreTranslatedAndTextIsTimedByItsUntranslatedLength) {
  data::translation_tree = std::make_unique<data::TranslationTree>();
  const std::string long_text(30, 'x');  // 120 frames of its own
  data::translation_tree->add("Hi", long_text.c_str());
  data::translation_tree->add("Room one", "Salle un");
  data::translation_tree->add("Global", "Globale @GI3@");
  script::play_state.global_ints[3] = 9;
  data::current_room.message_count = 1;
  data::current_room.messages[0] = message_copy("Room one");
  data::game_definition.messages[0] = message_copy("Global");
  EXPECT_EQ(ui::get_message_by_number(0, true), "Salle un");
  EXPECT_EQ(ui::get_message_by_number(500, true), "Globale 9");  // translated, then expanded
  EXPECT_EQ(ui::global_message_text(500), "Globale @GI3@");
  ui::recorded_text_length = -1;

  ui::DisplaySpeechAt(-1, -1, -1, 0, "Hi");
  EXPECT_EQ(host.frames_run, 40) << "timed as \"Hi\", not as its translation";
  EXPECT_EQ(ui::recorded_text_length, -1) << "used once";
  // A dialog line said by character 0.
  data::dialog_topics.assign(1, data::DialogTopic{});
  data::dialog_topics[0].has_code = 1;
  data::dialog_scripts = {std::vector<uint8_t>{1, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  data::dialog_lines = {"Hi"};
  host.frames_run = 0;
  ui::run_dialog_script(0, 0);
  EXPECT_EQ(host.frames_run, 40) << "the dialog line, timed as \"Hi\"";
  // A length kept for a speech that is then shown untimed (a room message
  // said by a character while speech waits for a click) is dropped with it:
  // the next text is timed by its own length.
  ui::keep_untranslated_length();
  EXPECT_GE(ui::recorded_text_length, 0);
  script::play_state.text_time_left = 0;
  ui::show_character_speech("Hi", false, 0, -1, -1, -1, false);
  EXPECT_EQ(ui::recorded_text_length, -1);
  host.frames_run = 0;
  ui::show_character_speech(long_text.c_str(), true, 0, -1, -1, -1, false);
  EXPECT_EQ(host.frames_run, 120) << "timed by its own length";
  data::dialog_topics.clear();
  data::dialog_scripts.clear();
  data::dialog_lines.clear();

  data::translation_tree.reset();
  data::current_room.messages[0].reset();
  data::current_room.message_count = 0;
  data::game_definition.messages[0].reset();
}

// ------------------------------------------------------ formats, commands

INSTANTIATE_TEST_SUITE_P(Multipliers, SpeechTest, ::testing::Values(1, 2));

TEST_F(TextFixture, ScriptFormatsAreBoundedAndChecked) {
  const uint32_t name = script::script_memory().allocate(script::ScriptPool::General, 16);
  std::memcpy(script::script_memory().host(name), "Roger", 6);
  const int32_t n = static_cast<int32_t>(name);
  struct Case {
    const char* format;
    std::vector<int32_t> args;
    size_t limit;
    const char* want;
  };
  const Case cases[] = {
      {"%s has %d coins, 100%%", {n, 42}, 500, "Roger has 42 coins, 100%"},
      {"[%5d|%-4x|%03u|%c]", {-7, 255, 9, 'A'}, 500, "[   -7|ff  |009|A]"},
      {"%.3s!", {n}, 500, "Rog!"},
      {"%s and %s", {n, n}, 12, "Roger and R"},  // cut at the limit
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(script::format_script_text(c.format, c.args.data(), static_cast<int>(c.args.size()), c.limit, out)) << c.format;
    EXPECT_EQ(out, c.want) << c.format;
  }
  // Directives the formatter does not know, missing arguments and bad
  // addresses are script errors, never a host format.
  const char* const refused[] = {"%n", "%p", "%d and %d", "%s"};
  const int32_t args[] = {1};
  for (const char* format : refused) {
    data::script_error_flag = 0;
    std::string out;
    EXPECT_FALSE(script::format_script_text(format, args, 1, 500, out)) << format;
    EXPECT_NE(data::script_error_flag, 0) << format;
  }
  data::script_error_flag = 0;
}

TEST_F(TextFixture, TextSettingsAreChecked) {
  data::game_definition.font_count = 2;
  ui::SetSpeechFont(1);
  EXPECT_EQ(script::play_state.speech_font, 1);
  ui::SetSkipSpeech(2);
  EXPECT_EQ(script::play_state.skip_speech_flags, 1);
  ui::SetSpeechStyle(3);
  EXPECT_EQ(data::game_definition.options[data::kOptionSpeechStyle], 3);
  const std::pair<std::function<void()>, const char*> errors[] = {
      {[] { ui::SetSpeechFont(2); }, "!SetSpeechFont: invalid font number."},
      {[] { ui::SetNormalFont(-1); }, "!SetNormalFont: invalid font number."},
      {[] { ui::SetSpeechStyle(4); }, "!SetSpeechStyle: must use a SPEECH_* constant as parameter"},
      {[] { ui::SetSkipSpeech(5); }, "!SetSkipSpeech: invalid skip mode specified (0-4)"},
      {[] { ui::SetTextWindowGUI(0); }, "!SetTextWindowGUI: invalid GUI number"},
      {[] { ui::DisplayAtY(200, "x"); }, "!DisplayAtY: invalid Y co-ordinate supplied"},
      {[] { ui::DisplayMessage(7); }, "!DisplayMessage: Invalid message number to display"},
      {[] { ui::DisplayMessage(600); }, "!DisplayGlobalMessage: message does not exist"},
  };
  for (const auto& e : errors) EXPECT_EQ(testkit::fatal_message_of(e.first), e.second);
}

}  // namespace
