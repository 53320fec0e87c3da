// The anti-aliased scaler against a reference box filter written here from
// the rules: box positions by the Bresenham steps, each source pixel
// weighted by how much of it the box covers (in 1/256 units both ways), the
// mask colour as transparent area, the 16 x 16 cap on big shrinks.
#include "gfx/scaler.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gfx/draw.h"
#include "testkit/allegro_env.h"

using gfx::BitmapPtr;

namespace {

int mask_of(int depth) {
  switch (depth) {
    case 8:
      return 0;
    case 15:
      return 0x7C1F;
    case 16:
      return 0xF81F;
    default:
      return 0xFF00FF;
  }
}

// Box starts for d destination pixels over n source pixels, by the error
// term: the whole part each pixel, one unit more when the error says so.
std::vector<int64_t> box_starts(int n, int d, int64_t& step) {
  int64_t length = int64_t{n} * 256, count = d;
  step = length / count;
  if (step < 256) {
    count--;
    length -= 256;
    step = 256;
  }
  const int64_t whole = length / count, rem = length % count;
  int64_t err = 2 * rem - count, pos = 0;
  std::vector<int64_t> starts;
  for (int i = 0; i < d; i++) {
    starts.push_back(pos);
    pos += whole;
    if (err >= 0) {
      pos++;
      err += 2 * rem - 2 * count;
    } else {
      err += 2 * rem;
    }
  }
  return starts;
}

int64_t overlap(int64_t a1, int64_t a2, int64_t b1, int64_t b2) {
  const int64_t lo = std::max(a1, b1), hi = std::min(a2, b2);
  return hi > lo ? hi - lo : 0;
}

// What the scaler must leave in a dst_depth bitmap of dw x dh filled with
// kUntouched (converted) when it stretches all of `src` over it.
std::vector<int> reference(BITMAP* src, int dst_depth, int dw, int dh, bool masked) {
  const int depth = bitmap_color_depth(src);
  int64_t sx, sy;
  const std::vector<int64_t> xs = box_starts(src->w, dw, sx), ys = box_starts(src->h, dh, sy);
  if (sx * sy > 0x1000000) sx = std::min<int64_t>(sx, 4096), sy = std::min<int64_t>(sy, 4096);
  const int64_t area = sx * sy;
  std::vector<int> out(static_cast<size_t>(dw * dh), makecol_depth(dst_depth, 0x12, 0x34, 0x56));
  for (int j = 0; j < dh; j++)
    for (int i = 0; i < dw; i++) {
      int64_t r = 0, g = 0, b = 0, clear = 0;
      for (int y = 0; y < src->h; y++)
        for (int x = 0; x < src->w; x++) {
          const int64_t w = overlap(xs[static_cast<size_t>(i)], xs[static_cast<size_t>(i)] + sx, x * 256, x * 256 + 256) *
                            overlap(ys[static_cast<size_t>(j)], ys[static_cast<size_t>(j)] + sy, y * 256, y * 256 + 256);
          if (w == 0) continue;
          const int p = getpixel(src, x, y);
          if (masked && p == mask_of(depth)) {
            clear += w;
          } else {
            r += w * getr_depth(depth, p), g += w * getg_depth(depth, p), b += w * getb_depth(depth, p);
          }
        }
      if (2 * clear > area) continue;
      out[static_cast<size_t>(j * dw + i)] =
          makecol_depth(dst_depth, static_cast<int>(r / area), static_cast<int>(g / area), static_cast<int>(b / area));
    }
  return out;
}

BitmapPtr filled(int depth, int w, int h) {
  BitmapPtr b(create_bitmap_ex(depth, w, h));
  clear_to_color(b.get(), makecol_depth(depth, 0x12, 0x34, 0x56));
  return b;
}

// Where two pictures differ; empty when they do not.
std::string difference(BITMAP* got, const std::vector<int>& want) {
  for (int y = 0; y < got->h; y++)
    for (int x = 0; x < got->w; x++) {
      const int g = getpixel(got, x, y), w = want[static_cast<size_t>(y * got->w + x)];
      if (g != w) return "(" + std::to_string(x) + "," + std::to_string(y) + "): " + std::to_string(g) + " not " + std::to_string(w);
    }
  return "";
}

// A sprite of random colours with about a quarter of it mask colour.
BitmapPtr random_sprite(int depth, int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  BitmapPtr b(create_bitmap_ex(depth, w, h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned v = rng();
      const int c = v % 4 == 0 ? mask_of(depth)
                               : depth == 8 ? static_cast<int>(1 + v % 255)
                                            : makecol_depth(depth, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF);
      putpixel(b.get(), x, y, c);
    }
  return b;
}

class ScalerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    for (int i = 0; i < PAL_SIZE; i++)
      pal[i] = RGB{static_cast<unsigned char>((i * 7) % 64), static_cast<unsigned char>((i * 13) % 64),
                   static_cast<unsigned char>(63 - i % 64), 0};
    select_palette(pal);
  }
  void TearDown() override { unselect_palette(); }
  PALETTE pal;
};

// Up, down and mixed, at and across every depth, masked and not.
TEST_F(ScalerTest, MatchesTheReferenceBoxFilter) {
  struct Case {
    int src_depth, dst_depth, sw, sh, dw, dh;
    bool masked;
  } cases[] = {
      {32, 32, 7, 5, 13, 9, true},   {32, 32, 13, 9, 5, 4, true},   {32, 32, 9, 6, 4, 11, true},
      {32, 32, 13, 9, 5, 4, false},  {16, 16, 11, 7, 6, 15, true},  {15, 15, 5, 8, 12, 3, true},
      {24, 24, 9, 9, 4, 5, true},    {8, 32, 10, 6, 7, 13, true},   {32, 16, 12, 12, 5, 7, true},
      {16, 32, 6, 6, 17, 2, true},   {24, 32, 7, 3, 3, 7, true},    {32, 24, 8, 8, 11, 6, true},
      {8, 8, 9, 9, 5, 6, true},      {32, 32, 3, 3, 3, 3, true},    {32, 32, 1, 1, 6, 4, true},
      {32, 32, 40, 34, 2, 2, true},  {16, 15, 37, 50, 2, 3, true},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.src_depth) + " to " + std::to_string(c.dst_depth) + ", " + std::to_string(c.sw) + "x" +
                 std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" + std::to_string(c.dh) +
                 (c.masked ? " masked" : ""));
    BitmapPtr src = random_sprite(c.src_depth, c.sw, c.sh, seed++);
    BitmapPtr dst = filled(c.dst_depth, c.dw, c.dh);
    gfx::smooth_stretch_core(src.get(), dst.get(), 0, 0, c.sw, c.sh, 0, 0, c.dw, c.dh, c.masked);
    EXPECT_EQ(difference(dst.get(), reference(src.get(), c.dst_depth, c.dw, c.dh, c.masked)), "");
  }
}

// The cases worked by hand.
TEST_F(ScalerTest, SmallCasesByHand) {
  // The same size reproduces the sprite exactly.
  BitmapPtr ten = random_sprite(32, 10, 10, 99);
  BitmapPtr same = filled(32, 10, 10);
  gfx::smooth_stretch_sprite(same.get(), ten.get(), 0, 0, 10, 10);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) {
      const int p = getpixel(ten.get(), x, y);
      EXPECT_EQ(getpixel(same.get(), x, y), p == 0xFF00FF ? makecol32(0x12, 0x34, 0x56) : p) << x << "," << y;
    }
  // Halving red and blue columns gives (127, 0, 127).
  BitmapPtr quad(create_bitmap_ex(32, 2, 2));
  for (int y = 0; y < 2; y++) putpixel(quad.get(), 0, y, makecol32(255, 0, 0)), putpixel(quad.get(), 1, y, makecol32(0, 0, 255));
  BitmapPtr one = filled(32, 1, 1);
  gfx::smooth_stretch_sprite(one.get(), quad.get(), 0, 0, 1, 1);
  EXPECT_EQ(getpixel(one.get(), 0, 0), makecol32(127, 0, 127));
  // Black and white to three pixels: black, mid grey, white.
  BitmapPtr pair(create_bitmap_ex(32, 2, 1));
  putpixel(pair.get(), 0, 0, makecol32(0, 0, 0));
  putpixel(pair.get(), 1, 0, makecol32(255, 255, 255));
  BitmapPtr three = filled(32, 3, 1);
  gfx::smooth_stretch_sprite(three.get(), pair.get(), 0, 0, 3, 1);
  EXPECT_EQ(getpixel(three.get(), 0, 0), makecol32(0, 0, 0));
  EXPECT_EQ(getpixel(three.get(), 1, 0), makecol32(127, 127, 127));
  EXPECT_EQ(getpixel(three.get(), 2, 0), makecol32(255, 255, 255));
  // Exactly half transparent is drawn, darkened; more than half is not.
  putpixel(pair.get(), 0, 0, 0xFF00FF);
  gfx::smooth_stretch_sprite(one.get(), pair.get(), 0, 0, 1, 1);
  EXPECT_EQ(getpixel(one.get(), 0, 0), makecol32(127, 127, 127));
  putpixel(quad.get(), 0, 0, 0xFF00FF);
  putpixel(quad.get(), 1, 0, 0xFF00FF);
  putpixel(quad.get(), 0, 1, 0xFF00FF);
  BitmapPtr untouched = filled(32, 1, 1);
  gfx::smooth_stretch_sprite(untouched.get(), quad.get(), 0, 0, 1, 1);
  EXPECT_EQ(getpixel(untouched.get(), 0, 0), makecol32(0x12, 0x34, 0x56));
}

// Shrinking by more than 16 both ways averages the top-left 16 x 16 pixels
// of each box: here those are all one colour, the rest of the box another.
TEST_F(ScalerTest, BigShrinksAverageTheTopLeftSixteenBySixteen) {
  BitmapPtr src(create_bitmap_ex(32, 40, 60));
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 40; x++) putpixel(src.get(), x, y, x % 20 < 16 && y % 30 < 16 ? makecol32(200, 10, 90) : makecol32(0, 255, 0));
  BitmapPtr dst = filled(32, 2, 2);
  gfx::smooth_stretch_sprite(dst.get(), src.get(), 0, 0, 2, 2);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) EXPECT_EQ(getpixel(dst.get(), x, y), makecol32(200, 10, 90)) << x << "," << y;
}

// Clipping cuts the destination without moving the picture: the visible
// part is what an unclipped call draws there; a call that lands outside the
// bitmap draws nothing and writes nowhere.
TEST_F(ScalerTest, ClippingKeepsThePicturesPlace) {
  BitmapPtr src = random_sprite(32, 9, 7, 5);
  BitmapPtr whole = filled(32, 40, 30), clipped = filled(32, 40, 30);
  gfx::smooth_stretch_sprite(whole.get(), src.get(), 3, 2, 23, 17);
  set_clip_rect(clipped.get(), 10, 6, 19, 13);
  gfx::smooth_stretch_sprite(clipped.get(), src.get(), 3, 2, 23, 17);
  set_clip_rect(clipped.get(), 0, 0, 39, 29);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) {
      const bool inside = x >= 10 && x <= 19 && y >= 6 && y <= 13;
      EXPECT_EQ(getpixel(clipped.get(), x, y), inside ? getpixel(whole.get(), x, y) : makecol32(0x12, 0x34, 0x56)) << x << "," << y;
    }
  // Hanging over the edges, and far outside.
  BitmapPtr edge = filled(32, 40, 30), big = filled(32, 60, 50);
  gfx::smooth_stretch_sprite(edge.get(), src.get(), -10, -5, 60, 50);
  gfx::smooth_stretch_sprite(big.get(), src.get(), 0, 0, 60, 50);
  gfx::smooth_stretch_sprite(edge.get(), src.get(), -100000, 5, 30, 30);
  gfx::smooth_stretch_sprite(edge.get(), src.get(), 5, 1000000, 30, 30);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(getpixel(edge.get(), x, y), getpixel(big.get(), x + 10, y + 5)) << x << "," << y;
}

// Nothing happens for empty sizes or depths the scaler does not know.
TEST_F(ScalerTest, NothingForEmptySizesOrOtherDepths) {
  BitmapPtr src = random_sprite(32, 4, 4, 8);
  BitmapPtr dst = filled(32, 8, 8);
  gfx::smooth_stretch_sprite(dst.get(), src.get(), 0, 0, 0, 5);
  gfx::smooth_stretch_sprite(dst.get(), src.get(), 0, 0, 5, -1);
  gfx::smooth_stretch_core(src.get(), dst.get(), 0, 0, 0, 4, 0, 0, 8, 8, true);
  gfx::smooth_stretch_core(src.get(), dst.get(), 2, 2, 4, 4, 0, 0, 8, 8, true);  // outside the source
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(getpixel(dst.get(), x, y), makecol32(0x12, 0x34, 0x56));
}

}  // namespace
