/*
 * Stretches one bitmap rectangle onto another by averaging, for each destination pixel, a weighted
 * box of source pixels. smooth_stretch_core checks its arguments, clips the destination, has
 * lay_out turn both directions into box starts, and then picks a reader by source depth.
 * stretch_to adds a writer by destination depth, and the stretch template runs the pixel loops for
 * that pair. The three 24-bit byte positions are shared state, so they have to be refreshed before
 * a 24-bit reader or writer runs.
 */
#include "gfx/scaler.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

// Byte positions of red, green and blue in a 24-bit pixel.
int red_byte = 2, green_byte = 1, blue_byte = 0;

// One pixel's channels as the accumulator sees them.
struct Channels {
  int r, g, b;
  bool mask;
};

// ---- Readers: one per source depth, over a row of a memory bitmap.
struct Read8 {
  // The lookup tables are filled at construction, so a palette change after that does not reach
  // this reader. smooth_stretch_core builds a new one for each 8-bit stretch. Index 0 is the
  // transparent one, whatever colour it holds.
  int r[256], g[256], b[256];
  Read8() {
    for (int i = 0; i < 256; i++) {
      r[i] = getr8(i);
      g[i] = getg8(i);
      b[i] = getb8(i);
    }
  }
  Channels operator()(const unsigned char* row, int x) const {
    const int v = row[x];
    return {r[v], g[v], b[v], v == 0};
  }
};
struct Read15 {
  Channels operator()(const unsigned char* row, int x) const {
    const int v = reinterpret_cast<const uint16_t*>(row)[x];
    return {getr15(v), getg15(v), getb15(v), v == MASK_COLOR_15};
  }
};
struct Read16 {
  Channels operator()(const unsigned char* row, int x) const {
    const int v = reinterpret_cast<const uint16_t*>(row)[x];
    return {getr16(v), getg16(v), getb16(v), v == MASK_COLOR_16};
  }
};
struct Read24 {
  Channels operator()(const unsigned char* row, int x) const {
    const unsigned char* p = row + 3 * x;
    const int r = p[red_byte], g = p[green_byte], b = p[blue_byte];
    // The mask test works on the channels already picked out, so it holds for either byte order.
    return {r, g, b, r == 255 && g == 0 && b == 255};
  }
};
struct Read32 {
  Channels operator()(const unsigned char* row, int x) const {
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    const int c = static_cast<int>(v);
    // The whole 32-bit value is compared, so magenta with a non-zero top byte counts as an
    // ordinary colour.
    return {getr32(c), getg32(c), getb32(c), v == 0xFF00FFu};
  }
};

// ---- Writers: one per destination depth, into a row address.
struct Write8 {
  // Writers receive the row address from bmp_write_line as an integer and store through the
  // library's bmp_write calls, because the destination need not be a memory bitmap. The offset
  // added is in bytes, hence the factors 2, 3 and 4 on x in the deeper writers.
  void operator()(uintptr_t row, int x, int r, int g, int b) const { bmp_write8(row + x, makecol8(r, g, b)); }
};
struct Write15 {
  void operator()(uintptr_t row, int x, int r, int g, int b) const {
    bmp_write15(row + 2 * static_cast<uintptr_t>(x), makecol15(r, g, b));
  }
};
struct Write16 {
  void operator()(uintptr_t row, int x, int r, int g, int b) const {
    bmp_write16(row + 2 * static_cast<uintptr_t>(x), makecol16(r, g, b));
  }
};
struct Write24 {
  void operator()(uintptr_t row, int x, int r, int g, int b) const {
    const uintptr_t p = row + 3 * static_cast<uintptr_t>(x);
    bmp_write8(p + static_cast<uintptr_t>(red_byte), r);
    bmp_write8(p + static_cast<uintptr_t>(green_byte), g);
    bmp_write8(p + static_cast<uintptr_t>(blue_byte), b);
  }
};
struct Write32 {
  void operator()(uintptr_t row, int x, int r, int g, int b) const {
    bmp_write32(row + 4 * static_cast<uintptr_t>(x), makecol32(r, g, b));
  }
};

// Equals 4096 x 4096, a box of 16 by 16 source pixels. A long thin box can stay under it: 32 by 4
// pixels gives 8192 x 1024 = 8388608 and is averaged whole.
constexpr int64_t kBoxLimit = 0x1000000;  // step x times step y above this caps both
constexpr int64_t kCappedStep = 4096;     // 16 source pixels

// One direction of the stretch: the box size in 1/256 units, and the box's
// start for each destination pixel from `first` to `last` - 1.
struct Axis {
  int64_t step = 0;
  std::vector<int64_t> start;  // indexed from `first`
  int first = 0;
};

// Source start s and length n in pixels onto d destination pixels. When
// enlarging, one pixel fewer on each side sets the rate, so that the ends
// meet the source's end pixels. The position of pixel i advances by
// whole + an extra 1/256 unit as a Bresenham error term says; that is the
// exact rate rounded to the nearest unit (halves up), computed here
// directly so that clipped-off pixels cost nothing.
void lay_out(Axis& a, int s, int n, int d, int first, int last) {
  int64_t length = static_cast<int64_t>(n) * 256;
  int64_t count = d;
  // Enlarging 4 pixels to 8 gives 1024 / 8 = 128, below one source pixel, so the branch below sets
  // count 7, length 768 and step 256. The count cannot drop to 0 there: with d = 1 the step is at
  // least 256 and the branch is not taken.
  a.step = length / count;
  if (a.step < 256) {
    count -= 1;
    length -= 256;
    a.step = 256;
  }
  const int64_t whole = length / count, rem = length % count;
  a.first = first;
  a.start.resize(static_cast<size_t>(last - first));
  for (int i = first; i < last; i++) {
    // Continuing 4 onto 8: whole is 109 and rem is 5. Pixel 1 gets extra (10 + 7) / 14 = 1 and
    // starts at 110; pixel 7 gets 77 / 14 = 5 and starts at 763 + 5 = 768, exactly source pixel 3.
    const __int128 extra = (static_cast<__int128>(2) * i * rem + count) / (2 * count);
    a.start[static_cast<size_t>(i - first)] = static_cast<int64_t>(s) * 256 + whole * i + static_cast<int64_t>(extra);
  }
}

// Reader and writer are template parameters, so the per-pixel calls are bound at compile time for
// each pair of depths. x1..x2 and y1..y2 are the clipped destination range, ends excluded, and
// must match the range both axes were laid out for, since the start tables hold nothing outside
// it.
template <class Reader, class Writer>
void stretch(const Reader& read, const Writer& write, BITMAP* src, BITMAP* dst, int sx, int sy, int sw, int sh,
             const Axis& ax, const Axis& ay, int dx, int dy, int x1, int y1, int x2, int y2, bool masked) {
  const int64_t area = ax.step * ay.step;
  const int src_right = sx + sw, src_bottom = sy + sh;
  for (int y = y1; y < y2; y++) {
    const int64_t top = ay.start[static_cast<size_t>(y - dy - ay.first)];
    const int64_t bottom = top + ay.step;
    const int row_first = static_cast<int>(top >> 8);
    int row_last = static_cast<int>(bottom >> 8);
    // A box ending exactly on a pixel boundary takes nothing from the pixel that begins there.
    // Without this step that pixel would be visited with weight 0, and at the bottom of the bitmap
    // its row would not exist.
    if ((bottom & 255) == 0) row_last--;
    row_last = std::min(row_last, src_bottom - 1);
    const uintptr_t out = bmp_write_line(dst, y);
    for (int x = x1; x < x2; x++) {
      const int64_t left = ax.start[static_cast<size_t>(x - dx - ax.first)];
      const int64_t right = left + ax.step;
      const int col_first = static_cast<int>(left >> 8);
      int col_last = static_cast<int>(right >> 8);
      if ((right & 255) == 0) col_last--;
      col_last = std::min(col_last, src_right - 1);
      uint64_t sum_r = 0, sum_g = 0, sum_b = 0, transparent = 0;
      for (int row = row_first; row <= row_last; row++) {
        // The first row counts from the box's top edge down, the last up to its bottom edge, and
        // rows between count in full, so the weights add up to the step. For top 110 and step 256
        // the bottom is 366, and the two rows weigh 146 and 110. Columns work the same way.
        const int64_t wy = row == row_first ? 256 - (top & 255) : row == static_cast<int>(bottom >> 8) ? (bottom & 255) : 256;
        const unsigned char* line = src->line[row];
        for (int col = col_first; col <= col_last; col++) {
          const int64_t wx =
              col == col_first ? 256 - (left & 255) : col == static_cast<int>(right >> 8) ? (right & 255) : 256;
          const uint64_t w = static_cast<uint64_t>(wx * wy);
          const Channels c = read(line, col);
          if (masked && c.mask) {
            // Transparent weight goes into no colour sum, while the sums are still divided by the
            // whole box area further down.
            transparent += w;
          } else {
            sum_r += w * static_cast<uint64_t>(c.r);
            sum_g += w * static_cast<uint64_t>(c.g);
            sum_b += w * static_cast<uint64_t>(c.b);
          }
        }
      }
      // The comparison is strict: with an area of 65536, a transparent weight of 32768 is still
      // drawn and 32769 leaves the destination pixel untouched.
      if (2 * transparent > static_cast<uint64_t>(area)) continue;
      const uint64_t a = static_cast<uint64_t>(area);
      // Steps are at least 256, so this area means both are exactly 256, as in enlarging or
      // copying at equal size. The shift then gives the same result as the division.
      if (a == 65536) {
        write(out, x, static_cast<int>(sum_r >> 16), static_cast<int>(sum_g >> 16), static_cast<int>(sum_b >> 16));
      } else {
        write(out, x, static_cast<int>(sum_r / a), static_cast<int>(sum_g / a), static_cast<int>(sum_b / a));
      }
    }
    bmp_unwrite_line(dst);
  }
}

// Second half of the depth choice: the reader is already fixed, and the destination's depth
// selects the writer. The caller has rejected other depths, so the default case is not reached
// from smooth_stretch_core.
template <class Reader>
void stretch_to(const Reader& read, BITMAP* src, BITMAP* dst, int sx, int sy, int sw, int sh, const Axis& ax,
                const Axis& ay, int dx, int dy, int x1, int y1, int x2, int y2, bool masked) {
  switch (bitmap_color_depth(dst)) {
    case 8:
      stretch(read, Write8(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, x1, y1, x2, y2, masked);
      break;
    case 15:
      stretch(read, Write15(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, x1, y1, x2, y2, masked);
      break;
    case 16:
      stretch(read, Write16(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, x1, y1, x2, y2, masked);
      break;
    case 24:
      stretch(read, Write24(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, x1, y1, x2, y2, masked);
      break;
    case 32:
      stretch(read, Write32(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, x1, y1, x2, y2, masked);
      break;
    default:
      break;
  }
}

bool depth_supported(int depth) {
  return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

}  // namespace

void smooth_prepare_24bit() {
  // The library gives shifts in bits: a red shift of 16 becomes byte 2.
  red_byte = _rgb_r_shift_24 / 8;
  green_byte = _rgb_g_shift_24 / 8;
  blue_byte = _rgb_b_shift_24 / 8;
}

void smooth_stretch_core(BITMAP* src, BITMAP* dst, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                         bool masked) {
  if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  const int src_depth = bitmap_color_depth(src), dst_depth = bitmap_color_depth(dst);
  if (!depth_supported(src_depth) || !depth_supported(dst_depth)) return;
  // The source is read row by row in memory; the display is never a source.
  if (!is_memory_bitmap(src) || is_screen_bitmap(src)) return;
  // Written as a subtraction because sx + sw could overflow an int; sx is known to be non-negative
  // by the time the width is compared. A rectangle reaching outside the source is refused whole,
  // not trimmed.
  if (sx < 0 || sy < 0 || sw > src->w - sx || sh > src->h - sy) return;

  // The destination rectangle cut to the clip (and always to the bitmap).
  int64_t x1 = dx, y1 = dy, x2 = static_cast<int64_t>(dx) + dw, y2 = static_cast<int64_t>(dy) + dh;
  int cl = 0, ct = 0, cr = dst->w, cb = dst->h;
  if (dst->clip) {
    cl = std::max(cl, dst->cl), ct = std::max(ct, dst->ct);
    cr = std::min(cr, dst->cr), cb = std::min(cb, dst->cb);
  }
  x1 = std::max<int64_t>(x1, cl), y1 = std::max<int64_t>(y1, ct);
  x2 = std::min<int64_t>(x2, cr), y2 = std::min<int64_t>(y2, cb);
  if (x1 >= x2 || y1 >= y2) return;

  Axis ax, ay;
  // The range passed is counted from the unclipped corner. With dx = -3 and the clip starting at
  // 0, first is 3, so the visible part keeps the positions it would have had unclipped.
  lay_out(ax, sx, sw, dw, static_cast<int>(x1 - dx), static_cast<int>(x2 - dx));
  lay_out(ay, sy, sh, dh, static_cast<int>(y1 - dy), static_cast<int>(y2 - dy));
  // Each step is tested alone before the product, which keeps the multiplication within 64 bits.
  // The box starts are already laid out, so capping shrinks the boxes but not their spacing. Steps
  // of 16384 and 2048 exceed the limit together and become 4096 and 2048.
  if (ax.step > kBoxLimit || ay.step > kBoxLimit || ax.step * ay.step > kBoxLimit) {
    ax.step = std::min(ax.step, kCappedStep);
    ay.step = std::min(ay.step, kCappedStep);
  }
  if (src_depth == 24 || dst_depth == 24) smooth_prepare_24bit();

  const int cx1 = static_cast<int>(x1), cy1 = static_cast<int>(y1), cx2 = static_cast<int>(x2), cy2 = static_cast<int>(y2);
  // The destination stays acquired for the whole stretch. All refusals return before this point,
  // so the release below is always reached.
  acquire_bitmap(dst);
  switch (src_depth) {
    case 8:
      stretch_to(Read8(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, cx1, cy1, cx2, cy2, masked);
      break;
    case 15:
      stretch_to(Read15(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, cx1, cy1, cx2, cy2, masked);
      break;
    case 16:
      stretch_to(Read16(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, cx1, cy1, cx2, cy2, masked);
      break;
    case 24:
      stretch_to(Read24(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, cx1, cy1, cx2, cy2, masked);
      break;
    default:
      stretch_to(Read32(), src, dst, sx, sy, sw, sh, ax, ay, dx, dy, cx1, cy1, cx2, cy2, masked);
      break;
  }
  release_bitmap(dst);
}

bool smooth_scaling_wanted = false;

// The bitmap order here is destination first, the reverse of smooth_stretch_core. The source is
// tested because its size is read before the core can check it; a null destination is left to the
// core.
void smooth_stretch_sprite(BITMAP* dst, BITMAP* src, int x, int y, int w, int h) {
  if (!src) return;
  smooth_stretch_core(src, dst, 0, 0, src->w, src->h, x, y, w, h, true);
}

}  // namespace gfx
