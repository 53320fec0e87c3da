// Dirty rectangles: the parts of the screen drawn over during a frame, kept
// per screen row as up to four horizontal spans, so that the next frame
// restores only those parts of the room background. Anything that changes the
// whole picture marks the whole screen instead.
#pragma once

#include <allegro.h>

#include <vector>

namespace gfx {

struct DirtySpan {
  int x1, x2;  // inclusive screen columns
};

constexpr int kDirtySpansPerRow = 4;

struct DirtyRow {
  DirtySpan spans[kDirtySpansPerRow];
  int span_count;  // 0..4
};
static_assert(sizeof(DirtyRow) == 36, "DirtyRow is 4 spans and a count");

// Rows are grouped for copying when their counts and live spans are equal.
bool operator==(const DirtyRow& a, const DirtyRow& b);
inline bool operator!=(const DirtyRow& a, const DirtyRow& b) { return !(a == b); }

// This value of dirty_rect_count means the whole screen is dirty.
constexpr int kWholeScreenDirty = 30;
// One rectangle more than this in a frame marks the whole screen.
constexpr int kMaxDirtyRects = 25;

extern std::vector<DirtyRow> dirty_rows;  // one per row of the graphics mode
extern int dirty_rect_count;              // rectangles since the last reset

// One row per row of the mode, all empty; the first copy is a whole one.
void dirty_init(int row_count);
// Marks (x1, y1)-(x2, y2), inclusive screen pixels, clamped to the screen.
void dirty_add_rect(int x1, int y1, int x2, int y2);
void dirty_add_bitmap(int x, int y, BITMAP* bmp);
void dirty_all();
// Grows `span` over [x1, x2] when the two overlap or touch; 1 if merged.
int dirty_span_extend(DirtySpan& span, int x1, int x2);

// Copies the dirty parts of `source`, placed at (x, y) on `destination`: a
// destination pixel (c, r) receives source pixel (c - x, r - y). Spans are
// clipped to both bitmaps. A memory destination of the source's depth is
// written row by row; any other destination (the library's display above all,
// whose writes the library must see) only through its blits.
void dirty_copy(int x, int y, BITMAP* source, BITMAP* destination);
// dirty_copy, then every row emptied and the count cleared.
void dirty_copy_and_reset(int x, int y, BITMAP* source, BITMAP* destination);

}  // namespace gfx
