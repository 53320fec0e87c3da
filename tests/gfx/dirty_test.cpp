/*
 * Checks how rectangles marked as drawn become column spans per screen row, and how those spans
 * are then copied from a source bitmap to a screen bitmap. The marks live in globals, so the
 * fixture clears them before each test and a copy-and-reset clears them again within one. The
 * earlier tests read the spans directly; the later ones mostly compare pixels, including random
 * frames over several colour depths. Span ends are inclusive, which the expected numbers depend
 * on.
 */
#include "gfx/dirty.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/draw.h"
#include "testkit/allegro_env.h"

using namespace gfx;

namespace {

// Gives each test a 160 x 100 screen with nothing marked, so columns run from 0 to 159 and rows
// from 0 to 99.
class DirtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    set_screen_globals(160, 100, 320, 200);
    dirty_init(100);
    // A fresh dirty_init makes the next copy a whole one, as TheFirstCopyAfterInitIsWhole shows;
    // this call uses that up, so that the tests start from plain spans.
    dirty_copy_and_reset(0, 0, nullptr, nullptr);  // the reset alone
    dirty_rect_count = 0;
  }
  static std::vector<std::pair<int, int>> spans(int row) {
    std::vector<std::pair<int, int>> v;
    const DirtyRow& r = dirty_rows[static_cast<size_t>(row)];
    // Entries from span_count on are not part of the row and are left out.
    for (int i = 0; i < r.span_count; i++) v.emplace_back(r.spans[i].x1, r.spans[i].x2);
    return v;
  }
  using Spans = std::vector<std::pair<int, int>>;
};

TEST_F(DirtyTest, SpanExtendMergesOverlappingAndTouchingRanges) {
  struct Case {
    int x1, x2;
    int merged;
    DirtySpan after;
  };
  const Case cases[] = {
      {10, 15, 1, {5, 15}},  // touching at column 10
      {11, 15, 0, {5, 10}},  // adjacent but not touching
      {0, 4, 0, {5, 10}},
      {0, 5, 1, {0, 10}},
      {6, 8, 1, {5, 10}},  // inside
      {0, 20, 1, {0, 20}},  // around
  };
  for (const auto& c : cases) {
    DirtySpan s{5, 10};
    // The result tells whether the ranges share a column, not whether the span changed: 6..8 lies
    // inside 5..10 and still gives 1.
    EXPECT_EQ(dirty_span_extend(s, c.x1, c.x2), c.merged) << c.x1 << "," << c.x2;
    EXPECT_EQ(s.x1, c.after.x1);
    EXPECT_EQ(s.x2, c.after.x2);
  }
}

TEST_F(DirtyTest, SideBySideRectanglesKeepTheirGapAndTouchingOnesMerge) {
  dirty_add_rect(10, 5, 20, 6);
  dirty_add_rect(22, 5, 30, 5);  // column 21 stays clean
  EXPECT_EQ(spans(5), (Spans{{10, 20}, {22, 30}}));
  EXPECT_EQ(spans(6), (Spans{{10, 20}}));
  dirty_add_rect(30, 6, 40, 6);
  // Shares column 20 with the first span and column 30 with the second, so both fold into 10..40.
  // Merged rectangles still count, hence 4 below.
  dirty_add_rect(20, 6, 30, 6);
  EXPECT_EQ(spans(6), (Spans{{10, 40}}));
  EXPECT_EQ(dirty_rect_count, 4);
}

TEST_F(DirtyTest, AGrownSpanTakesInTheNextOneItReaches) {
  dirty_add_rect(0, 0, 2, 0);
  dirty_add_rect(6, 0, 8, 0);
  dirty_add_rect(12, 0, 14, 0);
  // Starts past 2, so the first span stays. It meets 6..8 and grows to 4..12, which now shares
  // column 12 with the third span, giving 4..14; one added rectangle can thus swallow several
  // spans.
  dirty_add_rect(4, 0, 12, 0);
  EXPECT_EQ(spans(0), (Spans{{0, 2}, {4, 14}}));
}

TEST_F(DirtyTest, AFifthSpanWidensTheNearestOne) {
  // Fills rows 0 and 1 with four spans, after which a separate range gets no span of its own. The
  // two rows are then used independently.
  for (int x : {0, 10, 20, 30}) dirty_add_rect(x, 0, x + 1, 1);
  dirty_add_rect(14, 0, 15, 0);  // 3 from [10,11], 5 from [20,21]
  EXPECT_EQ(spans(0), (Spans{{0, 1}, {10, 15}, {20, 21}, {30, 31}}));
  dirty_add_rect(25, 1, 26, 1);  // 4 from both neighbours: the earlier wins
  EXPECT_EQ(spans(1), (Spans{{0, 1}, {10, 11}, {20, 26}, {30, 31}}));
  dirty_add_rect(50, 1, 52, 1);  // right of everything
  EXPECT_EQ(spans(1), (Spans{{0, 1}, {10, 11}, {20, 26}, {30, 52}}));
  dirty_add_rect(0, 0, 0, 0);  // merges, nothing else moves
  EXPECT_EQ(spans(0), (Spans{{0, 1}, {10, 15}, {20, 21}, {30, 31}}));
}

TEST_F(DirtyTest, RectanglesOffTheScreenAreClampedToItsEdges) {
  // A rectangle wholly off the screen is not dropped: both its corners clamp to 0,0 and one pixel
  // gets marked.
  dirty_add_rect(-50, -50, -10, -10);
  EXPECT_EQ(spans(0), (Spans{{0, 0}}));
  dirty_add_rect(500, 99, 900, 400);
  EXPECT_EQ(spans(99), (Spans{{159, 159}}));
  dirty_add_rect(20, 50, 10, 50);  // inverted: counted, marks nothing
  EXPECT_TRUE(spans(50).empty());
  EXPECT_EQ(dirty_rect_count, 3);
}

TEST_F(DirtyTest, TheTwentySixthRectangleMarksTheWholeScreen) {
  // One pixel in each of 25 rows uses up the limit exactly; the next rectangle is the one that
  // tips it over.
  for (int i = 0; i < kMaxDirtyRects; i++) dirty_add_rect(0, i, 0, i);
  EXPECT_EQ(dirty_rect_count, 25);
  BitmapPtr src(create_bitmap_ex(32, 160, 100)), dst(create_bitmap_ex(32, 160, 100));
  clear_to_color(src.get(), 0x123456);
  clear_to_color(dst.get(), 0);
  dirty_add_rect(5, 5, 5, 5);
  EXPECT_EQ(dirty_rect_count, kWholeScreenDirty);
  dirty_copy_and_reset(0, 0, src.get(), dst.get());
  // This corner lies in none of the added rectangles, so it changes only if the copy is whole.
  EXPECT_EQ(getpixel(dst.get(), 159, 99), 0x123456);
  EXPECT_EQ(dirty_rect_count, 0);
  EXPECT_TRUE(spans(0).empty());

  clear_to_color(src.get(), 0x654321);
  // Nothing has been marked since the reset, so the centre pixel can arrive only through
  // dirty_all.
  dirty_all();
  dirty_copy(0, 0, src.get(), dst.get());
  EXPECT_EQ(getpixel(dst.get(), 80, 50), 0x654321);
}

TEST_F(DirtyTest, TheFirstCopyAfterInitIsWhole) {
  // Puts back the state that SetUp used up. No rectangle is added, so the two corners checked
  // below show that init alone causes the whole copy.
  dirty_init(100);
  BitmapPtr src(create_bitmap_ex(8, 160, 100)), dst(create_bitmap_ex(8, 160, 100));
  clear_to_color(src.get(), 7);
  clear_to_color(dst.get(), 0);
  dirty_copy_and_reset(0, 0, src.get(), dst.get());
  EXPECT_EQ(getpixel(dst.get(), 0, 0), 7);
  EXPECT_EQ(getpixel(dst.get(), 159, 99), 7);
}

// The expected screen: the source converted to the screen's depth.
BitmapPtr converted(BITMAP* src, int depth) {
  BitmapPtr out(create_bitmap_ex(depth, src->w, src->h));
  // Allegro's blit converts between colour depths, which makes this a reference that does not
  // depend on the dirty code.
  blit(src, out.get(), 0, 0, 0, 0, src->w, src->h);
  return out;
}

// Walks the size of a, so b must be at least as large. bad_x and bad_y are written only when a
// difference is found.
bool same_pixels(BITMAP* a, BITMAP* b, int& bad_x, int& bad_y) {
  for (int y = 0; y < a->h; y++)
    for (int x = 0; x < a->w; x++)
      if (getpixel(a, x, y) != getpixel(b, x, y)) {
        bad_x = x;
        bad_y = y;
        return false;
      }
  return true;
}

// Frames of random drawing, each marked as drawn: after every copy the screen
// equals the picture, whichever copy path runs.
TEST_F(DirtyTest, EveryChangedPixelReachesTheScreen) {
  struct Path {
    int source_depth, screen_depth;
  };
  // Equal depths need a plain copy and unequal ones a conversion, so both kinds are run.
  for (Path path : {Path{32, 32}, Path{8, 8}, Path{16, 16}, Path{24, 24}, Path{16, 32}, Path{32, 15}}) {
    // A fixed seed per path makes a failure repeatable; 32 to 32 gives 1234 + 3232 = 4466.
    const unsigned seed = 1234u + static_cast<unsigned>(path.source_depth * 100 + path.screen_depth);
    SCOPED_TRACE("seed " + std::to_string(seed) + " depths " + std::to_string(path.source_depth) + "->" +
                 std::to_string(path.screen_depth));
    std::mt19937 rng(seed);
    BitmapPtr picture(create_bitmap_ex(path.source_depth, 160, 100));
    for (int y = 0; y < 100; y++)
      for (int x = 0; x < 160; x++) putpixel(picture.get(), x, y, static_cast<int>(rng() & 0xFFFFFF));
    BitmapPtr screen_bmp = converted(picture.get(), path.screen_depth);
    dirty_init(100);
    dirty_copy_and_reset(0, 0, picture.get(), screen_bmp.get());
    for (int frame = 0; frame < 40; frame++) {
      // 0 to 29 rectangles: more than 25 turns the frame into a whole-screen copy, so both span
      // frames and whole frames occur.
      const int rects = static_cast<int>(rng() % 30);
      for (int i = 0; i < rects; i++) {
        // x1 runs from -20 to 179 and y1 from -15 to 114, so some rectangles lie partly or wholly
        // off the screen. rectfill clips them while the marking clamps them; an extra marked edge
        // pixel does no harm, as it is equal on both sides.
        int x1 = static_cast<int>(rng() % 200) - 20, y1 = static_cast<int>(rng() % 130) - 15;
        int x2 = x1 + static_cast<int>(rng() % 40), y2 = y1 + static_cast<int>(rng() % 25);
        rectfill(picture.get(), x1, y1, x2, y2, static_cast<int>(rng() & 0xFFFFFF));
        dirty_add_rect(x1, y1, x2, y2);
      }
      dirty_copy_and_reset(0, 0, picture.get(), screen_bmp.get());
      BitmapPtr expected = converted(picture.get(), path.screen_depth);
      int bx = 0, by = 0;
      ASSERT_TRUE(same_pixels(screen_bmp.get(), expected.get(), bx, by))
          << "frame " << frame << " rects " << rects << " first difference at " << bx << "," << by;
    }
  }
}

// A background smaller than the screen, placed at an offset: spans are cut to
// the background on both copy paths, and the rest of the screen is untouched.
TEST_F(DirtyTest, SpanCopiesAreClippedToTheSource) {
  struct Case {
    int x, y, screen_depth;
  };
  for (Case c : {Case{-30, -20, 32}, Case{50, 30, 32}, Case{-30, -20, 16}, Case{50, 30, 16}, Case{-200, 0, 32}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " at " + std::to_string(c.screen_depth));
    BitmapPtr background(create_bitmap_ex(32, 100, 60));
    // Red holds the column and green the row, so a copy shifted by one pixel is noticed at 32
    // bits. The blue part keeps the picture apart from the pure green used for untouched pixels.
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 100; x++) putpixel(background.get(), x, y, (x << 16) | (y << 8) | 0x80);
    BitmapPtr screen_bmp(create_bitmap_ex(c.screen_depth, 160, 100));
    const int untouched = makecol_depth(c.screen_depth, 0, 0xFF, 0);
    clear_to_color(screen_bmp.get(), untouched);
    // Marks the full screen as one rectangle rather than through dirty_all, so the copy goes span
    // by span.
    dirty_add_rect(0, 0, 159, 99);
    dirty_copy_and_reset(c.x, c.y, background.get(), screen_bmp.get());
    BitmapPtr expected_colours = converted(background.get(), c.screen_depth);
    for (int y = 0; y < 100; y++) {
      for (int x = 0; x < 160; x++) {
        // Screen to background: at offset -30,-20 screen pixel 0,0 shows background pixel 30,20,
        // and columns 0..69 are covered. At -200 the background ends left of the screen and all
        // stays untouched.
        const int sx = x - c.x, sy = y - c.y;
        const bool inside = sx >= 0 && sx < 100 && sy >= 0 && sy < 60;
        const int want = inside ? getpixel(expected_colours.get(), sx, sy) : untouched;
        ASSERT_EQ(getpixel(screen_bmp.get(), x, y), want) << x << "," << y;
      }
    }
  }
}

TEST_F(DirtyTest, DirtyAddBitmapMarksItsSizePlusOne) {
  BitmapPtr b(create_bitmap_ex(8, 10, 4));
  // The far corner is 3 + 10, 2 + 4 = 13,6, inclusive, so one column and one row beyond the bitmap
  // are marked too.
  dirty_add_bitmap(3, 2, b.get());
  EXPECT_EQ(spans(2), (Spans{{3, 13}}));
  EXPECT_EQ(spans(6), (Spans{{3, 13}}));
  EXPECT_TRUE(spans(7).empty());
}

TEST_F(DirtyTest, ABitmapAtTheEdgeOfTheIntRangeMarksOnlyTheScreenEdge) {
  BitmapPtr b(create_bitmap_ex(8, 10, 4));
  // 0x7ffffff8 + 10 and 0x7ffffffc + 4 do not fit in an int; a wrapped, negative far corner would
  // not give the mark at 159,99 expected below.
  dirty_add_bitmap(0x7ffffff8, 0x7ffffffc, b.get());
  dirty_add_bitmap(INT32_MIN, 3, b.get());
  EXPECT_TRUE(spans(2).empty());
  EXPECT_EQ(spans(99), (Spans{{159, 159}}));
  EXPECT_EQ(spans(3), (Spans{{0, 0}}));
}

TEST_F(DirtyTest, ACopyFromASourceAtTheEdgeOfTheIntRangeCopiesNothing) {
  BitmapPtr background(create_bitmap_ex(8, 100, 60));
  clear_to_color(background.get(), 4);
  BitmapPtr screen_bmp(create_bitmap_ex(8, 160, 100));
  clear_to_color(screen_bmp.get(), 9);
  dirty_add_rect(0, 0, 159, 99);
  // The source starts far right of the screen and its right edge, 100 further, exceeds the int
  // range. Colour 9 must survive at both ends.
  dirty_copy_and_reset(0x7ffffff0, 0, background.get(), screen_bmp.get());
  EXPECT_EQ(getpixel(screen_bmp.get(), 159, 50), 9);
  EXPECT_EQ(getpixel(screen_bmp.get(), 0, 0), 9);
}

}  // namespace
