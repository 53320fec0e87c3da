// Masks drawn as text for the route finder's tests, and the checks they share.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "testkit/allegro_env.h"
#include "world/move_list.h"
#include "world/route_finder.h"

namespace route_test {

struct BitmapDeleter {
  void operator()(BITMAP* b) const {
    if (b) destroy_bitmap(b);
  }
};
using Mask = std::unique_ptr<BITMAP, BitmapDeleter>;

// One text row per mask row, each character `scale` x `scale` pixels:
// '#' not walkable, '.' area 1, '1'..'9' and 'a'..'f' areas, 'S' and 'D'
// area 1 (the start and the destination are the centres of their cells).
struct Drawing {
  Mask mask;
  int sx = -1, sy = -1, dx = -1, dy = -1;
};

inline Drawing draw(const std::vector<std::string>& rows, int scale = 1) {
  Drawing d;
  int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  d.mask.reset(create_bitmap_ex(8, w * scale, h * scale));
  clear_to_color(d.mask.get(), 0);
  for (int r = 0; r < h; r++) {
    for (int c = 0; c < w; c++) {
      char ch = rows[r][c];
      int v = 0;
      if (ch == '.' || ch == 'S' || ch == 'D') v = 1;
      else if (ch >= '1' && ch <= '9') v = ch - '0';
      else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
      if (v) rectfill(d.mask.get(), c * scale, r * scale, c * scale + scale - 1, r * scale + scale - 1, v);
      if (ch == 'S') d.sx = c * scale + scale / 2, d.sy = r * scale + scale / 2;
      if (ch == 'D') d.dx = c * scale + scale / 2, d.dy = r * scale + scale / 2;
    }
  }
  return d;
}

// Whether every pixel of the line (the same rasterisation the walker's line
// test uses) is walkable on `mask`.
inline bool line_walkable(BITMAP* mask, int x1, int y1, int x2, int y2) {
  static BITMAP* m;
  static bool ok;
  m = mask;
  ok = true;
  do_line(mask, x1, y1, x2, y2, 0, [](BITMAP*, int x, int y, int) {
    if (x < 0 || y < 0 || x >= m->w || y >= m->h || m->line[y][x] == 0) ok = false;
  });
  return ok;
}

// Breadth-first reachability moving in 4 (the ground truth of "a route
// exists") or 8 directions.
inline bool bfs_reachable(BITMAP* mask, int sx, int sy, int dx, int dy, int directions = 4) {
  int w = mask->w, h = mask->h;
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask->line[y][x] != 0; };
  if (!in(sx, sy) || !in(dx, dy)) return false;
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  std::vector<int> queue{sy * w + sx};
  seen[static_cast<size_t>(sy) * w + sx] = 1;
  for (size_t i = 0; i < queue.size(); i++) {
    int x = queue[i] % w, y = queue[i] / w;
    if (x == dx && y == dy) return true;
    const int ddx[8] = {-1, 0, 1, 0, -1, 1, -1, 1}, ddy[8] = {0, -1, 0, 1, -1, -1, 1, 1};
    for (int k = 0; k < directions; k++) {
      int nx = x + ddx[k], ny = y + ddy[k];
      if (in(nx, ny) && !seen[static_cast<size_t>(ny) * w + nx]) {
        seen[static_cast<size_t>(ny) * w + nx] = 1;
        queue.push_back(ny * w + nx);
      }
    }
  }
  return false;
}

// The fixture of the route finder's tests over the test base `Base`:
// Allegro without a display, fatal errors thrown, 8-bit colour and the path
// finder ready at speed 3; the colour depth, the mask and the exit handler
// are put back after each test.
template <class Base>
class RouteFixture : public Base {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    saved_depth_ = get_color_depth();
    set_color_depth(8);
    world::init_pathfinder();
    world::route_speed_x = world::route_speed_y = 3;
  }
  void TearDown() override {
    set_color_depth(saved_depth_);
    world::set_route_mask(nullptr);
    base::set_exit_handler({});
  }
  int saved_depth_ = 8;
};

}  // namespace route_test
