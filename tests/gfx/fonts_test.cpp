/*
 * Checks loading, measuring and drawing of WFN bitmap fonts and TrueType fonts. The tests write
 * font files into a temporary directory, load them by path or through the numbered game loader,
 * and compare the drawn canvas with a picture made separately. The code under test works on
 * globals such as the text scale, draw target, game options and open archive, so the fixture sets
 * them before each test and puts them back afterwards. Fonts loaded by path are freed by the test
 * itself; numbered ones are left to the fixture.
 */
#include "gfx/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "data/stream.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

using namespace gfx;
using testkit::WfnSpec;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> dejavu() {
  std::vector<uint8_t> bytes;
  // EXPECT is used because ASSERT cannot return from a function with a result; on failure the
  // tests go on with whatever was read.
  EXPECT_TRUE(data::read_whole_file(kDejaVu, bytes)) << "fonts-dejavu-core is needed";
  return bytes;
}

// Owns the temporary directory and the canvas that draw_text paints on. Tests that change the
// canvas or the screen size do so after SetUp has run.
class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    data::open_archive(nullptr);
    text_scale = 1;
    set_screen_globals(320, 200, 320, 200);
    data::game_definition.reset();
    antialias_off_count = 0;
    canvas.reset(create_bitmap_ex(32, 200, 60));
    clear_to_color(canvas.get(), 0);
    set_draw_target(canvas.get());
    set_text_colour(15);  // white
  }
  void TearDown() override {
    free_game_fonts();
    data::game_definition.reset();
    text_scale = 1;
    // The canvas is destroyed after TearDown, so the global must let go of it first or it would be
    // left dangling.
    draw_target = nullptr;
    data::open_archive(nullptr);
  }
  // Goes through a real file so that the whole loading path is used. Calls with the default name
  // overwrite the same file. Returns null when the font is refused; otherwise the caller frees it.
  Font* load_wfn_bytes(const std::vector<uint8_t>& bytes, const char* name = "test.wfn") {
    testkit::write_file(dir.file(name), bytes);
    return load_font_file(dir.file(name).c_str());
  }
  // The text as the glyph bits say it looks: ink pixels (scaled) in white.
  BitmapPtr paint(const WfnSpec& spec, const std::string& text, int x, int y, int scale) {
    BitmapPtr out(create_bitmap_ex(32, canvas->w, canvas->h));
    clear_to_color(out.get(), 0);
    for (unsigned char c : text) {
      // Such bytes have no glyph: they draw nothing and do not move x.
      if (c > 127) continue;
      const testkit::WfnGlyph& g = spec.glyphs[c];
      for (size_t i = 0; i < g.rows.size(); i++)
        for (int j = 0; j < g.width; j++)
          if (g.rows[i][static_cast<size_t>(j)] == '#')
            rectfill(out.get(), x + j * scale, y + static_cast<int>(i) * scale, x + j * scale + scale - 1,
                     y + static_cast<int>(i) * scale + scale - 1, 0xFFFFFF);
      // Glyphs stand side by side with no extra spacing.
      x += g.width * scale;
    }
    return out;
  }
  // ASSERT_EQ leaves only this helper at the first difference; the calling test is marked as
  // failed but carries on.
  void expect_canvas_equals(BITMAP* want) {
    for (int y = 0; y < canvas->h; y++)
      for (int x = 0; x < canvas->w; x++)
        ASSERT_EQ(getpixel(canvas.get(), x, y), getpixel(want, x, y)) << x << "," << y;
  }
  testkit::TempDir dir;
  BitmapPtr canvas;
};

TEST_F(FontsTest, WfnTextIsDrawnPixelForPixelFromTheGlyphBits) {
  const WfnSpec spec = testkit::patterned_wfn(6, 8);
  Font* font = load_wfn_bytes(testkit::build_wfn(spec));
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(font->is_truetype());
  // The loaded buffer is longer than the file by a fixed number of spare bytes.
  EXPECT_EQ(font->data.size(), testkit::build_wfn(spec).size() + kWfnSpareBytes);
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    text_scale = scale;
    clear_to_color(canvas.get(), 0);
    draw_text(3, 2, font, "Az~0");
    BitmapPtr want = paint(spec, "Az~0", 3, 2, scale);
    expect_canvas_equals(want.get());
    // Returns the advance, the glyph width times the scale. It comes after the comparison because
    // it may add ink, which the next round clears.
    EXPECT_EQ(draw_wfn_char(0, 0, font, 'q'), 6 * scale);
  }
  free_font(font);
}

TEST_F(FontsTest, WfnFromHandMadeBytes) {
  // Signature, table position, one record for 'A' (9 pixels: two bytes a
  // row), one empty record for every other character, then the table.
  data::DataWriter w;
  w.bytes("WGT Font File  ", 15);
  w.i16(0);  // the table's position, patched below
  // 15 signature bytes and the 2-byte table position put this record at offset 17. A record is
  // width, height, then rows padded to whole bytes with the leftmost pixel in the top bit.
  const size_t a_rec = w.size();
  w.i16(9);
  w.i16(2);
  w.u8(0xFF);
  w.u8(0x80);  // row 0: nine ink pixels
  w.u8(0x81);
  w.u8(0x00);  // row 1: pixels 0 and 7
  const size_t empty_rec = w.size();
  w.i16(0);
  w.i16(0);
  const size_t table = w.size();
  // The table holds one 16-bit file offset per character code, 128 in all.
  for (int c = 0; c < 128; c++) w.i16(static_cast<int16_t>(c == 'A' ? a_rec : empty_rec));
  // Patches the position low byte first. The record for 'A' takes 8 bytes and the empty one 4, so
  // the table starts at 17 + 8 + 4 = 29.
  w.data()[15] = static_cast<uint8_t>(table);
  w.data()[16] = static_cast<uint8_t>(table >> 8);
  Font* font = load_wfn_bytes(w.data());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(text_width("AA", font), 18);
  EXPECT_EQ(text_height("AA", font), 2);
  EXPECT_EQ(text_width("B", font), 0);
  draw_text(0, 0, font, "A");
  // Runs three columns past the glyph, to show that the padding bits of the second byte are not
  // drawn.
  for (int x = 0; x < 12; x++) {
    EXPECT_EQ(getpixel(canvas.get(), x, 0), x < 9 ? 0xFFFFFF : 0) << x;
    EXPECT_EQ(getpixel(canvas.get(), x, 1), x == 0 || x == 7 ? 0xFFFFFF : 0) << x;
  }
  free_font(font);
}

TEST_F(FontsTest, WidthsAndHeights) {
  WfnSpec spec = testkit::patterned_wfn(5, 6);
  // Two glyphs of different size show the rule: widths add up, 2 + 9 = 11, while the height is
  // that of the tallest, 7.
  spec.glyphs[int{'i'}] = {2, {"#.", "..", "#.", "#.", "#."}};
  spec.glyphs[int{'W'}] = {9, std::vector<std::string>(7, "#...#...#")};
  Font* font = load_wfn_bytes(testkit::build_wfn(spec));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(text_width("iW", font), 11);
  EXPECT_EQ(text_height("iW", font), 7);
  EXPECT_EQ(text_height("i", font), 5);
  EXPECT_EQ(text_height("", font), 0);
  text_scale = 2;
  EXPECT_EQ(text_width("iW", font), 22);
  EXPECT_EQ(text_height("iW", font), 14);
  // Characters above 127 are unsigned bytes and have no glyph.
  EXPECT_EQ(text_width("\xC8\xE9\xFF", font), 0);
  EXPECT_EQ(text_height("\xC8\xE9", font), 0);
  // The middle byte adds nothing: (2 + 0 + 2) at scale 2 is 8.
  EXPECT_EQ(text_width("i\xE9i", font), 8);
  draw_text(0, 0, font, "\xC8\xE9\xFF");
  for (int y = 0; y < canvas->h; y++)
    for (int x = 0; x < canvas->w; x++) ASSERT_EQ(getpixel(canvas.get(), x, y), 0);
  EXPECT_EQ(draw_wfn_char(0, 0, font, 200), 0);
  // -56 is the byte 200 seen as a signed char; both forms must be taken as a character without a
  // glyph.
  EXPECT_EQ(draw_wfn_char(0, 0, font, -56), 0);
  free_font(font);
}

// Starts from a font that loads and damages one thing per case, so a refusal can be traced to that
// change.
TEST_F(FontsTest, FontsThatPointOutsideThemselvesAreRefused) {
  const std::vector<uint8_t> good = testkit::build_wfn(testkit::patterned_wfn(6, 8));
  const size_t table = good[15] | (good[16] << 8);
  // Returns a copy of the good font with one 16-bit field replaced, low byte first.
  auto with = [&](size_t at, int16_t v) {
    std::vector<uint8_t> b = good;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    return b;
  };
  // Entry 0 of the table gives the offset of the first record, whose width is at + 0 and height at
  // + 2.
  const size_t first_rec = good[table] | (good[table + 1] << 8);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The table needs 256 bytes, so starting 100 before the end overruns the file. A record 2 bytes
  // before the end has no room for its 4-byte header, and 30000 rows of one byte each exceed the
  // data.
  std::vector<Case> cases = {
      {"table past the end", with(15, static_cast<int16_t>(good.size() - 100))},
      {"record past the end", with(table + 2 * 'A', static_cast<int16_t>(good.size() - 2))},
      {"rows past the end", with(first_rec + 2, 30000)},
      {"negative width", with(first_rec, -3)},
      {"negative height", with(first_rec + 2, -1)},
      {"cut inside the table", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 15)},
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 9)},
  };
  std::vector<uint8_t> bad_sig = good;
  bad_sig[3] = 'X';
  cases.push_back({"signature", bad_sig});
  for (const auto& c : cases) EXPECT_EQ(load_wfn_bytes(c.bytes), nullptr) << c.what;
  EXPECT_EQ(load_font_file(dir.file("missing.wfn").c_str()), nullptr);
  // The undamaged bytes must still load, otherwise the refusals above would prove nothing.
  Font* ok = load_wfn_bytes(good);
  EXPECT_NE(ok, nullptr);
  free_font(ok);
}

TEST_F(FontsTest, AFontBeyondThirtyTwoKilobytesStillLoads) {
  // 128 characters of 64 x 40 pixels: records lie past offset 32767.
  const WfnSpec spec = testkit::patterned_wfn(64, 40);
  const std::vector<uint8_t> bytes = testkit::build_wfn(spec);
  // A row takes 8 bytes, so a record is 4 + 8 * 40 = 324 bytes and 128 of them 41472. Offsets
  // above 32767 turn negative if read as signed 16-bit values.
  ASSERT_GT(bytes.size(), 40000u);
  Font* font = load_wfn_bytes(bytes);
  ASSERT_NE(font, nullptr);
  BitmapPtr big(create_bitmap_ex(32, 140, 45));
  clear_to_color(big.get(), 0);
  // This frees the old canvas while it is still the draw target, so the next line must follow
  // before anything is drawn.
  canvas.reset(big.release());
  set_draw_target(canvas.get());
  draw_text(1, 1, font, "~");
  BitmapPtr want = paint(spec, "~", 1, 1, 1);
  expect_canvas_equals(want.get());
  free_font(font);
}

TEST_F(FontsTest, TrueTypeIsToldByItsNameAndDrawnOnePixelHigher) {
  // The capital letters check that the suffix is recognised regardless of case.
  testkit::write_file(dir.file("face.TTF"), dejavu());
  testkit::write_file(dir.file("wfn.ttf.wfn"), testkit::build_wfn(testkit::patterned_wfn(6, 8)));
  // ".ttf" anywhere in the name means TrueType, so a WFN file named so fails.
  EXPECT_EQ(load_font_file(dir.file("wfn.ttf.wfn").c_str()), nullptr);
  Font* font = load_font_sized(dir.file("face.TTF").c_str(), 16);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->is_truetype());
  ASSERT_NE(ttf_handle_of(font), nullptr);
  EXPECT_EQ(text_height("x", font), 16);
  EXPECT_EQ(text_width("Hello", font), ttf_text_length(ttf_handle_of(font), "Hello"));
  draw_text(10, 20, font, "Hello");
  BitmapPtr want(create_bitmap_ex(32, canvas->w, canvas->h));
  clear_to_color(want.get(), 0);
  // Drawn at 19 for text asked for at 20, the one-pixel lift. The last argument, -1, leaves the
  // background transparent.
  ttf_textout_ex(want.get(), ttf_handle_of(font), "Hello", 10, 19, 0xFFFFFF, -1);
  expect_canvas_equals(want.get());

  // With anti-aliasing wanted, the grey form is used at this depth.
  data::game_definition.options[data::kOptionAntialiasFonts] = 1;  // anti-aliased fonts
  // Both bitmaps are wiped, or the earlier plain glyphs would show through under the smoothed
  // ones.
  clear_to_color(canvas.get(), 0);
  draw_text(10, 20, font, "Hello");
  clear_to_color(want.get(), 0);
  ttf_textout_aa_ex(want.get(), ttf_handle_of(font), "Hello", 10, 19, 0xFFFFFF, -1);
  expect_canvas_equals(want.get());
  free_font(font);
}

TEST_F(FontsTest, TextBelowTheClipBottomIsNotDrawn) {
  Font* font = load_wfn_bytes(testkit::build_wfn(testkit::patterned_wfn(6, 8)));
  ASSERT_NE(font, nullptr);
  draw_text(0, canvas->h, font, "AAAA");
  // The clip's last row, 29, is included, so text at y 30 starts on the first row outside.
  set_clip_rect(canvas.get(), 0, 0, 199, 29);
  draw_text(0, 30, font, "AAAA");
  for (int y = 0; y < canvas->h; y++)
    for (int x = 0; x < canvas->w; x++) ASSERT_EQ(getpixel(canvas.get(), x, y), 0);
  free_font(font);
}

TEST_F(FontsTest, LineHeightsAndWidthsWithAnAutomaticOutline) {
  // With no archive open, the numbered loader finds its files in the current directory.
  testkit::ScopedChdir cd(dir.path());
  testkit::write_file("qavfnt0.wfn", testkit::build_wfn(testkit::patterned_wfn(6, 9)));
  testkit::write_file("qavfnt1.ttf", dejavu());
  ASSERT_NE(load_game_font(0, 0, 0), nullptr);
  ASSERT_NE(load_game_font(1, 10, 0), nullptr);
  // The screen is now twice the design size in both directions, which gives the multiplier of 2
  // used in the outline sums.
  set_screen_globals(640, 400, 320, 200);
  EXPECT_EQ(font_line_height(0), 9);
  EXPECT_EQ(font_text_width("ab", 0), 12);
  data::game_definition.font_outlines[0] = data::game_definition.font_outlines[1] = kAutoOutline;
  EXPECT_EQ(font_line_height(0), 9 + 4);  // 2 x the vertical multiplier
  EXPECT_EQ(font_text_width("ab", 0), 12 + 4);
  // The TrueType font gains a plain 2 here, without the multiplier that the bitmap font gets.
  EXPECT_EQ(font_line_height(1), 10 + 2);
  EXPECT_EQ(font_text_width("ab", 1), ttf_text_length(ttf_handle_of(fonts[1]), "ab") + 2);
  // With this option the bitmap font's outline also counts as 2 in total, so 9 + 4 becomes 9 + 2.
  data::game_definition.options[data::kOptionFontsAtDesignSize] = 1;
  EXPECT_EQ(font_line_height(0), 9 + 2);
  EXPECT_EQ(font_text_width("ab", 0), 12 + 2);
  // No font was loaded as 7, and -1 is no valid number; both measure as 0 rather than failing.
  EXPECT_EQ(font_line_height(7), 0);
  EXPECT_EQ(font_line_height(-1), 0);
  EXPECT_EQ(font_outline(0), kAutoOutline);
  EXPECT_EQ(font_outline(-1), -1);
  EXPECT_EQ(font_outline(kMaxFonts), -1);
  EXPECT_EQ(font_text_width("ab", 99), 0);
}

TEST_F(FontsTest, TheGameLoaderFallsBackFromTrueTypeToWfnToFontZero) {
  // The archive decides which fallback each case takes: 3 has a TrueType file, 2 only a bitmap
  // font, and 5 neither, so it ends at font 0.
  testkit::ArchiveSpec s;
  s.add("qavfnt0.wfn", testkit::build_wfn(testkit::patterned_wfn(4, 4)));
  s.add("qavfnt2.wfn", testkit::build_wfn(testkit::patterned_wfn(7, 7)));
  s.add("qavfnt3.ttf", dejavu());
  testkit::write_archive(dir.path(), "game.qav", s);
  ASSERT_EQ(data::open_archive(dir.file("game.qav").c_str()), 0);
  // The directory holds no loose font files, so once the archive is closed the loader has nothing
  // to find.
  testkit::ScopedChdir cd(dir.path());

  struct Case {
    int n, flags, res;
    bool native;
    bool truetype;
    int height;  // of "A": the TrueType pixel size, else the WFN glyph height
  };
  // For 12 | 0x40 = 76 the low 6 bits give 12, doubled to 24 as res is 1. Bitmap fonts ignore the
  // size: number 2 stays 7 high.
  const Case cases[] = {
      {3, 0, 0, false, true, 8},     // size 0 means 8
      {3, 12, 0, false, true, 12},
      {3, 12 | 0x40, 1, false, true, 24},  // only the low 6 bits; doubled at high resolution
      {3, 12, 1, true, true, 12},    // native high-resolution fonts keep their size
      {2, 12, 0, false, false, 7},   // no TrueType file: the bitmap font
      {5, 12, 0, false, false, 4},   // neither: font 0
  };
  for (const auto& c : cases) {
    data::game_definition.options[data::kOptionFontsAtDesignSize] = c.native ? 1 : 0;
    Font* f = load_game_font(c.n, c.flags, c.res);
    ASSERT_NE(f, nullptr) << c.n;
    EXPECT_EQ(fonts[c.n], f);
    EXPECT_EQ(f->is_truetype(), c.truetype) << c.n;
    EXPECT_EQ(text_height("A", f), c.height) << c.n << " flags " << c.flags;
  }
  EXPECT_EQ(text_background_on, 0);
  EXPECT_EQ(ttf_background_colour, -1);
  // Unlike 5, this number is refused outright, even though font 0 is there to fall back on.
  EXPECT_EQ(load_game_font(15, 0, 0), nullptr);
  data::open_archive(nullptr);
  EXPECT_EQ(load_game_font(6, 0, 0), nullptr);
  EXPECT_EQ(fonts[6], nullptr);
}

TEST_F(FontsTest, AntiAliasingCanBeHeldOff) {
  EXPECT_FALSE(should_antialias_fonts());
  data::game_definition.options[data::kOptionAntialiasFonts] = 1;  // anti-aliased fonts
  EXPECT_TRUE(should_antialias_fonts());
  // A non-zero count overrules the game option, which is still on.
  antialias_off_count = 1;
  EXPECT_FALSE(should_antialias_fonts());
  antialias_off_count = 0;
}

TEST_F(FontsTest, ProgressPointerDuringWfnDrawingIsPutBack) {
  Font* font = load_wfn_bytes(testkit::build_wfn(testkit::patterned_wfn(6, 8)));
  ASSERT_NE(font, nullptr);
  // 7 is just a recognisable mark; it would be lost if drawing left its own value behind.
  base::program_pointer = 7;
  draw_text(0, 0, font, "abc");
  EXPECT_EQ(base::program_pointer, 7);
  free_font(font);
}

TEST_F(FontsTest, DirtyTextMarksItsRectangle) {
  testkit::ScopedChdir cd(dir.path());
  testkit::write_file("qavfnt0.wfn", testkit::build_wfn(testkit::patterned_wfn(6, 8)));
  ASSERT_NE(load_game_font(0, 0, 0), nullptr);
  // Matches the 200 x 60 canvas, so marked rows and columns are canvas coordinates.
  set_screen_globals(200, 60, 200, 60);
  dirty_init(60);
  // dirty_init leaves a whole copy pending; zeroing the count lets the call below count as the
  // first rectangle.
  dirty_rect_count = 0;
  draw_text_dirty(10, 5, 0, "abc");
  EXPECT_EQ(dirty_rect_count, 1);
  const DirtyRow& row = dirty_rows[5];
  ASSERT_EQ(row.span_count, 1);
  EXPECT_EQ(row.spans[0].x1, 10);
  // Three glyphs of 6 pixels give 18. The mark reaches one column past the last ink column, and
  // downwards as far as row 5 + 8 + 1 = 14.
  EXPECT_EQ(row.spans[0].x2, 10 + 18);
  EXPECT_EQ(dirty_rows[5 + 8 + 1].span_count, 1);
  EXPECT_EQ(dirty_rows[5 + 8 + 2].span_count, 0);
  BitmapPtr want(create_bitmap_ex(32, canvas->w, canvas->h));
  clear_to_color(want.get(), 0);
  {
    DrawTargetGuard guard(want.get());
    draw_text(10, 5, fonts[0], "abc");
  }
  expect_canvas_equals(want.get());
  int ink = 0;
  // Two blank bitmaps would also compare equal, so this makes sure that row 6 really has ink.
  for (int x = 10; x < 28; x++) ink += getpixel(canvas.get(), x, 6) != 0;
  EXPECT_GT(ink, 0);
}

}  // namespace
