/*
 * Checks how colour numbers become pixel values, how images are converted to the display's pixel
 * format, and the small drawing, palette and file helpers around them. A colour number is resolved
 * for the depth of the current draw target, so the target must be selected first. Image conversion
 * depends instead on settle_colour_shifts, which reads the library's shift variables and sets the
 * display depth and the channel fix. All of this is global state, which the fixture puts back
 * around each test.
 */
#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "data/stream.h"
#include "testkit/allegro_env.h"

using namespace gfx;

namespace {

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    display_depth = 0;
    draw_target = nullptr;
  }
  void TearDown() override {
    // Tests overwrite the library's shift variables, and a later test would otherwise compute its
    // pixels with them.
    testkit::pin_colour_shifts();
    display_depth = 0;
    fix_16bit_channels = 0;
    draw_target = nullptr;
  }
};

struct ColourCase {
  int depth;
  int number;
  int pixel;
};

TEST_F(DrawTest, ColourNumbersAtEveryDepth) {
  // Numbers below 32 are standard colours, larger ones are 5:6:5, and those with bit 0x40000000
  // pass through unchanged. Number 6 is 0xA05000: at 16 bits red 0xA0 >> 3 = 20 and green 0x50 >>
  // 2 = 20, so 20 << 11 | 20 << 5 = 0xA280.
  const ColourCase cases[] = {
      // palette indices at 8 bits, whatever their size
      {8, 15, 15},
      {8, 0xF800, 0xF800},
      // standard colours
      {15, 15, 0x7FFF},
      {16, 15, 0xFFFF},
      {24, 15, 0xFFFFFF},
      {32, 15, 0xFFFFFF},
      {16, 1, 0x0014},          // 0x0000A0
      {32, 1, 0x0000A0},
      {16, 6, 0xA280},          // 0xA05000
      {24, 6, 0xA05000},
      {32, 6, 0xA05000},
      {15, 12, 0x7D4A},         // 0xFF5050
      {32, 21, 0x505050},       // grey 5
      {32, 31, 0xF0F0F0},
      {32, 0, 0},
      // 5:6:5 colours
      {15, 0xF800, 0x7C00},
      {16, 0xF800, 0xF800},
      {24, 0xF800, 0xFF0000},
      {32, 0xF800, 0xFF0000},
      {15, 0x07E0, 0x03E0},
      {32, 0x07E0, 0x00FF00},
      {32, 0xF81F, 0xFF00FF},  // 5:6:5 magenta becomes the 32-bit mask colour
      {32, 0xFFFF, 0xFFFFFF},
      {15, 0x0841, 0x0421},     // the lowest green bit is dropped
      {16, 0x1234, 0x1234},
      // raw pixel values, the marking bit included
      {8, 0x40000123, 0x40000123},
      {16, 0x40000123, 0x40000123},
      {32, 0x40FF00FF, 0x40FF00FF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(colour_number_at_depth(c.depth, c.number), c.pixel) << "depth " << c.depth << " number " << c.number;
  }
}

TEST_F(DrawTest, ColourNumbersFollowTheDrawTarget) {
  for (int depth : {8, 15, 16, 24, 32}) {
    BitmapPtr bmp(create_bitmap_ex(depth, 4, 4));
    DrawTargetGuard guard(bmp.get());
    // The number is resolved here for the depth of the target that the guard has just selected.
    set_draw_colour(0xF800);
    putpixel(draw_target, 1, 1, draw_colour);
    const int expected = depth == 8 ? 0 : depth == 15 ? 0x7C00 : depth == 16 ? 0xF800 : 0xFF0000;
    if (depth == 8) {
      // At 8 bits the number is not converted, and the pixel keeps only its low byte, 0.
      EXPECT_EQ(getpixel(bmp.get(), 1, 1), 0xF800 & 0xFF);
    } else {
      EXPECT_EQ(getpixel(bmp.get(), 1, 1), expected) << depth;
    }
    int out = -1;
    convert_colour_number(out, 15);
    EXPECT_EQ(out, colour_number_at_depth(depth, 15));
  }
  // The 24-bit pixel lies in memory as blue, green, red.
  BitmapPtr b24(create_bitmap_ex(24, 2, 1));
  // Needed before colour_number below, which would otherwise resolve the number for another depth.
  DrawTargetGuard guard(b24.get());
  putpixel(b24.get(), 0, 0, colour_number(6));
  EXPECT_EQ(b24->line[0][0], 0x00);
  EXPECT_EQ(b24->line[0][1], 0x50);
  EXPECT_EQ(b24->line[0][2], 0xA0);
}

TEST_F(DrawTest, DrawTargetGuardPutsThePreviousTargetBack) {
  BitmapPtr a(create_bitmap_ex(32, 2, 2)), b(create_bitmap_ex(32, 2, 2));
  EXPECT_EQ(set_draw_target(a.get()), a.get());
  {
    // The inner scope ends the guard's life, and its destructor restores the target that was
    // current when it was built.
    DrawTargetGuard guard(b.get());
    EXPECT_EQ(draw_target, b.get());
  }
  EXPECT_EQ(draw_target, a.get());
  // A null target selects the library's screen, and the call returns the target now in force.
  EXPECT_EQ(set_draw_target(nullptr), screen);
}

TEST_F(DrawTest, AtTwentyFourBitsTheThirtyTwoBitLayoutIsForcedToo) {
  // The library's default 32-bit layout is blue high; a 24-bit mode leaves it.
  _rgb_r_shift_32 = 0;
  _rgb_b_shift_32 = 16;
  settle_colour_shifts(24);
  EXPECT_EQ(_rgb_r_shift_32, 16);
  EXPECT_EQ(_rgb_b_shift_32, 0);
  // With red settled at bit 16, full red packs to 0xFF0000 at 24 bits.
  EXPECT_EQ(colour_number_at_depth(24, 0xF800), 0xFF0000);
  EXPECT_EQ(fix_16bit_channels, 0);
}

TEST_F(DrawTest, SettlingShiftsAtEachDepth) {
  struct Case {
    int depth, r16, b16;
    int fix, green_reduce;
    int r16_after, r32_after;
  };
  const Case cases[] = {
      {16, 11, 0, 0, 2, 11, 16},  // 5:6:5 card
      {16, 0, 11, 1, 2, 0, 16},   // blue-high card
      {16, 10, 0, 1, 3, 10, 16},  // 5:5:5 layout in a 16-bit mode
      {32, 0, 11, 0, 2, 11, 0},   // deeper: 16-bit forced, 32-bit left to the card
      {15, 0, 11, 0, 2, 0, 16},
      {8, 0, 11, 0, 2, 0, 16},
  };
  for (const auto& c : cases) {
    // The case before has changed the shifts, so each one starts from the pinned layout.
    testkit::pin_colour_shifts();
    _rgb_r_shift_16 = c.r16;
    _rgb_b_shift_16 = c.b16;
    // Red at bit 0 makes the outcome visible: 16 afterwards means the layout was forced, 0 that it
    // was left to the card.
    _rgb_r_shift_32 = 0;
    settle_colour_shifts(c.depth);
    EXPECT_EQ(display_depth, c.depth);
    EXPECT_EQ(fix_16bit_channels, c.fix) << c.depth << " " << c.r16;
    EXPECT_EQ(channel_reduce_shifts[0], 3);
    // The number of bits to drop from eight: 2 for a six-bit green, 3 for a five-bit one.
    EXPECT_EQ(channel_reduce_shifts[1], c.green_reduce);
    EXPECT_EQ(channel_reduce_shifts[2], 3);
    EXPECT_EQ(_rgb_r_shift_16, c.r16_after);
    EXPECT_EQ(_rgb_r_shift_32, c.r32_after);
  }
}

std::vector<int> row16(BITMAP* b) {
  std::vector<int> v;
  for (int x = 0; x < b->w; x++) v.push_back(getpixel(b, x, 0));
  return v;
}

TEST_F(DrawTest, SixteenBitChannelFixRewritesEveryPixelButTheMask) {
  BitmapPtr bmp(create_bitmap_ex(16, 5, 1));
  // Red, green, blue, the mask colour and white.
  const int pixels[] = {0xF800, 0x07E0, 0x001F, 0xF81F, 0xFFFF};
  for (int x = 0; x < 5; x++) putpixel(bmp.get(), x, 0, pixels[x]);
  // A blue-high card.
  _rgb_r_shift_16 = 0;
  _rgb_b_shift_16 = 11;
  settle_colour_shifts(16);
  ASSERT_EQ(fix_16bit_channels, 1);
  // The bitmap is changed in place and handed back, so the caller still owns just one.
  EXPECT_EQ(fix_16bit_channel_order(bmp.get()), bmp.get());
  // Red and blue trade places. Green, mask and white read the same either way, so the mask
  // exception shows only in the second half.
  EXPECT_EQ(row16(bmp.get()), (std::vector<int>{0x001F, 0x07E0, 0xF800, 0xF81F, 0xFFFF}));

  // A 5:5:5 card in 16-bit mode: every channel reduced to 5 bits.
  for (int x = 0; x < 5; x++) putpixel(bmp.get(), x, 0, pixels[x]);
  _rgb_r_shift_16 = 10;
  _rgb_b_shift_16 = 0;
  settle_colour_shifts(16);
  fix_16bit_channel_order(bmp.get());
  // White drops to 0x7FFF, but the mask stays 0xF81F; reduced like the others it would be 0x7C1F
  // and no longer be recognised as transparent.
  EXPECT_EQ(row16(bmp.get()), (std::vector<int>{0x7C00, 0x03E0, 0x001F, 0xF81F, 0x7FFF}));
}

TEST_F(DrawTest, SixteenBitImagesBecomeFifteenBit) {
  BitmapPtr src(create_bitmap_ex(16, 5, 1));
  const int pixels[] = {0xF800, 0x07E0, 0xF81F, 0xFFFF, 0x0841};
  for (int x = 0; x < 5; x++) putpixel(src.get(), x, 0, pixels[x]);
  settle_colour_shifts(15);
  BitmapPtr out(convert_bitmap_for_display(src.get()));
  ASSERT_TRUE(out);
  EXPECT_EQ(bitmap_color_depth(out.get()), 15);
  // Here the mask does change, because the mask colour of a 15-bit bitmap is 0x7C1F. 0x0841 has
  // green 2 of 63, which halves to 1 and gives 0x0421.
  EXPECT_EQ(row16(out.get()), (std::vector<int>{0x7C00, 0x03E0, 0x7C1F, 0x7FFF, 0x0421}));
}

TEST_F(DrawTest, ThirtyTwoBitImagesArePackedForATwentyFourBitDisplay) {
  BitmapPtr src(create_bitmap_ex(32, 3, 2));
  const int pixels[] = {0xA05000, 0xFF00FF, 0x123456, 0x000001, 0xFFFFFF, 0x808080};
  // The top byte is filled to check that packing drops it and does not shift it into the next
  // pixel.
  for (int i = 0; i < 6; i++) putpixel(src.get(), i % 3, i / 3, pixels[i] | 0xFF000000);
  settle_colour_shifts(24);
  BitmapPtr out(convert_bitmap_for_display(src.get()));
  ASSERT_TRUE(out);
  EXPECT_EQ(bitmap_color_depth(out.get()), 24);
  for (int i = 0; i < 6; i++) EXPECT_EQ(getpixel(out.get(), i % 3, i / 3), pixels[i]) << i;
}

TEST_F(DrawTest, TwentyFourBitImagesOnAThirtyTwoBitDisplayAreConvertedNotOverread) {
  // Seven pixels take 21 bytes at 24 bits but 28 at 32, so reading a row as 32-bit pixels would
  // run past its data.
  BitmapPtr src(create_bitmap_ex(24, 7, 3));
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 7; x++) putpixel(src.get(), x, y, (x * 30) << 16 | (y * 60) << 8 | 0x11);
  settle_colour_shifts(32);
  BitmapPtr out(convert_bitmap_for_display(src.get()));
  ASSERT_TRUE(out);
  EXPECT_EQ(bitmap_color_depth(out.get()), 32);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 7; x++)
      EXPECT_EQ(getpixel(out.get(), x, y) & 0xFFFFFF, (x * 30) << 16 | (y * 60) << 8 | 0x11);
}

TEST_F(DrawTest, GrabRegionCopiesTheRectangle) {
  set_color_depth(32);
  BitmapPtr target(create_bitmap_ex(32, 10, 10));
  // The value encodes the position, so a grabbed pixel tells where it came from.
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) putpixel(target.get(), x, y, y * 16 + x);
  DrawTargetGuard guard(target.get());
  // Both corners are included: 5 - 2 + 1 = 4 columns and 4 - 3 + 1 = 2 rows.
  BitmapPtr g(grab_region(2, 3, 5, 4));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->w, 4);
  EXPECT_EQ(g->h, 2);
  EXPECT_EQ(getpixel(g.get(), 0, 0), 3 * 16 + 2);
  EXPECT_EQ(getpixel(g.get(), 3, 1), 4 * 16 + 5);
  // The right edge lies left of the left one. The result is one column wide and taken at x = 7;
  // the corners are not swapped.
  BitmapPtr thin(grab_region(7, 1, 3, 1));
  ASSERT_TRUE(thin);
  EXPECT_EQ(thin->w, 1);
  EXPECT_EQ(thin->h, 1);
  EXPECT_EQ(getpixel(thin.get(), 0, 0), 16 + 7);
  // The library's current depth decides, as the route finder sets it to 8.
  set_color_depth(8);
  BitmapPtr eight(grab_region(0, 0, 1, 1));
  EXPECT_EQ(bitmap_color_depth(eight.get()), 8);
  set_color_depth(32);
  // A bitmap too large to create gives null, so callers have to check the result.
  EXPECT_EQ(grab_region(0, 0, 2000000000, 5), nullptr);
}

TEST_F(DrawTest, DrawBitmapMaskedOrOpaque) {
  BitmapPtr target(create_bitmap_ex(32, 4, 1));
  BitmapPtr sprite(create_bitmap_ex(32, 2, 1));
  clear_to_color(target.get(), 0x111111);
  // Skipped by the masked draw, which leaves 0x111111 showing, but copied like any other pixel by
  // the opaque one.
  putpixel(sprite.get(), 0, 0, 0xFF00FF);  // mask colour
  putpixel(sprite.get(), 1, 0, 0x222222);
  DrawTargetGuard guard(target.get());
  draw_bitmap_at(1, 0, sprite.get(), true);
  EXPECT_EQ(getpixel(target.get(), 1, 0), 0x111111);
  EXPECT_EQ(getpixel(target.get(), 2, 0), 0x222222);
  draw_bitmap_at(1, 0, sprite.get(), false);
  EXPECT_EQ(getpixel(target.get(), 1, 0), 0xFF00FF);
}

TEST_F(DrawTest, PaletteRotationAndEntries) {
  PALETTE pal;
  // Red repeats every 64 entries, while filler holds the entry's own index, so it can be followed
  // when it moves.
  for (int i = 0; i < PAL_SIZE; i++) pal[i] = RGB{static_cast<unsigned char>(i % 64), 0, 0, static_cast<unsigned char>(i)};
  auto reds = [&](int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; i++) v.push_back(pal[i].r);
    return v;
  };
  // Direction 0 moves each entry down by one and the first to the end: 10, 11, 12 becomes 11, 12,
  // 10. Entries 9 and 13 stay.
  rotate_palette_range(10, 12, 0, pal);
  EXPECT_EQ(reds(9, 13), (std::vector<int>{9, 11, 12, 10, 13}));
  // 266 and -244 reduce to 10 and 12, and direction 1 undoes the rotation above.
  rotate_palette_range(10 + 256, 12 - 256, 1, pal);  // bounds modulo 256: back again
  EXPECT_EQ(reds(9, 13), (std::vector<int>{9, 10, 11, 12, 13}));
  rotate_palette_range(10, 12, 1, pal);
  EXPECT_EQ(reds(10, 12), (std::vector<int>{12, 10, 11}));
  EXPECT_EQ(pal[10].filler, 12);  // whole entries move
  rotate_palette_range(12, 10, 1, pal);  // nothing to rotate
  EXPECT_EQ(reds(10, 12), (std::vector<int>{12, 10, 11}));

  set_palette_entry(5, 1, 2, 3, pal);
  EXPECT_EQ(pal[5].r, 1);
  EXPECT_EQ(pal[5].g, 2);
  EXPECT_EQ(pal[5].b, 3);
  // Setting a colour leaves filler untouched.
  EXPECT_EQ(pal[5].filler, 5);
  set_palette_entry(256, 1, 2, 3, pal);
  set_palette_entry(-1, 1, 2, 3, pal);
  // Indexes outside 0 to 255 are ignored. Had -1 wrapped around, this entry's red would be 1
  // instead of 63.
  EXPECT_EQ(pal[255].r, 255 % 64);
}

TEST_F(DrawTest, ReadShortIsSignedLittleEndian) {
  FILE* f = tmpfile();
  ASSERT_TRUE(f);
  // Two whole numbers, 34 12 and FE FF, then half of a third, on which the read throws instead of
  // returning a partial value.
  const unsigned char bytes[] = {0x34, 0x12, 0xFE, 0xFF, 0x01};
  fwrite(bytes, 1, sizeof bytes, f);
  // Between writing and reading the same FILE the position must be reset, and here it also has to
  // return to the start.
  rewind(f);
  EXPECT_EQ(read_short(f), 0x1234);
  EXPECT_EQ(read_short(f), -2);
  EXPECT_THROW(read_short(f), data::DataError);
  fclose(f);
}

TEST_F(DrawTest, ScreenGlobals) {
  set_screen_globals(640, 400, 320, 200);
  EXPECT_EQ(screen_width, 640);
  EXPECT_EQ(gfx_screen_height, 400);
  // The multiplier is the real size over the design size, 640 / 320 = 2; equal sizes give 1.
  EXPECT_EQ(resolution_multiplier_x, 2);
  EXPECT_EQ(resolution_multiplier_y, 2);
  set_screen_globals(400, 300, 400, 300);
  EXPECT_EQ(resolution_multiplier_x, 1);
}

}  // namespace
