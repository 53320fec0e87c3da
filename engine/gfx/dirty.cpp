/*
 * Remembers which columns of each screen row have changed and copies just those between bitmaps.
 * Rectangles are clamped and split into row spans with inclusive ends, held in dirty_rows.
 * dirty_rect_count either counts rectangles or holds kWholeScreenDirty, and then the copy ignores
 * the spans. dirty_init has to size the rows first; marks then gather until dirty_copy_and_reset
 * copies them and starts a new round.
 */
#include "gfx/dirty.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "gfx/draw.h"

namespace gfx {

std::vector<DirtyRow> dirty_rows;
int dirty_rect_count = kWholeScreenDirty;

bool operator==(const DirtyRow& a, const DirtyRow& b) {
  // Spans past the count are left over from earlier frames and do not count.
  if (a.span_count != b.span_count) return false;
  for (int i = 0; i < a.span_count; i++) {
    if (a.spans[i].x1 != b.spans[i].x1 || a.spans[i].x2 != b.spans[i].x2) return false;
  }
  return true;
}

void dirty_init(int row_count) {
  // A negative count gives no rows.
  dirty_rows.assign(static_cast<size_t>(std::max(0, row_count)), DirtyRow{});
  dirty_rect_count = kWholeScreenDirty;
}

void dirty_all() { dirty_rect_count = kWholeScreenDirty; }

int dirty_span_extend(DirtySpan& span, int x1, int x2) {
  // Both ends are inclusive, so sharing one column is enough: 10..20 and 20..30 become 10..30,
  // while 21..30 stays apart.
  if (span.x2 >= x1 && x2 >= span.x1) {
    span.x1 = std::min(span.x1, x1);
    span.x2 = std::max(span.x2, x2);
    return 1;
  }
  return 0;
}

namespace {

void remove_span(DirtyRow& row, int k) {
  // Closes the gap, because the live spans must fill the first span_count slots.
  for (int j = k; j + 1 < row.span_count; j++) row.spans[j] = row.spans[j + 1];
  row.span_count--;
  row.spans[row.span_count] = DirtySpan{};
}

void add_span(DirtyRow& row, int x1, int x2) {
  for (int s = 0; s < row.span_count; s++) {
    if (!dirty_span_extend(row.spans[s], x1, x2)) continue;
    // The grown span may now reach later ones: one pass, each span taking in
    // the first later span it overlaps.
    for (int k = 0; k < row.span_count; k++) {
      for (int j = k + 1; j < row.span_count; j++) {
        if (dirty_span_extend(row.spans[k], row.spans[j].x1, row.spans[j].x2)) {
          remove_span(row, j);
          break;
        }
      }
    }
    return;
  }
  if (row.span_count < kDirtySpansPerRow) {
    row.spans[row.span_count++] = DirtySpan{x1, x2};
    return;
  }
  // Row full: widen the span nearest to the range (ties to the earlier one).
  int best = 0;
  int best_gap = INT_MAX;
  for (int s = 0; s < row.span_count; s++) {
    const DirtySpan& sp = row.spans[s];
    // No span overlaps the range here, so it lies wholly to one side and the gap is at least 1.
    // Adding 30..40 to a full row whose nearest span is 10..20 (gap 10) makes that 10..40: extra
    // columns are copied, but none is lost.
    int gap = sp.x1 > x2 ? sp.x1 - x2 : x1 - sp.x2;
    if (gap < best_gap) {
      best_gap = gap;
      best = s;
    }
  }
  DirtySpan& sp = row.spans[best];
  if (sp.x1 > x2)
    sp.x1 = x1;
  else
    sp.x2 = x2;
}

}  // namespace

void dirty_add_rect(int x1, int y1, int x2, int y2) {
  // Once kMaxDirtyRects rectangles are counted, the next one switches to a full copy.
  if (dirty_rect_count > kMaxDirtyRects - 1) {
    dirty_rect_count = kWholeScreenDirty;
    return;
  }
  dirty_rect_count++;
  // Bounded by the rows that exist as well as by the screen, so the index below stays valid.
  const int rows = std::min(screen_height, static_cast<int>(dirty_rows.size()));
  if (screen_width <= 0 || rows <= 0) return;
  auto clamp = [](int v, int hi) { return std::max(0, std::min(v, hi)); };
  // A range beyond the edge shrinks to the edge column: at width 640, 700..750 marks 639.
  x1 = clamp(x1, screen_width - 1);
  x2 = clamp(x2, screen_width - 1);
  y1 = clamp(y1, rows - 1);
  y2 = clamp(y2, rows - 1);
  if (x1 > x2) return;  // an inverted rectangle marks nothing
  for (int r = y1; r <= y2; r++) add_span(dirty_rows[static_cast<size_t>(r)], x1, x2);
}

void dirty_add_bitmap(int x, int y, BITMAP* bmp) {
  if (!bmp) return;
  // Positions come from scripts and saved games: the far edge is worked out
  // in 64 bits and kept in range.
  auto edge = [](int v, int size) {
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(v) + size, INT32_MIN, INT32_MAX));
  };
  // The far edges are one past the last pixel but are taken as inclusive: x 10 with width 20 marks
  // 10..30.
  dirty_add_rect(x, y, edge(x, bmp->w), edge(y, bmp->h));
}

namespace {

// The columns of destination span [x1, x2] that exist in the destination and,
// shifted by -x, in the source.
bool clip_span(int x1, int x2, int x, const BITMAP* src, const BITMAP* dst, int& c1, int& c2) {
  // x is the destination column of source column 0. With x -5, a source 20 wide and span 0..30 in
  // a wider destination, columns 0..14 remain, read from source columns 5..19.
  const int64_t last = static_cast<int64_t>(x) + src->w - 1;
  c1 = std::max({x1, 0, x});
  c2 = static_cast<int>(std::min<int64_t>({x2, dst->w - 1, last}));
  return c1 <= c2;
}

void copy_rows_direct(int x, int y, BITMAP* src, BITMAP* dst, int rows) {
  const int bpp = (bitmap_color_depth(dst) + 7) / 8;
  for (int r = 0; r < rows; r++) {
    const int sr = r - y;
    if (sr < 0 || sr >= src->h) continue;
    const DirtyRow& row = dirty_rows[static_cast<size_t>(r)];
    for (int s = 0; s < row.span_count; s++) {
      int c1, c2;
      if (!clip_span(row.spans[s].x1, row.spans[s].x2, x, src, dst, c1, c2)) continue;
      // memcpy needs source and destination memory that does not overlap.
      std::memcpy(dst->line[r] + static_cast<size_t>(c1) * bpp, src->line[sr] + static_cast<size_t>(c1 - x) * bpp,
                  static_cast<size_t>(c2 - c1 + 1) * bpp);
    }
  }
}

void copy_row_groups(int x, int y, BITMAP* src, BITMAP* dst, int rows) {
  for (int r = 0; r < rows;) {
    const DirtyRow& row = dirty_rows[static_cast<size_t>(r)];
    int end = r + 1;
    while (end < rows && dirty_rows[static_cast<size_t>(end)] == row) end++;
    for (int s = 0; s < row.span_count; s++) {
      int c1, c2;
      if (!clip_span(row.spans[s].x1, row.spans[s].x2, x, src, dst, c1, c2)) continue;
      // Neighbouring rows with equal spans share one blit, which also converts depths and clips
      // rows outside the source.
      blit(src, dst, c1 - x, r - y, c1, r, c2 - c1 + 1, end - r);
    }
    r = end;
  }
}

}  // namespace

void dirty_copy(int x, int y, BITMAP* source, BITMAP* destination) {
  if (!source || !destination) return;
  if (dirty_rect_count == kWholeScreenDirty) {
    // Negated offsets put the source's corner at (x, y) of the destination.
    blit(source, destination, -x, -y, 0, 0, destination->w, destination->h);
    return;
  }
  const int rows = std::min(static_cast<int>(dirty_rows.size()), destination->h);
  if (bitmap_color_depth(source) == bitmap_color_depth(destination) && is_memory_bitmap(destination) &&
      is_memory_bitmap(source))
    copy_rows_direct(x, y, source, destination, rows);
  else
    copy_row_groups(x, y, source, destination, rows);
}

void dirty_copy_and_reset(int x, int y, BITMAP* source, BITMAP* destination) {
  dirty_copy(x, y, source, destination);
  // Runs even when a null bitmap made dirty_copy do nothing, so those marks are dropped. Calling
  // dirty_copy alone keeps them for another destination.
  for (DirtyRow& row : dirty_rows) row = DirtyRow{};
  dirty_rect_count = 0;
}

}  // namespace gfx
