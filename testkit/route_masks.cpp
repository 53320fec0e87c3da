/*
 * Draws a synthetic room as an 8-bit bitmap with one drawing recipe per room class, and picks
 * random nonzero pixels from such a bitmap. The choices in a room come from a single generator
 * seeded by the caller and reduced with a plain modulo, so the order of the draws decides the
 * picture: adding, dropping or moving one changes the rooms that existing seeds give. Recipes
 * start from a filled bitmap and then paint 0 for walls and nonzero for openings, so later shapes
 * win over earlier ones. Shapes may run over the border, where Allegro's clipping cuts them.
 */
#include "testkit/route_masks.h"

#include <allegro.h>

#include <algorithm>

namespace testkit {

const char* mask_class_name(MaskClass c) {
  switch (c) {
    case MaskClass::kOpen: return "open";
    case MaskClass::kObstacles: return "obstacles";
    case MaskClass::kThinWalls: return "thin_walls";
    case MaskClass::kCorridors: return "corridors";
    case MaskClass::kSpirals: return "spirals";
  }
  return "?";
}

namespace {

// Adds up the drawn sizes, counting overlaps and clipped parts too, so the share really blocked
// can be lower than `density`. At 320 x 200 and 25 percent it stops once 16000 pixels have been
// drawn. `low` must be at least 1 for the loop to advance.
void blocks(BITMAP* m, std::mt19937& rng, int density, int low, int high) {
  auto rnd = [&rng](int n) { return n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0; };
  const long target = static_cast<long>(m->w) * m->h * density / 100;
  long covered = 0;
  while (covered < target) {
    const int bw = low + rnd(high - low + 1), bh = low + rnd(high - low + 1);
    const int x = rnd(m->w), y = rnd(m->h);
    rectfill(m, x, y, x + bw - 1, y + bh - 1, 0);
    covered += static_cast<long>(bw) * bh;
  }
}

}  // namespace

BITMAP* make_route_mask(MaskClass c, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  // Gives 0 to n - 1. For n of 0 or less it gives 0 without using up a draw, which keeps small
  // rooms from dividing by zero.
  auto rnd = [&rng](int n) { return n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : 0; };
  BITMAP* m = create_bitmap_ex(8, w, h);
  clear_to_color(m, 1);
  // Larger rooms have larger furniture and longer rooms between walls.
  const int scale = std::max(1, std::min(w / 320, h / 200));
  switch (c) {
    case MaskClass::kOpen: {
      const int areas = 1 + rnd(3);
      // Neighbouring bands share a row and the later one takes it: with h = 200 and three areas
      // they span 0-66, 66-133 and 133-200, and row 200 is clipped.
      for (int a = 0; a < areas; a++) rectfill(m, 0, h * a / areas, w - 1, h * (a + 1) / areas, 1 + a);
      if (rnd(2)) {
        for (int k = rnd(6); k > 0; k--) {
          const int x = rnd(w), y = rnd(h), bw = 4 + rnd(w / 8 + 1), bh = 4 + rnd(h / 8 + 1);
          rectfill(m, x, y, x + bw - 1, y + bh - 1, 0);
        }
      }
      break;
    }
    case MaskClass::kObstacles: {
      static const int densities[3] = {10, 25, 40};
      blocks(m, rng, densities[rnd(3)], 2 * scale, 12 * scale);
      break;
    }
    case MaskClass::kThinWalls: {
      for (int k = 1 + rnd(5); k > 0; k--) {
        const int thick = 1 + rnd(3);
        const bool vertical = rnd(2);
        // The wall starts between 3 and 4 pixels short of the far side, so even a wall 3 thick
        // leaves floor on both sides of it.
        const int len = vertical ? h : w, at = 3 + rnd((vertical ? w : h) - 6);
        for (int i = 0; i < thick; i++) {
          if (vertical) vline(m, at + i, 0, h - 1, 0);
          else hline(m, 0, at + i, w - 1, 0);
        }
        // One wall in four stays closed and cuts the room into parts with no route between them.
        if (rnd(4) == 0) continue;  // no gap
        for (int g = 1 + rnd(2); g > 0; g--) {
          const int gap = rnd(len - 12), gw = 4 + rnd(9);
          if (vertical) rectfill(m, at, gap, at + thick - 1, gap + gw - 1, 1);
          else rectfill(m, gap, at, gap + gw - 1, at + thick - 1, 1);
        }
      }
      break;
    }
    case MaskClass::kCorridors: {
      const int width = 3 + rnd(4);
      if (rnd(2)) {
        // A comb: a spine along the top, teeth down from it, and a bar
        // joining the feet of the first teeth.
        clear_to_color(m, 0);
        const int spacing = (width + 8 + rnd(20)) * scale;
        rectfill(m, 0, 0, w - 1, width - 1, 1);
        int teeth = 0;
        for (int x = 4; x + width < w; x += spacing, teeth++) rectfill(m, x, 0, x + width - 1, h - 8, 1);
        // With five teeth this gives 1 to 4, and 4 reaches the last tooth. Teeth beyond the bar
        // stay dead ends.
        const int joined = 1 + rnd(std::max(teeth - 1, 1));
        rectfill(m, 4, h - 12, std::min(4 + spacing * joined + width - 1, w - 1), h - 12 + width - 1, 1);
      } else {
        // Rooms stacked between walls 1 to 4 pixels thick, each wall with
        // one or two doors.
        const int step = (width + 6) * scale + rnd(std::max(h / 10, 4));
        for (int y = step; y < h - 2; y += step) {
          const int thick = 1 + rnd(4);
          rectfill(m, 0, y, w - 1, y + thick - 1, 0);
          for (int k = 1 + rnd(2); k > 0; k--) {
            const int door = rnd(w - 8);
            rectfill(m, door, y, door + width - 1, y + thick - 1, 1);
          }
        }
      }
      break;
    }
    case MaskClass::kSpirals: {
      const int rings = 2 + rnd(5);
      const int cx = w / 2 + rnd(9) - 4, cy = h / 2 + rnd(9) - 4;
      const int reach = std::min(std::min(cx, w - 1 - cx), std::min(cy, h - 1 - cy)) - 4;
      // For a centre at (160, 100) in 320 x 200, reach is 95, and four rings lie 19 apart. The
      // floor of 6 can push outer rings past reach in a small room, which the loop's second
      // condition stops.
      const int spacing = std::max(reach / (rings + 1), 6);
      const int gapw = std::min(4 + rnd(9), spacing - 2);
      const int first_side = rnd(2);
      for (int i = 0, r = spacing; i < rings && r <= reach; i++, r += spacing) {
        rect(m, cx - r, cy - r, cx + r, cy + r, 0);
        rect(m, cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1, 0);
        // Covers both pixels of the ring's thickness, on the right when the sum is even and on the
        // left when it is odd.
        const int gx = (i + first_side) % 2 ? cx - r : cx + r - 1;
        const int gy = cy - gapw / 2 + rnd(std::max(r, 1)) - r / 2;
        rectfill(m, gx, gy, gx + 1, gy + gapw - 1, 1);
      }
      break;
    }
  }
  return m;
}

// Tries 1000 random points, so a mask with very few walkable pixels can still give (-1, -1). The
// mask must be an 8-bit memory bitmap of nonzero size, since the rows are read directly as bytes.
std::pair<int, int> random_walkable_pixel(BITMAP* mask, std::mt19937& rng) {
  for (int t = 0; t < 1000; t++) {
    const int x = static_cast<int>(rng() % static_cast<unsigned>(mask->w));
    const int y = static_cast<int>(rng() % static_cast<unsigned>(mask->h));
    if (mask->line[y][x]) return {x, y};
  }
  return {-1, -1};
}

}  // namespace testkit
