// The tests' own painter: pixels, filled boxes, one-pixel frames and text in
// the patterned test font, drawn by hand so that what the engine draws can
// be compared with it.
#pragma once

#include <allegro.h>

#include <string>

#include "testkit/wfn_writer.h"

namespace ui_test {

constexpr int kGlyphW = 4, kGlyphH = 6;  // the patterned font's glyphs

inline void px(BITMAP* b, int x, int y, int colour) {
  if (x >= 0 && y >= 0 && x < b->w && y < b->h) putpixel(b, x, y, colour);
}
inline void box(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) px(b, x, y, colour);
}
inline void frame(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
  box(b, x1, y1, x2, y1, colour);
  box(b, x1, y2, x2, y2, colour);
  box(b, x1, y1, x1, y2, colour);
  box(b, x2, y1, x2, y2, colour);
}
inline void text(const testkit::WfnSpec& font, BITMAP* b, const std::string& s, int x, int y, int colour) {
  for (unsigned char ch : s) {
    const testkit::WfnGlyph& g = font.glyphs[ch];
    for (int j = 0; j < kGlyphH; j++)
      for (int i = 0; i < g.width; i++)
        if (g.rows[static_cast<size_t>(j)][static_cast<size_t>(i)] == '#') px(b, x + i, y + j, colour);
    x += g.width;
  }
}
inline int width_of(const std::string& s) { return static_cast<int>(s.size()) * kGlyphW; }

}  // namespace ui_test
