/*
 * Compares the TrueType renderer with FreeType's own output. The fixture loads one installed font
 * for every test; the drawing tests set a size, draw into a 32-bit memory bitmap and check it
 * pixel by pixel against a picture built from freetype_oracle's coverage, or against an untouched
 * background. The oracle opens its own library and face on the same font bytes, so it shares
 * neither size nor glyph cache with the font under test. The text mode belongs to no single font,
 * so TearDown sets it back to 0.
 */
#include "gfx/ttf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/stream.h"
#include "gfx/draw.h"
#include "testkit/allegro_env.h"

using namespace gfx;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType's own rendering of a text, placed as the renderer places glyphs:
// the pen starts at x, the baseline is y + ascender, a glyph's bitmap sits at
// (pen + left, baseline - top). `plot` gets each covered pixel.
template <typename Plot>
void freetype_oracle(const std::vector<uint8_t>& font_file, int size, FT_Render_Mode mode, const std::string& text,
                     int x, int y, Plot plot) {
  FT_Library lib;
  // A failed ASSERT leaves only this function, not the test: the caller then goes on to compare
  // with whatever was plotted so far.
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  // FreeType reads the caller's bytes in place, so font_file must outlive the face.
  ASSERT_EQ(FT_New_Memory_Face(lib, font_file.data(), static_cast<FT_Long>(font_file.size()), 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
  // FreeType's metrics count 64ths of a pixel; the shift leaves whole pixels, so 1216 becomes 19.
  const int baseline = y + static_cast<int>(face->size->metrics.ascender >> 6);
  for (unsigned char c : text) {
    ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_DEFAULT), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, mode), 0);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned r = 0; r < b.rows; r++) {
      for (unsigned col = 0; col < b.width; col++) {
        // The pitch can be wider than the row's pixels and may be negative, so the product has to
        // be computed in a signed type; r alone would make it unsigned.
        const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
        // A monochrome row packs eight pixels in a byte, leftmost in the highest bit: column 10 is
        // bit 5 of byte 1. Scaling the bit by 255 gives both modes the same 0 to 255 range.
        int coverage = mode == FT_RENDER_MODE_MONO ? ((row[col >> 3] >> (7 - (col & 7))) & 1) * 255 : row[col];
        if (coverage)
          plot(x + face->glyph->bitmap_left + static_cast<int>(col), baseline - face->glyph->bitmap_top + static_cast<int>(r),
               coverage);
      }
    }
    x += static_cast<int>(face->glyph->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

class TtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    ASSERT_TRUE(data::read_whole_file(kDejaVu, file)) << "fonts-dejavu-core is needed: " << kDejaVu;
    font = ttf_load_font_from_mem(file.data(), file.size());
    ASSERT_NE(font, nullptr);
  }
  // This runs even if an ASSERT in SetUp failed, when font is still null; destroying a null font
  // is allowed.
  void TearDown() override {
    ttf_destroy_font(font);
    ttf_text_mode(0);
  }
  BitmapPtr canvas(int w, int h, int colour) {
    BitmapPtr b(create_bitmap_ex(32, w, h));
    clear_to_color(b.get(), colour);
    return b;
  }
  // Kept for the whole test because the oracle and the advance test open faces of their own on
  // these bytes.
  std::vector<uint8_t> file;
  TrueTypeFont* font = nullptr;
};

TEST_F(TtfTest, LoadingKeepsItsOwnCopyAndStartsAtEightPixels) {
  std::vector<uint8_t> scratch = file;
  TrueTypeFont* f = ttf_load_font_from_mem(scratch.data(), scratch.size());
  ASSERT_NE(f, nullptr);
  // A font that still pointed into the caller's buffer would find only zeros in the checks below.
  std::fill(scratch.begin(), scratch.end(), 0);  // the caller frees its buffer
  EXPECT_EQ(f->pixel_size, 8);
  EXPECT_EQ(ttf_text_height(f), 8);
  EXPECT_EQ(f->fixed_size_count, -1);
  EXPECT_EQ(f->fixed_sizes, std::vector<int>{-1});
  // There is one cache slot for each glyph of the face, so a glyph index serves directly as the
  // subscript.
  EXPECT_EQ(f->glyph_cache.size(), static_cast<size_t>(f->face->num_glyphs));
  EXPECT_GT(ttf_text_length(f, "Hello"), 0);
  ttf_destroy_font(f);
  ttf_destroy_font(nullptr);
}

// Each refusal is a plain null, which leaves the caller nothing to destroy.
TEST_F(TtfTest, BadDataIsRefused) {
  const uint8_t junk[] = {0, 1, 0, 0, 0, 9, 9, 9};
  EXPECT_EQ(ttf_load_font_from_mem(junk, sizeof junk), nullptr);
  EXPECT_EQ(ttf_load_font_from_mem(file.data(), 100), nullptr);  // cut short
  EXPECT_EQ(ttf_load_font_from_mem(nullptr, 0), nullptr);
}

TEST_F(TtfTest, SizesAndTheCache) {
  ASSERT_EQ(ttf_set_font_size(font, 20), 0);
  EXPECT_EQ(font->ascender, static_cast<int>(font->face->size->metrics.ascender >> 6));
  // Measuring is enough to fill the cache; nothing has to be drawn first.
  ttf_text_length(font, "A");
  const int a = ttf_glyph_index(font, 'A');
  // A missing glyph is reported as -1, which the cast to size_t would turn into a huge subscript.
  ASSERT_GE(a, 0);
  EXPECT_TRUE(font->glyph_cache[static_cast<size_t>(a)].cached);
  EXPECT_EQ(ttf_set_font_size(font, 20), 0);  // the same size keeps the cache
  EXPECT_TRUE(font->glyph_cache[static_cast<size_t>(a)].cached);
  EXPECT_EQ(ttf_set_font_size(font, 0), -1);
  EXPECT_EQ(ttf_set_font_size(font, -4), -1);
  // The two refused sizes left the font at its last good one.
  EXPECT_EQ(font->pixel_size, 20);
  EXPECT_EQ(ttf_set_font_size(font, 12), 0);
  // Cached glyphs belong to one pixel size, so a real change of size must drop them.
  EXPECT_FALSE(font->glyph_cache[static_cast<size_t>(a)].cached);
  EXPECT_EQ(ttf_text_height(font), 12);
}

TEST_F(TtfTest, TextLengthIsTheSumOfFreeTypesAdvances) {
  for (int size : {8, 13, 24}) {
    ASSERT_EQ(ttf_set_font_size(font, size), 0);
    int expected = 0;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Memory_Face(lib, file.data(), static_cast<FT_Long>(file.size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    for (unsigned char c : std::string("Quiet waves, 42!")) {
      FT_Load_Char(face, c, FT_LOAD_DEFAULT);
      // Each advance is cut to whole pixels before it is added: two advances of 480 units (7.5
      // pixels) count as 7 + 7 = 14, not 15.
      expected += static_cast<int>(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    EXPECT_EQ(ttf_text_length(font, "Quiet waves, 42!"), expected) << size;
  }
  const int plain = ttf_text_length(font, "abc");
  ttf_set_char_spacing(font, 2);
  // The spacing follows every glyph, the last one included: 3 * 2 = 6.
  EXPECT_EQ(ttf_text_length(font, "abc"), plain + 6);
  ttf_set_char_spacing(font, 5000);
  // Spacing is clamped rather than refused: 5000 stops at the upper limit and -3 at 0.
  EXPECT_EQ(font->char_spacing, kMaxCharSpacing);
  ttf_set_char_spacing(font, -3);
  EXPECT_EQ(font->char_spacing, 0);
}

TEST_F(TtfTest, SpacesHaveAWidthButDrawNothing) {
  ASSERT_EQ(ttf_set_font_size(font, 16), 0);
  EXPECT_GT(ttf_text_length(font, "   "), 0);
  BitmapPtr b = canvas(60, 30, 0x000000);
  ttf_textout_ex(b.get(), font, "   ", 2, 2, 0xFFFFFF, -1);
  // The background -1 means none. With a colour the box of the text would be filled even under
  // spaces.
  ttf_textout_aa_ex(b.get(), font, "   ", 2, 2, 0xFFFFFF, -1);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 60; x++) ASSERT_EQ(getpixel(b.get(), x, y), 0);
}

TEST_F(TtfTest, OneColourTextMatchesFreeTypesMonochromeBitmaps) {
  for (int size : {11, 20}) {
    ASSERT_EQ(ttf_set_font_size(font, size), 0);
    // The oracle adds plain advances, so a pair like "AV" must stand unkerned in the renderer too;
    // g, j and y test the rows below the baseline.
    const std::string text = "Hello, QAV! gjy";
    BitmapPtr got = canvas(260, 50, 0x102030);
    BitmapPtr want = canvas(260, 50, 0x102030);
    ttf_textout_ex(got.get(), font, text.c_str(), 5, 7, 0xFFEE00, -1);
    freetype_oracle(file, size, FT_RENDER_MODE_MONO, text, 5, 7,
                    [&](int x, int y, int) { putpixel(want.get(), x, y, 0xFFEE00); });
    for (int y = 0; y < 50; y++)
      for (int x = 0; x < 260; x++)
        ASSERT_EQ(getpixel(got.get(), x, y), getpixel(want.get(), x, y)) << "size " << size << " at " << x << "," << y;
  }
}

TEST_F(TtfTest, AntiAliasedTextOnABackgroundUsesTheColourRamp) {
  ASSERT_EQ(ttf_set_font_size(font, 18), 0);
  const std::string text = "Ramp of grey";
  const int fg = 0xF08020, bg = 0x204060;
  BitmapPtr got = canvas(200, 40, 0x999999);
  ttf_textout_aa_ex(got.get(), font, text.c_str(), 4, 6, fg, bg);
  BitmapPtr want = canvas(200, 40, 0x999999);
  // The corners of rectfill are inclusive, hence the -1: 18 rows from 6 end at 23. The box goes in
  // first because the glyphs lie over it.
  rectfill(want.get(), 4, 6, 4 + ttf_text_length(font, text.c_str()) - 1, 6 + 18 - 1, bg);
  // The ramp has f - b + 1 steps, so a rising channel reaches its full value: red from 32 to 240
  // at coverage 255 is (8192 + 255 * 209) >> 8 = 240. A falling one stops just short: blue from 96
  // to 32 ends at 33.
  auto channel = [](int f, int b, int i) { return (b * 256 + i * (f == b ? 0 : f - b + 1)) >> 8; };
  freetype_oracle(file, 18, FT_RENDER_MODE_NORMAL, text, 4, 6, [&](int x, int y, int c) {
    putpixel(want.get(), x, y,
             makecol32(channel(0xF0, 0x20, c), channel(0x80, 0x40, c), channel(0x20, 0x60, c)));
  });
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 200; x++) ASSERT_EQ(getpixel(got.get(), x, y), getpixel(want.get(), x, y)) << x << "," << y;
}

TEST_F(TtfTest, TransparentAntiAliasingBlendsOverThePicture) {
  ASSERT_EQ(ttf_set_font_size(font, 18), 0);
  BitmapPtr got = canvas(160, 40, 0);
  // Squares of four pixels in pure blue and green: with no red in the picture, any red found later
  // came from the text.
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 160; x++) putpixel(got.get(), x, y, ((x / 4 + y / 4) % 2) ? 0x0000FF : 0x00FF00);
  BitmapPtr picture = canvas(160, 40, 0);
  blit(got.get(), picture.get(), 0, 0, 0, 0, 160, 40);
  std::vector<int> coverage(160 * 40, 0);
  const std::string text = "Wave";
  // ttf_textout_aa takes no background argument; this mode supplies it, and -1 makes it
  // transparent.
  ttf_text_mode(-1);
  ttf_textout_aa(got.get(), font, text.c_str(), 3, 3, 0xFF0000);
  // The plot stores without a bounds check, so text, size and position must keep the ink inside
  // 160 x 40.
  freetype_oracle(file, 18, FT_RENDER_MODE_NORMAL, text, 3, 3,
                  [&](int x, int y, int c) { coverage[static_cast<size_t>(y * 160 + x)] = c; });
  int blended = 0;
  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 160; x++) {
      const int c = coverage[static_cast<size_t>(y * 160 + x)], p = getpixel(got.get(), x, y),
                under = getpixel(picture.get(), x, y);
      if (c == 0) {
        ASSERT_EQ(p, under) << x << "," << y;
      } else if (c == 255) {
        ASSERT_EQ(p & 0xFFFFFF, 0xFF0000) << x << "," << y;
      } else {
        blended++;
        const int red = getr32(p);
        EXPECT_NEAR(red, c, 2) << x << "," << y;  // red over a picture without red
        // The text colour has no green or blue, so blending can only lower them.
        EXPECT_LE(getg32(p), getg32(under));
        EXPECT_LE(getb32(p), getb32(under));
      }
    }
  }
  // Guards against a pass in which no partly covered pixel was ever compared.
  EXPECT_GT(blended, 10);
}

TEST_F(TtfTest, TextOutsideTheClipRectangleDrawsNothing) {
  ASSERT_EQ(ttf_set_font_size(font, 16), 0);
  BitmapPtr b = canvas(80, 40, 0x123456);
  // The corners are inclusive, so column 50 and row 30 are the first ones outside. The red
  // background would reveal a text box drawn there even where no glyph has ink.
  set_clip_rect(b.get(), 10, 10, 49, 29);
  ttf_textout_ex(b.get(), font, "Right", 50, 12, 0xFFFFFF, 0xFF0000);   // right of the clip
  ttf_textout_ex(b.get(), font, "Above", 10, -10, 0xFFFFFF, 0xFF0000);  // ends above the top
  ttf_textout_aa_ex(b.get(), font, "Below", 10, 30, 0xFFFFFF, 0xFF0000);
  set_clip_rect(b.get(), 0, 0, 79, 39);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 80; x++) ASSERT_EQ(getpixel(b.get(), x, y), 0x123456) << x << "," << y;
}

TEST_F(TtfTest, AGlyphIndexBeyondTheFaceDrawsNothing) {
  // A face without a character map and of 100 glyphs: codes are glyph
  // indices, and code 200 has none.
  font->face->charmap = nullptr;
  // The size of the cache is the limit for indices, whatever the face itself holds.
  font->glyph_cache.resize(100);
  EXPECT_EQ(ttf_glyph_index(font, 200), -1);
  EXPECT_EQ(ttf_glyph_index(font, 50), 50);
  // \xC8 is 200, but negative where char is signed; the code must be read as unsigned to mean
  // glyph 200.
  EXPECT_EQ(ttf_text_length(font, "\xC8\xC8"), 0);
  BitmapPtr b = canvas(40, 20, 0);
  ttf_textout_ex(b.get(), font, "\xC8", 2, 2, 0xFFFFFF, -1);
  ttf_cache_glyph(font, 200);
  ttf_cache_glyph(font, -1);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(getpixel(b.get(), x, y), 0);
}

}  // namespace
