// Text layout, text windows, text timing and speech, on memory bitmaps with a
// bitmap font whose every glyph is 4 x 6 pixels. The pictures are checked
// pixel for pixel against a painter of their own that follows the layout
// rules with plain pixel writes.
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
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
#include "ui/text_commands.h"
#include "ui/overlay_commands.h"
#include "ui/text_display.h"
#include "ui/text_format.h"
#include "ui/text_window.h"
#include "world/room.h"
#include "world/speech_animation.h"

namespace {

using gfx::BitmapPtr;

constexpr int kGlyphW = 4, kGlyphH = 6;

// The core's side: frames run the world's text timers until the wait ends.
struct FakeTextHost : ui::TextHost {
  int speed = 40;
  int frames_run = 0;
  std::vector<int> waits;
  std::function<void()> each_frame;
  int game_speed() override { return speed; }
  void run_cycles_until(int kind, const void* watched) override {
    waits.push_back(kind);
    for (frames_run = 0; frames_run < 100000; frames_run++) {
      if (kind == 4 && gfx::text_overlay_count() == 0) return;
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
    auto it = sprites.find(n);
    return it == sprites.end() ? nullptr : it->second.get();
  }
};

class TextFixture : public ::testing::Test {
 protected:
  void start(int depth) {
    depth_ = depth;
    base::set_throwing_exit_handler();
    testkit::start_allegro_headless();
    gfx::set_screen_globals(320, 200, 320, 200);
    data::game_definition.reset();
    data::game_definition.font_count = 1;
    data::game_definition.font_outlines[0] = -1;
    script::set_play_state_start_values(script::play_state, script::PlayStateStartValues{});
    script::play_state.normal_font = script::play_state.speech_font = 0;
    testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(font));
    gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
    ASSERT_NE(gfx::fonts[0], nullptr);
    gfx::back_buffer = create_bitmap_ex(depth, 320, 200);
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
    base::set_exit_handler(nullptr);
  }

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
};

// ---------------------------------------------------------------- splitting

struct SplitCase {
  const char* text;
  int width;
  std::vector<std::string> want;
};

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
  data::game_definition.options[28] = 1;
  ui::split_text_into_lines(12, 0, "ab cd");
  EXPECT_EQ(lines(), (std::vector<std::string>{"ba", "dc"}));
  EXPECT_EQ(testkit::fatal_message_of([] { ui::split_text_into_lines(8, 0, "abcdef"); }),
            "!Single word too wide for window");
}

TEST_F(TextFixture, ExtendedCharactersNeedATrueTypeFont) {
  EXPECT_EQ(testkit::fatal_message_of([] { ui::check_font_characters("caf\xe9", 0); }).rfind("!Cannot display message with extended characters in SCI font", 0), 0u);
  EXPECT_EQ(testkit::fatal_message_of([] { ui::check_font_characters("plain ~", 0); }), "");
}

// ------------------------------------------------------------------ timing

struct TimingCase {
  std::string text;
  int speed, modifier, fps, kind, fixed_bg, token_not_counted;
  int want;
};

TEST_F(TextFixture, TextStaysForItsLengthAtTheGameSpeed) {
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
  EXPECT_EQ(world::lipsync_time_per_letter, 40 * (5 + 1) / 5);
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
  gfx::screen_overlay_list[1].timeout = 2;
  gfx::create_screen_overlay(0, 0, gfx::kOverlayText, create_bitmap_ex(32, 2, 2));
  std::vector<int> counts;
  for (int frame = 0; frame < 6; frame++) {
    world::update_overlay_and_text_timers();
    counts.push_back(gfx::screen_overlay_count);
  }
  EXPECT_EQ(counts, (std::vector<int>{3, 2, 2, 2, 1, 1}));
  EXPECT_EQ(gfx::screen_overlay_list[0].type, 150);
  EXPECT_EQ(script::play_state.text_time_left, -1);
  // Without the time flag the text stays until a key or a click.
  script::play_state.skip_speech_flags = 6;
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

class TextPictures : public TextFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { start(GetParam()); }
};

TEST_P(TextPictures, PlainTextInTheDefaultBox) {
  const int id = ui::show_text_window_message(10, 20, 160, "Hi there", 2, 0, 0, false, 0);
  EXPECT_EQ(id, 101);
  const int i = gfx::find_overlay_index(101);
  ASSERT_GE(i, 0);
  EXPECT_EQ(gfx::screen_overlay_list[i].x, 10);
  EXPECT_EQ(gfx::screen_overlay_list[i].y, 20);
  // The box shrinks to its line plus 3 pixels each side; one line high plus 6.
  const int w = 8 * kGlyphW + 6, h = kGlyphH + 6;
  BitmapPtr want = canvas(w, h);
  paint_rect(want.get(), 0, 0, w - 1, h - 1, colour(15));
  paint_rect(want.get(), 0, 0, w - 1, 0, colour(16));
  paint_rect(want.get(), 0, h - 1, w - 1, h - 1, colour(16));
  paint_rect(want.get(), 0, 0, 0, h - 1, colour(16));
  paint_rect(want.get(), w - 1, 0, w - 1, h - 1, colour(16));
  paint_text(want.get(), "Hi there", 3, 3, colour(16));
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
  data::game_definition.options[5] = 1;

  ui::show_text_window_message(40, 30, 100, "top line[low", 2, 0, 0, false, 0);
  const int i = gfx::find_overlay_index(101);
  ASSERT_GE(i, 0);
  // The window moves out by the corner and grows by the left and right edges.
  EXPECT_EQ(gfx::screen_overlay_list[i].x, 40 - 2);
  EXPECT_EQ(gfx::screen_overlay_list[i].y, 30 - 2);
  const int inner_w = 8 * kGlyphW + 6;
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
  // Centred on x 100; its bottom at y 50.
  ui::show_text_window_message(-100, 50, 120, "Hello", 2, 0, 12, false, 1);
  const int i = gfx::find_overlay_index(101);
  ASSERT_GE(i, 0);
  // The automatic outline widens the text by 2 and heightens the line by 2.
  const int text_w = 5 * kGlyphW + 2, line_h = kGlyphH + 2;
  const int w = text_w + 6, h = line_h + 6;
  EXPECT_EQ(gfx::screen_overlay_list[i].x, 100 - w / 2);
  EXPECT_EQ(gfx::screen_overlay_list[i].y, 50 - line_h);
  BitmapPtr want = canvas(w, h);
  // Centred in the box (x = w/2 - text width/2), then one pixel in for the
  // outline, which goes round every ink pixel first.
  const int x = w / 2 - text_w / 2 + 1, y = 3 + 1;
  each_ink("Hello", x, y, [&](int px, int py) {
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        if (dx || dy) putpixel(want.get(), px + dx, py + dy, colour(16));
  });
  paint_text(want.get(), "Hello", x, y, colour(12));
  EXPECT_TRUE(same(overlay_picture(101), want.get()));
}

INSTANTIATE_TEST_SUITE_P(Depths, TextPictures, ::testing::Values(8, 32));

// ------------------------------------------------------------------ speech

class SpeechTest : public TextFixture {
 protected:
  void SetUp() override {
    TextFixture::SetUp();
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

TEST_F(SpeechTest, SpeechAboveTheCharacterTimesOutAfterItsFramesAndRestoresTheView) {
  int talking_view = -1;
  host.each_frame = [&] { talking_view = chars[0].view; };
  ui::show_character_speech_simple("Hello", true, 0);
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

TEST_F(SpeechTest, DotsOnlyWaitAndShowNothing) {
  int shown = 0;
  host.each_frame = [&] { shown += gfx::screen_overlay_count; };
  ui::show_character_speech_simple("...", true, 0);
  EXPECT_EQ(host.waits, std::vector<int>{8});
  EXPECT_EQ(host.frames_run, 41);  // 40 frames, then the time is below 0
  EXPECT_EQ(shown, 0);
}

TEST_F(SpeechTest, BadSpeechEndsTheGame) {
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
TEST_F(SpeechTest, APortraitPlaysItsLoopBesideTheText) {
  data::game_definition.options[10] = 1;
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
    frames.push_back(world::speech_portrait_frame);
    // The portrait shows the frame it is on (drawn at each change).
    if (getpixel(gfx::screen_overlay_bitmaps[p], 0, 0) != gfx::colour_number_at_depth(32, colours[world::speech_portrait_frame]))
      wrong_pictures++;
  };
  ui::show_character_speech_simple("Hello there, friend", true, 0);  // 80 frames
  ASSERT_EQ(frames.size(), 80u);
  EXPECT_EQ(portrait_x, 10);
  EXPECT_EQ(portrait_y, 20);
  EXPECT_GE(text_x, 12 + 16);  // right of the widest frame
  EXPECT_EQ(wrong_pictures, 0);
  EXPECT_NE(std::find(frames.begin(), frames.end(), 1), frames.end());
  EXPECT_NE(std::find(frames.begin(), frames.end(), 2), frames.end());
  // In the last 10 frames the next frame change closes the mouth; frame 2
  // lasts 7 frames, so the last 3 show frame 0 whatever came before.
  for (size_t i = frames.size() - 3; i < frames.size(); i++) EXPECT_EQ(frames[i], 0) << i;
  EXPECT_EQ(gfx::screen_overlay_count, 0);
  EXPECT_EQ(world::speech_portrait_overlay, -1);
}

// A thought portrait plays its loop once, then holds frame 0.
TEST_F(SpeechTest, AThoughtPortraitPlaysItsLoopOnce) {
  data::game_definition.options[10] = 1;
  chars[0].think_view = 1;
  for (int f = 0; f < 3; f++) {
    render.sprites[1 + f] = BitmapPtr(create_bitmap_ex(32, 10, 12));
    data::views[1].frames[0][f].delay = 1;
  }
  std::vector<int> frames;
  host.each_frame = [&] { frames.push_back(world::speech_portrait_frame); };
  ui::show_character_speech("A long thought of some length", true, 0, -1, -1, -1, true);
  const auto last_two = std::find(frames.begin(), frames.end(), 2);
  ASSERT_NE(last_two, frames.end());
  const auto back = std::find(last_two, frames.end(), 0);
  ASSERT_NE(back, frames.end());
  EXPECT_EQ(std::count(back, frames.end(), 0), frames.end() - back);
}

TEST_F(SpeechTest, MessageTokensExpandAndAreChecked) {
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

// ------------------------------------------------------ formats, commands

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
    EXPECT_TRUE(ui::format_script_text(c.format, c.args.data(), static_cast<int>(c.args.size()), c.limit, out)) << c.format;
    EXPECT_EQ(out, c.want) << c.format;
  }
  // Directives the formatter does not know, missing arguments and bad
  // addresses are script errors, never a host format.
  const char* const refused[] = {"%n", "%p", "%d and %d", "%s"};
  const int32_t args[] = {1};
  for (const char* format : refused) {
    data::script_error_flag = 0;
    std::string out;
    EXPECT_FALSE(ui::format_script_text(format, args, 1, 500, out)) << format;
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
  EXPECT_EQ(data::game_definition.options[10], 3);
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
