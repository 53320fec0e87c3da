#include "world/route_finder.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "testkit/allegro_env.h"
#include "world/move_list.h"
#include "world/route_support.h"

namespace {

using Points = std::vector<std::pair<int, int>>;
using route_test::draw;
using route_test::Mask;

constexpr int kSlot = 21;

class RouteTest : public route_test::RouteFixture<::testing::Test> {
 protected:
  void SetUp() override {
    RouteFixture::SetUp();
    world::move_lists[kSlot] = world::MoveList{};
  }
  static Points points(int slot) {
    Points p;
    const world::MoveList& ml = world::move_lists[slot];
    for (int i = 0; i < ml.numstage; i++) p.emplace_back(world::move_point_x(ml.pos[i]), world::move_point_y(ml.pos[i]));
    return p;
  }
  static std::string show(const Points& p) {
    std::string s;
    for (auto& q : p) s += "(" + std::to_string(q.first) + "," + std::to_string(q.second) + ")";
    return s;
  }
};

std::vector<std::string> staircase(int steps) {
  // A corridor one cell wide going right 3 cells, then down 3, `steps` times.
  size_t n = static_cast<size_t>(steps * 3 + 1);
  std::vector<std::string> rows(n, std::string(n, '#'));
  for (int k = 0; k < steps; k++) {
    for (int i = 0; i <= 3; i++) rows[static_cast<size_t>(k * 3)][static_cast<size_t>(k * 3 + i)] = '.';
    for (int i = 0; i <= 3; i++) rows[static_cast<size_t>(k * 3 + i)][static_cast<size_t>(k * 3 + 3)] = '.';
  }
  rows[0][0] = 'S';
  rows[n - 1][n - 1] = 'D';
  return rows;
}

// A room `h` pixels high and 40 wide split by a wall `thick` pixels thick at
// x = 19, open from y = 16 to 18 when `gap`; S at (5, 3) and D at (35, 4).
// The grid's steps of 3 (x = 18, 21) jump the wall.
std::vector<std::string> thin_wall(int thick, bool gap, int h) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(40, '.'));
  for (int y = 0; y < h; y++)
    for (int x = 19; x < 19 + thick; x++)
      if (!gap || y < 16 || y > 18) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  rows[3][5] = 'S';
  rows[4][35] = 'D';
  return rows;
}

// Every stage of the list in `slot` from stage `from` on runs over walkable
// pixels only.
void expect_stages_walkable(BITMAP* mask, int slot, int from = 0) {
  const world::MoveList& ml = world::move_lists[slot];
  for (int i = from; i + 1 < ml.numstage; i++) {
    int x1 = world::move_point_x(ml.pos[i]), y1 = world::move_point_y(ml.pos[i]);
    int x2 = world::move_point_x(ml.pos[i + 1]), y2 = world::move_point_y(ml.pos[i + 1]);
    EXPECT_TRUE(route_test::line_walkable(mask, x1, y1, x2, y2)) << "stage " << i << " (" << x1 << "," << y1 << ")-("
                                                                  << x2 << "," << y2 << ")";
  }
}

struct GoldenCase {
  const char* name;
  std::vector<std::string> rows;
  int scale;
  Points expected;  // empty: no route
  int search;       // 0 straight line, 1 grid, 2 depth-first, 3 the flood
};

TEST_F(RouteTest, GoldenRoutes) {
  const GoldenCase cases[] = {
      {"clear line: two points, one stage",
       {"S.........",
        "..........",
        "..........",
        "........D."},
       4, {{2, 2}, {34, 14}}, 0},
      {"detour round a wall (same row: depth-first)",
       {"..........",
        "..........",
        "S...#....D",
        "....#.....",
        "....#.....",
        ".........."},
       6, {{3, 15}, {24, 30}, {28, 30}, {29, 30}, {57, 15}}, 2},
      {"through a gap in a wall (grid)",
       {"S.......#...........",
        "........#...........",
        "........#...........",
        "........#...........",
        "........#...........",
        "......................",
        "........#...........",
        "........#..........D"},
       4, {{2, 2}, {39, 24}, {78, 30}}, 1},
      {"unwalkable destination: nearest reachable lattice point",
       {"S.......##........",
        "........##........",
        "........##..####..",
        "............#D##..",
        "............####.."},
       4, {{2, 2}, {33, 12}, {45, 14}}, 1},
      {"no route: the start's region has no lattice point",
       {"S.......##..........",
        "........##..........",
        "........##..........",
        "####################",
        "..................D."},
       4, {}, 0},
      // The start (1, 1) lies off walkable ground: the walk goes first to
      // the nearest walkable pixel, (4, 1) before (1, 4) at the same
      // distance, and on from there. (A room object there has no route.)
      {"the start is not walkable: from the nearest walkable pixel",
       {"#.........",
        "..........",
        "####.#####",
        "D........."},
       4, {{1, 1}, {4, 1}, {18, 9}, {15, 12}, {2, 14}}, 1},
      // Without a gap the two sides are apart (and no lattice point lies in
      // a room 12 high); with one, the way runs through it however thin the
      // wall is. There the grid search's route jumps the wall and the
      // flood's is taken.
      {"1-pixel wall without a gap: no route", thin_wall(1, false, 12), 1, {}, 0},
      {"2-pixel wall without a gap: no route", thin_wall(2, false, 12), 1, {}, 0},
      {"1-pixel wall with a gap: through it", thin_wall(1, true, 20), 1, {{5, 3}, {19, 16}, {20, 14}, {35, 4}}, 3},
      {"2-pixel wall with a gap: through it", thin_wall(2, true, 20), 1, {{5, 3}, {19, 16}, {21, 16}, {35, 4}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = draw(c.rows, c.scale);
    if (d.sx < 0) d.sx = d.sy = 1;
    world::move_lists[kSlot] = world::MoveList{};
    const bool off_ground = d.mask->line[d.sy][d.sx] == 0;
    // As a character walks: from off the ground too.
    int r = world::find_route(d.sx, d.sy, d.dx, d.dy, d.mask.get(), kSlot, 0, true);
    if (c.expected.empty()) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(world::move_lists[kSlot].numstage, 0);
      continue;
    }
    ASSERT_EQ(r, kSlot);
    EXPECT_EQ(show(points(kSlot)), show(c.expected));
    EXPECT_EQ(world::last_route_search().search, c.search);
    expect_stages_walkable(d.mask.get(), kSlot, off_ground ? 1 : 0);
    const world::MoveList& ml = world::move_lists[kSlot];
    EXPECT_EQ(ml.fromx, c.expected[0].first);
    EXPECT_EQ(ml.fromy, c.expected[0].second);
    EXPECT_EQ(ml.onstage, 0);
    EXPECT_EQ(ml.onpart, 0);
    EXPECT_EQ(ml.lastx, -1);
    EXPECT_EQ(ml.lasty, -1);
    EXPECT_EQ(ml.doneflag, 0);
    if (off_ground) {
      EXPECT_EQ(world::find_route(d.sx, d.sy, d.dx, d.dy, d.mask.get(), kSlot + 1, 0), 0);
    }
  }
}

TEST_F(RouteTest, DirectWalkIgnoresWallsAndSameSpotIsNoMove) {
  auto d = draw({"S..#..D"}, 4);
  ASSERT_EQ(world::find_route(d.sx, d.sy, d.dx, d.dy, d.mask.get(), kSlot, 1), kSlot);
  EXPECT_EQ(show(points(kSlot)), "(2,2)(26,2)");
  EXPECT_EQ(world::find_route(d.sx, d.sy, d.sx, d.sy, d.mask.get(), kSlot + 1, 0), 0);
  EXPECT_EQ(world::move_lists[kSlot + 1].numstage, 0);
  // Coordinates are taken as int16.
  ASSERT_EQ(world::find_route(d.sx + 65536, d.sy, d.dx, d.dy - 65536, d.mask.get(), kSlot, 1), kSlot);
  EXPECT_EQ(show(points(kSlot)), "(2,2)(26,2)");
}

TEST_F(RouteTest, StaircaseWithinTheLimitIsWalkable) {
  auto d = draw(staircase(8), 4);
  ASSERT_EQ(world::find_route(d.sx, d.sy, d.dx, d.dy, d.mask.get(), kSlot, 0), kSlot);
  Points p = points(kSlot);
  EXPECT_LE(p.size(), 40u);
  EXPECT_GE(p.size(), 16u);
  EXPECT_EQ(p.front(), std::make_pair(d.sx, d.sy));
  EXPECT_EQ(p.back(), std::make_pair(d.dx, d.dy));
  expect_stages_walkable(d.mask.get(), kSlot);
}

// A way that takes more stages than a move list holds: the walk follows it
// as far as 40 points reach, every stage clear, and a second walk from there
// arrives.
TEST_F(RouteTest, StaircaseBeyondTheLimitWalksAsFarAsTheListReaches) {
  auto d = draw(staircase(20), 4);
  ASSERT_EQ(world::find_route(d.sx, d.sy, d.dx, d.dy, d.mask.get(), kSlot, 0), kSlot);
  Points p = points(kSlot);
  EXPECT_EQ(p.size(), 40u);
  EXPECT_EQ(p.front(), std::make_pair(d.sx, d.sy));
  EXPECT_NE(p.back(), std::make_pair(d.dx, d.dy));
  expect_stages_walkable(d.mask.get(), kSlot);
  ASSERT_EQ(world::find_route(p.back().first, p.back().second, d.dx, d.dy, d.mask.get(), kSlot, 0), kSlot);
  EXPECT_EQ(points(kSlot).back(), std::make_pair(d.dx, d.dy));
  expect_stages_walkable(d.mask.get(), kSlot);
}

// A walker far outside the mask (coordinates are int16) walks in from the
// nearest walkable pixel of the mask's edge.
TEST_F(RouteTest, WalkerFarOutsideTheMaskWalksInFromItsEdge) {
  Mask mask(create_bitmap_ex(8, 1600, 1400));
  clear_to_color(mask.get(), 1);
  ASSERT_EQ(world::find_route(32767, 32767, 800, 700, mask.get(), kSlot, 0, true), kSlot);
  EXPECT_EQ(show(points(kSlot)), "(32767,32767)(1599,1399)(800,700)");
  ASSERT_EQ(world::find_route(-32768, 700, 800, 700, mask.get(), kSlot, 0, true), kSlot);
  EXPECT_EQ(show(points(kSlot)), "(-32768,700)(0,700)(800,700)");
}

TEST_F(RouteTest, Limits) {
  struct Case {
    const char* name;
    std::function<void(route_test::Drawing&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"too tall", [](route_test::Drawing& d) { d = draw({"S"}, 1); d.mask.reset(create_bitmap_ex(8, 4, 1401));
                                                clear_to_color(d.mask.get(), 1); d.sx = d.sy = 0; d.dx = 3; d.dy = 1400; },
       "!room too tall for pathfinder"},
      {"colour 16", [](route_test::Drawing& d) { d = draw({"S.#.......", "...#......", "..#g.....D"}, 4);
                                                  rectfill(d.mask.get(), 12, 4, 13, 5, 16); },
       "!Calculate_Route: invalid colours in walkable area mask"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    route_test::Drawing d;
    c.make(d);
    try {
      world::find_route(d.sx, d.sy, d.dx, d.dy, d.mask.get(), kSlot, 0);
      ADD_FAILURE() << "no fatal error";
    } catch (const base::EngineExit& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
  // 1400 rows are fine.
  Mask tall(create_bitmap_ex(8, 4, 1400));
  clear_to_color(tall.get(), 1);
  EXPECT_EQ(world::find_route(0, 0, 3, 1399, tall.get(), kSlot, 0), kSlot);
}

TEST_F(RouteTest, CalculateRouteGridStepsAndNearestPoint) {
  // Area 1 has long runs (step 3), area 2 short ones (step 2); area 3 is absent.
  std::vector<std::string> rows(10, std::string(25, '1'));
  rows.push_back("2#2#2#2#2#2#2#2#2#2#2#2#2");
  auto d = draw(rows, 1);
  world::Reachability r = world::calculate_route(0, 0, 24, 1, d.mask.get());
  EXPECT_TRUE(r.reachable);
  EXPECT_EQ(r.grid_step[1], 3);
  EXPECT_EQ(r.grid_step[2], 2);
  EXPECT_EQ(r.grid_step[3], 3);
  EXPECT_EQ(r.grid_step[0], 3);
  // A destination off the mask is unreachable; the nearest lattice point
  // (x = 0, 5, ..; y = 14, 19, ..) of the start's region, first in x-outer
  // order on a tie.
  Mask open(create_bitmap_ex(8, 40, 30));
  clear_to_color(open.get(), 1);
  r = world::calculate_route(1, 1, 12, 40, open.get());  // (10,29) and (15,29) tie at 11
  EXPECT_FALSE(r.reachable);
  EXPECT_EQ(r.nearest_x, 10);
  EXPECT_EQ(r.nearest_y, 29);
  r = world::calculate_route(1, 1, 2, 300, open.get());  // (0,29) and (5,29) tie at 271
  EXPECT_EQ(r.nearest_x, 0);
  EXPECT_EQ(r.nearest_y, 29);
  putpixel(open.get(), 1, 1, 0);
  r = world::calculate_route(1, 1, 12, 20, open.get());
  EXPECT_FALSE(r.reachable);
  EXPECT_EQ(r.nearest_x, -1);
}

// The reachability pass against a plain reading of it: the runs counted
// pixel by pixel over the row scan and then the column scan (the count and
// the previous pixel carried from one to the other), a run of 16 or more
// ending in the row scan fatal, a breadth-first flood and the lattice scan.
// The masks include the shapes where the carried run matters: one row or
// column, uniform areas, and high values in the last pixels.
TEST_F(RouteTest, ReachabilityAgreesWithAPlainScanAndFlood) {
  struct Expected {
    bool fatal = false;
    world::Reachability r;
  };
  auto reference = [](BITMAP* m, int sx, int sy, int dx, int dy) {
    Expected e;
    for (int& s : e.r.grid_step) s = 3;
    const int w = m->w, h = m->h;
    auto at = [m](int x, int y) { return int{m->line[y][x]}; };
    if (sx < 0 || sy < 0 || sx >= w || sy >= h || at(sx, sy) == 0) return e;
    long total[16] = {}, runs[16] = {};
    int prev = 0, count = 0;
    auto step = [&](int v, bool row_scan) {
      if (v != 0 && v == prev) {
        count++;
      } else if (prev != 0) {
        if (prev < 16) {
          total[prev] += count;
          runs[prev]++;
        } else if (row_scan) {
          e.fatal = true;
        }
        count = 0;
      }
      prev = v;
    };
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) step(at(x, y), true);
    if (e.fatal) return e;
    for (int x = 0; x < w; x++)
      for (int y = 0; y < h; y++) step(at(x, y), false);
    for (int a = 1; a < 16; a++)
      if (runs[a] > 0) e.r.grid_step[a] = total[a] / runs[a] < 5 ? 2 : 3;
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<std::pair<int, int>> q{{sx, sy}};
    seen[static_cast<size_t>(sy) * w + sx] = 1;
    for (size_t i = 0; i < q.size(); i++) {
      const int kx[4] = {-1, 0, 1, 0}, ky[4] = {0, -1, 0, 1};
      for (int k = 0; k < 4; k++) {
        int nx = q[i].first + kx[k], ny = q[i].second + ky[k];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || at(nx, ny) == 0 || seen[static_cast<size_t>(ny) * w + nx]) continue;
        seen[static_cast<size_t>(ny) * w + nx] = 1;
        q.emplace_back(nx, ny);
      }
    }
    if (dx >= 0 && dy >= 0 && dx < w && dy < h && seen[static_cast<size_t>(dy) * w + dx]) {
      e.r.reachable = true;
      return e;
    }
    int best = 90000;
    for (int x = 0; x < w; x += 5)
      for (int y = 14; y < h; y += 5) {
        if (!seen[static_cast<size_t>(y) * w + x]) continue;
        int dist = static_cast<int>(std::sqrt(double(dx - x) * (dx - x) + double(dy - y) * (dy - y)));
        if (dist < best) {
          best = dist;
          e.r.nearest_x = x;
          e.r.nearest_y = y;
        }
      }
    return e;
  };
  std::mt19937 rng(2718);
  auto rnd = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int fatal = 0, reached = 0, nearest = 0, short_runs = 0;
  for (int iter = 0; iter < 600; iter++) {
    const int shape = iter % 6;
    const int w = shape == 0 ? 1 : 1 + rnd(70), h = shape == 1 ? 1 : 1 + rnd(60);
    Mask mask(create_bitmap_ex(8, w, h));
    BITMAP* m = mask.get();
    clear_to_color(m, 1 + rnd(3));
    if (shape != 2) {
      // Bands of areas, stripes of short runs and blocks.
      for (int k = rnd(4); k > 0; k--) rectfill(m, rnd(w), rnd(h), rnd(w), rnd(h), 1 + rnd(15));
      if (rnd(2))
        for (int x = rnd(3); x < w; x += 2 + rnd(2)) vline(m, x, rnd(h), rnd(h), rnd(3) ? 0 : 1 + rnd(15));
      for (int k = rnd(12); k > 0; k--) {
        int x = rnd(w), y = rnd(h);
        rectfill(m, x, y, x + rnd(8), y + rnd(8), 0);
      }
    }
    // High values, often at the very end of the row scan.
    if (rnd(4) == 0) putpixel(m, rnd(4) ? w - 1 - rnd(2) : rnd(w), rnd(4) ? h - 1 : rnd(h), 16 + rnd(240));
    const int sx = rnd(w + 2) - 1, sy = rnd(h + 2) - 1, dx = rnd(w + 10) - 5, dy = rnd(h + 30) - 5;
    SCOPED_TRACE("iteration " + std::to_string(iter));
    const Expected e = reference(m, sx, sy, dx, dy);
    world::Reachability r;
    bool failed = false;
    try {
      r = world::calculate_route(sx, sy, dx, dy, m);
    } catch (const base::EngineExit& x) {
      failed = true;
      EXPECT_EQ(x.message, "!Calculate_Route: invalid colours in walkable area mask");
    }
    ASSERT_EQ(failed, e.fatal);
    fatal += failed;
    if (failed) continue;
    EXPECT_EQ(r.reachable, e.r.reachable);
    EXPECT_EQ(r.nearest_x, e.r.nearest_x);
    EXPECT_EQ(r.nearest_y, e.r.nearest_y);
    for (int a = 0; a < 16; a++) EXPECT_EQ(r.grid_step[a], e.r.grid_step[a]) << "area " << a;
    reached += e.r.reachable;
    nearest += e.r.nearest_x >= 0;
    for (int a = 1; a < 16; a++) short_runs += e.r.grid_step[a] == 2;
  }
  // The masks reach every outcome.
  EXPECT_GT(fatal, 0);
  EXPECT_GT(reached, 0);
  EXPECT_GT(nearest, 0);
  EXPECT_GT(short_runs, 0);
  // Masks of 0s and 1s only, of every width round a word's, with runs from
  // one pixel to whole rows, and rows that end and start in either value.
  int binary_short = 0, binary_long = 0;
  for (int iter = 0; iter < 300; iter++) {
    const int w = 1 + rnd(40), h = 1 + rnd(30);
    Mask mask(create_bitmap_ex(8, w, h));
    BITMAP* m = mask.get();
    const int density = rnd(4);  // 0: none blocked, 3: most
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) m->line[y][x] = rnd(4) < density ? 0 : 1;
    if (rnd(3) == 0) rectfill(m, rnd(w), rnd(h), rnd(w), rnd(h), rnd(2));
    const int sx = rnd(w), sy = rnd(h), dx = rnd(w + 10) - 5, dy = rnd(h + 30) - 5;
    SCOPED_TRACE("binary iteration " + std::to_string(iter));
    const Expected e = reference(m, sx, sy, dx, dy);
    const world::Reachability r = world::calculate_route(sx, sy, dx, dy, m);
    EXPECT_EQ(r.reachable, e.r.reachable);
    EXPECT_EQ(r.nearest_x, e.r.nearest_x);
    EXPECT_EQ(r.nearest_y, e.r.nearest_y);
    for (int a = 0; a < 16; a++) EXPECT_EQ(r.grid_step[a], e.r.grid_step[a]) << "area " << a;
    binary_short += e.r.grid_step[1] == 2;
    binary_long += e.r.grid_step[1] == 3 && m->line[sy][sx] != 0;
  }
  EXPECT_GT(binary_short, 0);
  EXPECT_GT(binary_long, 0);
}

TEST_F(RouteTest, LineTestRecordsTheLastClearPixel) {
  auto d = draw({"....#...."}, 1);
  world::set_route_mask(d.mask.get());
  EXPECT_EQ(world::can_see_from(0, 0, 3, 0), 1);
  EXPECT_EQ(world::can_see_from(0, 0, 8, 0), 0);
  int x = -1, y = -1;
  world::last_clear_point(x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(world::can_see_from(4, 0, 8, 0), 0);
  world::last_clear_point(x, y);
  EXPECT_EQ(x, 4);  // blocked at once: the start
  EXPECT_EQ(world::can_see_from(-1, 0, 2, 0), 0);  // off the mask is blocked
  // Ends at the ends of the int range: the line meets the same pixels.
  EXPECT_EQ(world::can_see_from(2, 0, INT_MIN, 0), 0);
  world::last_clear_point(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(world::can_see_from(0, 0, INT_MAX, 0), 0);
  world::last_clear_point(x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(world::can_see_from(0, 0, INT_MAX, INT_MIN), 0);
  EXPECT_EQ(world::can_see_from(INT_MIN, INT_MAX, 2, 0), 0);
  world::last_clear_point(x, y);
  EXPECT_EQ(x, INT_MIN);
  world::set_route_mask(nullptr);
  EXPECT_EQ(world::can_see_from(0, 0, 1, 0), 0);
}

// Masks of 4 x 4 pixel cells, each walkable or not, so that no wall is thin
// enough for the grid's steps to jump: every found route must then keep to
// walkable pixels, and a route must exist exactly when one does (the walk to
// the lattice point when the destination lies in another region).
TEST_F(RouteTest, RandomCellMasksAgreeWithBreadthFirstSearch) {
  std::mt19937 rng(20240611);
  int found = 0, unreachable = 0;
  for (int iter = 0; iter < 300; iter++) {
    int cw = 6 + static_cast<int>(rng() % 8), ch = 5 + static_cast<int>(rng() % 5);
    std::vector<std::string> rows(static_cast<size_t>(ch), std::string(static_cast<size_t>(cw), '.'));
    int density = 15 + static_cast<int>(rng() % 25);
    for (auto& row : rows)
      for (auto& c : row)
        if (static_cast<int>(rng() % 100) < density) c = '#';
    rows[0][0] = '#';  // (0, 0) packs to 0 and would end the chain
    auto d = draw(rows, 4);
    BITMAP* m = d.mask.get();
    std::vector<std::pair<int, int>> open;
    for (int y = 0; y < m->h; y++)
      for (int x = 0; x < m->w; x++)
        if (m->line[y][x]) open.emplace_back(x, y);
    if (open.size() < 2) continue;
    auto s = open[rng() % open.size()], t = open[rng() % open.size()];
    SCOPED_TRACE("iteration " + std::to_string(iter));
    world::move_lists[kSlot] = world::MoveList{};
    int r = world::find_route(s.first, s.second, t.first, t.second, m, kSlot, 0);
    bool exists = route_test::bfs_reachable(m, s.first, s.second, t.first, t.second);
    if (exists && s != t) {
      ASSERT_EQ(r, kSlot) << "no route found where one exists";
      EXPECT_EQ(points(kSlot).back(), t);
      found++;
    }
    if (!exists) unreachable++;
    if (r) {
      EXPECT_LE(world::move_lists[kSlot].numstage, 40);
      EXPECT_EQ(points(kSlot).front(), s);
      // Every stage is clear, the first and last legs of a grid search too.
      expect_stages_walkable(m, kSlot);
      auto end = points(kSlot).back();
      // A line may pass a diagonal crack: the end is reachable moving in
      // eight directions.
      EXPECT_TRUE(route_test::bfs_reachable(m, s.first, s.second, end.first, end.second, 8));
    }
  }
  EXPECT_GT(found, 50);
  EXPECT_GT(unreachable, 5);
}

// Rooms crossed by walls 1 to 3 pixels thick, each with a gap or none: thin
// enough for the grid's steps to jump. Every stage of every route found keeps
// to walkable pixels, its end lies in the start's region, and where the
// destination is reachable the route ends there.
TEST_F(RouteTest, RandomThinWallsAreNeverWalkedThrough) {
  std::mt19937 rng(20261227);
  int found = 0, through_gap = 0;
  for (int iter = 0; iter < 200; iter++) {
    int w = 40 + static_cast<int>(rng() % 80), h = 30 + static_cast<int>(rng() % 50);
    Mask mask(create_bitmap_ex(8, w, h));
    BITMAP* m = mask.get();
    clear_to_color(m, 1);
    int walls = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < walls; k++) {
      int thick = 1 + static_cast<int>(rng() % 3);
      bool vertical = rng() % 2;
      int len = vertical ? h : w, at = 5 + static_cast<int>(rng() % static_cast<unsigned>((vertical ? w : h) - 10));
      int gap = rng() % 3 ? static_cast<int>(rng() % static_cast<unsigned>(len - 6)) : -1;
      for (int t = 0; t < len; t++) {
        if (gap >= 0 && t >= gap && t < gap + 4) continue;
        for (int i = 0; i < thick; i++) putpixel(m, vertical ? at + i : t, vertical ? t : at + i, 0);
      }
    }
    putpixel(m, 0, 0, 0);  // (0, 0) packs to 0 and would end the chain
    int sx, sy, dx, dy;
    do {
      sx = static_cast<int>(rng() % static_cast<unsigned>(w));
      sy = static_cast<int>(rng() % static_cast<unsigned>(h));
    } while (!m->line[sy][sx]);
    do {
      dx = static_cast<int>(rng() % static_cast<unsigned>(w));
      dy = static_cast<int>(rng() % static_cast<unsigned>(h));
    } while (!m->line[dy][dx]);
    SCOPED_TRACE("iteration " + std::to_string(iter));
    world::move_lists[kSlot] = world::MoveList{};
    const bool exists = route_test::bfs_reachable(m, sx, sy, dx, dy);
    if (!world::find_route(sx, sy, dx, dy, m, kSlot, 0)) {
      EXPECT_FALSE(exists) << "no route where one exists";
      continue;
    }
    if (exists) {
      EXPECT_EQ(points(kSlot).back(), std::make_pair(dx, dy));
    }
    found++;
    expect_stages_walkable(m, kSlot);
    auto end = points(kSlot).back();
    EXPECT_TRUE(route_test::bfs_reachable(m, sx, sy, end.first, end.second, 8));
    if (end == std::make_pair(dx, dy) && !world::can_see_from(sx, sy, dx, dy)) through_gap++;
  }
  EXPECT_GT(found, 100);
  EXPECT_GT(through_gap, 20);
}

// Routes over a fixed set of seeded random masks (blocks on several areas,
// corridors, thin walls, now and then a colour the finder rejects) and
// endpoints (also unwalkable or outside the mask), and line tests over them,
// folded into one hash: every point, stage count, search kind, turn mode,
// waypoint count, fatal message and last clear pixel. The constant is that of
// the finder as it stands; a faster finder must keep every result.
TEST_F(RouteTest, SeededRandomMasksKeepTheirExactResults) {
  std::mt19937 rng(8128);
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](long v) {
    for (int i = 0; i < 8; i++) {
      hash ^= static_cast<uint64_t>(v >> (i * 8)) & 0xff;
      hash *= 1099511628211ull;
    }
  };
  auto mix_text = [&mix](const std::string& t) {
    for (char c : t) mix(c);
    mix(-7);
  };
  auto rnd = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int iter = 0; iter < 360; iter++) {
    int kind = iter % 4;
    int w = 30 + rnd(130), h = 24 + rnd(100);
    Mask mask(create_bitmap_ex(8, w, h));
    BITMAP* m = mask.get();
    clear_to_color(m, 1);
    if (kind == 0 || kind == 3) {
      // Areas in bands, then blocks of 1 to 12 pixels.
      int areas = 1 + rnd(4);
      for (int a = 0; a < areas; a++) rectfill(m, 0, h * a / areas, w - 1, h * (a + 1) / areas, 1 + a);
      if (kind == 3)  // short runs: a striped area gets grid steps of 2
        for (int x = 0; x < w; x += 2) vline(m, x, 0, h / 3, 0);
      int density = 5 + rnd(40);
      long target = static_cast<long>(w) * h * density / 100, covered = 0;
      while (covered < target) {
        int bw = 1 + rnd(12), bh = 1 + rnd(12);
        int x = rnd(w), y = rnd(h);
        rectfill(m, x, y, x + bw - 1, y + bh - 1, 0);
        covered += bw * bh;
      }
    } else if (kind == 1) {
      // Corridors: walls across the room, each with one or two doors.
      int step = 6 + rnd(10);
      for (int y = step; y < h - 2; y += step) {
        int thick = 1 + rnd(4);
        rectfill(m, 0, y, w - 1, y + thick - 1, 0);
        for (int k = 0; k < 1 + rnd(2); k++) {
          int door = rnd(w - 6);
          rectfill(m, door, y, door + 2 + rnd(5), y + thick - 1, 1);
        }
      }
    } else {
      int walls = 1 + rnd(5);
      for (int k = 0; k < walls; k++) {
        int thick = 1 + rnd(3);
        bool vertical = rnd(2);
        int len = vertical ? h : w, at = 3 + rnd((vertical ? w : h) - 6);
        int gap = rnd(3) ? rnd(len - 6) : -1;
        for (int t = 0; t < len; t++) {
          if (gap >= 0 && t >= gap && t < gap + 4) continue;
          for (int i = 0; i < thick; i++) putpixel(m, vertical ? at + i : t, vertical ? t : at + i, 0);
        }
      }
    }
    if (rnd(25) == 0) putpixel(m, rnd(w), rnd(h), 16 + rnd(200));
    for (int q = 0; q < 4; q++) {
      int sx = rnd(w + 4) - 2, sy = rnd(h + 4) - 2, dx = rnd(w + 4) - 2, dy = rnd(h + 4) - 2;
      if (q < 3) {
        // Mostly from a walkable pixel.
        for (int t = 0; t < 50 && (sx < 0 || sy < 0 || sx >= w || sy >= h || !m->line[sy][sx]); t++) {
          sx = rnd(w);
          sy = rnd(h);
        }
      }
      int direct = rnd(16) == 0;
      world::move_lists[kSlot] = world::MoveList{};
      int r = 0;
      try {
        r = world::find_route(sx, sy, dx, dy, m, kSlot, direct);
      } catch (const base::EngineExit& e) {
        mix_text(e.message);
      }
      mix(r);
      const world::RouteSearchInfo& info = world::last_route_search();
      mix(info.search);
      mix(info.turn_mode);
      mix(info.waypoints);
      if (r) {
        mix(world::move_lists[kSlot].numstage);
        for (auto& p : points(kSlot)) {
          mix(p.first);
          mix(p.second);
        }
      }
      world::set_route_mask(m);
      int x1 = rnd(w + 20) - 10, y1 = rnd(h + 20) - 10, x2 = rnd(w + 20) - 10, y2 = rnd(h + 20) - 10;
      mix(world::can_see_from(x1, y1, x2, y2));
      int cx = 0, cy = 0;
      world::last_clear_point(cx, cy);
      mix(cx);
      mix(cy);
    }
  }
  EXPECT_EQ(hash, 0x982fa8ba98fbbeeaull) << std::hex << "0x" << hash;
}

// The line test visits the pixels of the library's line routine in its order
// and stops at the first unwalkable one: with one pixel of the line blocked,
// the last clear pixel is the one the routine visits before it.
TEST_F(RouteTest, LineTestFollowsTheLibraryLineRoutine) {
  static std::vector<std::pair<int, int>> line;
  std::mt19937 rng(31337);
  Mask mask(create_bitmap_ex(8, 90, 70));
  BITMAP* m = mask.get();
  world::set_route_mask(m);
  for (int iter = 0; iter < 1500; iter++) {
    int x1 = static_cast<int>(rng() % 90), y1 = static_cast<int>(rng() % 70);
    int x2 = static_cast<int>(rng() % 90), y2 = static_cast<int>(rng() % 70);
    if (iter % 3 == 0) {  // short lines of every slope
      x2 = std::min(89, std::max(0, x1 + static_cast<int>(rng() % 15) - 7));
      y2 = std::min(69, std::max(0, y1 + static_cast<int>(rng() % 15) - 7));
    }
    SCOPED_TRACE("(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) + "," +
                 std::to_string(y2) + ")");
    line.clear();
    do_line(m, x1, y1, x2, y2, 0, [](BITMAP*, int x, int y, int) { line.emplace_back(x, y); });
    clear_to_color(m, 1);
    int cx = -1, cy = -1;
    ASSERT_EQ(world::can_see_from(x1, y1, x2, y2), 1);
    world::last_clear_point(cx, cy);
    ASSERT_EQ(std::make_pair(cx, cy), line.back());
    size_t k = rng() % line.size();
    putpixel(m, line[k].first, line[k].second, 0);
    ASSERT_EQ(world::can_see_from(x1, y1, x2, y2), 0);
    world::last_clear_point(cx, cy);
    ASSERT_EQ(std::make_pair(cx, cy), k == 0 ? std::make_pair(x1, y1) : line[k - 1]);
  }
}

// The grid search as a plain scan of every frontier place each pass, the way
// its rules read: the reference that the search's own bookkeeping of the
// frontier must agree with. It also tells what the search went through.
struct ReferenceGrid {
  enum Outcome { kFound, kNoCandidates, kFull, kTooManyWaypoints };
  Outcome outcome = kNoCandidates;
  Points waypoints;
  bool dead_left_over = false;  // a pass had more dead places than it frees
  bool towards_only = false;    // with a bias, a pass's lowest cost came only from moves towards the destination
  size_t most_places = 0;
};

ReferenceGrid reference_grid_search(BITMAP* m, int sx, int sy, int dx, int dy, bool strict) {
  ReferenceGrid out;
  const int w = m->w, h = m->h;
  const world::Reachability reach = world::calculate_route(sx, sy, dx, dy, m);
  world::set_route_mask(m);
  auto px = [&](int x, int y) { return (x < 0 || y < 0 || x >= w || y >= h) ? -1 : m->line[y][x]; };
  auto walkable = [&](int x, int y) { return px(x, y) >= 1; };
  auto step_at = [&](int x, int y) {
    int a = px(x, y);
    return (a >= 0 && a < 16) ? reach.grid_step[a] : 3;
  };
  auto snap = [&](int& x, int& y) {
    int s = step_at(x, y);
    y = std::max(0, (y / s) * s);
    x = std::max(0, (x / s) * s);
    if (walkable(x, y)) return;
    x += s;
    if (walkable(x, y)) return;
    if (y < h - s) y += s;
    if (walkable(x, y)) return;
    x -= s;
  };
  auto step_clear = [&](int x1, int y1, int x2, int y2) {
    int ux = (x2 > x1) - (x2 < x1), uy = (y2 > y1) - (y2 < y1);
    for (int x = x1 + ux, y = y1 + uy; x != x2 || y != y2; x += ux, y += uy)
      if (!walkable(x, y)) return false;
    return true;
  };
  auto in_box = [&](int x, int y) { return std::abs(x - dx) <= 3 && std::abs(y - dy) <= 3; };
  const int dirx[4] = {-1, 0, 1, 0}, diry[4] = {0, -1, 0, 1};

  int ssx = sx, ssy = sy, sdx = dx, sdy = dy;
  snap(ssx, ssy);
  snap(sdx, sdy);
  if (ssx < 0 || ssy < 0 || ssx >= w || ssy >= h) return out;
  std::vector<int> wall(static_cast<size_t>(w) * h, -1), parent(static_cast<size_t>(w) * h, -1);
  auto cost = [&](int x, int y) -> int& { return wall[static_cast<size_t>(y) * w + x]; };
  cost(ssx, ssy) = 0;
  if (ssx == sdx && ssy == sdy) {
    out.outcome = ReferenceGrid::kFound;
    return out;
  }
  std::vector<int> frontier{ssy * w + ssx};  // pixels, -1 a free place
  std::vector<int> free_places;                // kept sorted, lowest first
  int bias = 0, counted = 0, found = -1;
  while (found < 0) {
    struct Cand {
      int x, y, from;
    };
    std::vector<Cand> cand;
    int best = 29999, removals = 0, dead = 0, best_away = 1 << 30;
    for (size_t i = 0; i < frontier.size(); i++) {
      const int e = frontier[i];
      if (e < 0) continue;
      const int ex = e % w, ey = e / w, s = step_at(ex, ey), c0 = wall[static_cast<size_t>(e)];
      bool alive = false;
      for (int d = 0; d < 4; d++) {
        int nx = ex + dirx[d] * s, ny = ey + diry[d] * s;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || cost(nx, ny) != -1) continue;
        if (strict && walkable(nx, ny) && !step_clear(ex, ey, nx, ny)) continue;
        alive = true;
        if (!walkable(nx, ny)) continue;
        bool towards = (d == 0 && ex > dx) || (d == 1 && ey > dy) || (d == 2 && ex < dx) || (d == 3 && ey < dy);
        int c = c0 + (towards ? bias : 0);
        if (!towards) best_away = std::min(best_away, c);
        if (c > best) continue;
        if (c < best) {
          best = c;
          cand.clear();
        }
        if (cand.size() < 40) cand.push_back({nx, ny, e});
      }
      if (!alive) {
        dead++;
        if (removals < 40) {
          frontier[i] = -1;
          free_places.insert(std::lower_bound(free_places.begin(), free_places.end(), static_cast<int>(i)),
                             static_cast<int>(i));
          removals++;
        }
      }
    }
    if (dead > 40) out.dead_left_over = true;
    if (!cand.empty() && bias < 0 && best < best_away) out.towards_only = true;
    if (cand.empty()) return out;
    for (const Cand& c : cand) {
      const int from = wall[static_cast<size_t>(c.from)];
      cost(c.x, c.y) = from < 32767 ? from + 1 : 32767;
      parent[static_cast<size_t>(c.y) * w + c.x] = c.from;
      int tx = (c.x >= w - 3 && dx >= w - 3) ? dx : c.x, ty = (c.y >= h - 3 && dy >= h - 3) ? dy : c.y;
      if (in_box(tx, ty)) {
        found = c.y * w + c.x;
        break;
      }
      if (++counted > 999 && world::can_see_from(c.x, c.y, dx, dy)) {
        bias -= 50;
        counted = 0;
      }
      if (!free_places.empty()) {
        frontier[static_cast<size_t>(free_places.front())] = c.y * w + c.x;
        free_places.erase(free_places.begin());
      } else {
        if (frontier.size() + 1 > 2999) {
          out.outcome = ReferenceGrid::kFull;
          return out;
        }
        frontier.push_back(c.y * w + c.x);
      }
      out.most_places = std::max(out.most_places, frontier.size() - free_places.size());
    }
    if (counted > 999) counted = 0;
  }
  out.waypoints.emplace_back(dx, dy);
  for (int p = parent[static_cast<size_t>(found)]; p >= 0; p = parent[static_cast<size_t>(p)]) {
    out.waypoints.emplace_back(p % w, p / w);
    if (out.waypoints.size() > 999) {
      out.outcome = ReferenceGrid::kTooManyWaypoints;
      out.waypoints.clear();
      return out;
    }
    if (in_box(p % w, p / w)) break;
  }
  out.outcome = ReferenceGrid::kFound;
  return out;
}

// The grid search keeps its frontier by cost instead of scanning it every
// pass; on masks that drive it to the frontier's limit, leave more dead
// places in a pass than it frees, and let the bias make moves towards the
// destination the only cheapest ones, it finds what the plain scan finds.
TEST_F(RouteTest, GridSearchAgreesWithAPlainScanOfItsFrontier) {
  struct Room {
    const char* what;
    int w, h;
    std::function<void(BITMAP*)> paint;
    int sx, sy, dx, dy;
  };
  const std::vector<Room> rooms = {
      // Single unwalkable pixels on the grid: the places beside them never
      // die, so the frontier only grows until it is full.
      {"dotted", 330, 240,
       [](BITMAP* m) {
         for (int y = 3; y < 240; y += 6)
           for (int x = 3; x < 330; x += 6) putpixel(m, x, y, 0);
       },
       4, 4, 320, 230},
      // A small dotted room: the frontier fills but the way is found first.
      {"dotted small", 90, 70,
       [](BITMAP* m) {
         for (int y = 3; y < 70; y += 6)
           for (int x = 3; x < 90; x += 6) putpixel(m, x, y, 0);
       },
       4, 4, 85, 64},
      // An open room: the flood leaves places dead faster than passes free them.
      {"open", 300, 200, [](BITMAP*) {}, 150, 100, 297, 3},
      // A wall with a gap at its foot: after a thousand candidates the ones
      // that see the destination lower the bias.
      {"wall", 320, 200,
       [](BITMAP* m) {
         rectfill(m, 150, 0, 153, 180, 0);
         rectfill(m, 60, 40, 66, 199, 0);
       },
       20, 20, 300, 30},
      // Two areas of different grid steps (short runs in the striped one).
      {"stripes", 200, 150,
       [](BITMAP* m) {
         rectfill(m, 0, 75, 199, 149, 2);
         for (int x = 1; x < 200; x += 4) vline(m, x, 0, 60, 0);
         rectfill(m, 0, 61, 199, 64, 1);
         rectfill(m, 100, 90, 110, 149, 0);
       },
       2, 2, 190, 140},
  };
  bool full = false, found = false, dead_left = false, towards_only = false;
  for (const Room& room : rooms) {
    Mask mask(create_bitmap_ex(8, room.w, room.h));
    BITMAP* m = mask.get();
    clear_to_color(m, 1);
    room.paint(m);
    for (bool strict : {false, true}) {
      SCOPED_TRACE(std::string(room.what) + (strict ? " strict" : ""));
      ReferenceGrid ref = reference_grid_search(m, room.sx, room.sy, room.dx, room.dy, strict);
      Points waypoints;
      const bool ok = world::search_grid(room.sx, room.sy, room.dx, room.dy, m, strict, waypoints);
      EXPECT_EQ(ok, ref.outcome == ReferenceGrid::kFound);
      EXPECT_EQ(show(waypoints), show(ref.waypoints));
      full |= ref.outcome == ReferenceGrid::kFull;
      found |= ref.outcome == ReferenceGrid::kFound && ref.most_places > 1000;
      dead_left |= ref.dead_left_over;
      towards_only |= ref.towards_only;
    }
  }
  // The rooms reach what they are meant to.
  EXPECT_TRUE(full);
  EXPECT_TRUE(found);
  EXPECT_TRUE(dead_left);
  EXPECT_TRUE(towards_only);
}

}  // namespace

