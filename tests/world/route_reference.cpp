/*
 * Works out a walking route over a mask bitmap as a list of points, with its working state in
 * variables shared by all the functions, so one search runs at a time. find_route sets the mask
 * and clears the path arrays; route then takes the straight line if it is clear, and otherwise
 * searches with one turning direction and, if that fails, the other. A search first moves an
 * unreachable target to a reachable pixel, then tries a grid of coarse steps or walks depth first,
 * pixel by pixel. Both leave their waypoints ordered from the target back to the start, and route
 * thins them by sight lines.
 */
#include "world/route_reference.h"

#include <allegro.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace route_reference {

namespace {

struct Fatal {
  std::string message;
};

constexpr int kMaxWaypoints = 1000;

// The finder's state.
BITMAP* mask = nullptr;
int turn_mode = 0;
// Means two things in turn: steps from the start in the grid search, with -1 for a cell not
// reached, and direction bits in the depth-first search. Each search therefore refills it before
// use.
std::vector<int> wallmap;  // one int16 per pixel, held as int
std::vector<int> path_x, path_y;
int num_waypoints = 0;
int visible_x = -1, visible_y = -1;
int nearest_x = -1, nearest_y = -1;
int grid_step[16];
int depth = 0;
bool last_reachable = false;
bool line_failed = false;

int& wall(int x, int y) { return wallmap[static_cast<size_t>(y) * static_cast<size_t>(mask->w) + static_cast<size_t>(x)]; }
bool inside(int x, int y) { return x >= 0 && y >= 0 && x < mask->w && y < mask->h; }
bool walkable(int x, int y) { return getpixel(mask, x, y) >= 1; }

// do_line cannot be stopped early, so a wall is remembered in line_failed. getpixel gives -1
// outside the bitmap, so a line that leaves the mask fails too.
void line_pixel(BITMAP* b, int x, int y, int) {
  if (getpixel(b, x, y) < 1) line_failed = true;
}

bool can_see_from(int x1, int y1, int x2, int y2) {
  line_failed = false;
  do_line(mask, x1, y1, x2, y2, 0, line_pixel);
  return !line_failed;
}

// x goes in the high 16 bits: (2,5) gives 131077. (0,0) gives 0 and a negative x a negative
// number, and route ends its chain of waypoints at either.
int32_t packed(int x, int y) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16 | static_cast<uint16_t>(y));
}

void add_waypoint(int x, int y) {
  if (num_waypoints < kMaxWaypoints) {
    path_x[static_cast<size_t>(num_waypoints)] = x;
    path_y[static_cast<size_t>(num_waypoints)] = y;
  }
  num_waypoints++;
}

// ---- Calculate_Route.

void calculate_route(int sx, int sy, int dx, int dy) {
  BITMAP* copy = create_bitmap_ex(8, mask->w, mask->h);
  blit(mask, copy, 0, 0, 0, 0, mask->w, mask->h);
  nearest_x = nearest_y = -1;
  last_reachable = false;
  if (getpixel(copy, sx, sy) < 1) {
    destroy_bitmap(copy);
    return;
  }
  long total[256] = {}, runs[256] = {};
  int prev = 0;
  long count = 0;
  // Adds up runs of one colour. The first pixel of a run only sets prev, so a run of 6 pixels adds
  // 5 to the total.
  auto visit = [&](int v, bool rows) {
    if (v != 0 && v == prev) {
      count++;
    } else if (prev != 0) {
      if (rows && prev >= 16) {
        destroy_bitmap(copy);
        throw Fatal{"!Calculate_Route: invalid colours in walkable area mask"};
      }
      total[prev] += count;
      runs[prev]++;
      count = 0;
    }
    prev = v;
  };
  for (int y = 0; y < copy->h; y++)
    for (int x = 0; x < copy->w; x++) visit(getpixel(copy, x, y), true);
  for (int x = 0; x < copy->w; x++)
    for (int y = 0; y < copy->h; y++) {
      const int v = getpixel(copy, x, y);
      visit(v, false);
      // Flattened only after the pixel is counted, so that the flood fill can cross from one
      // walkable colour to another.
      if (v != 0) putpixel(copy, x, y, 1);
    }
  for (int a = 0; a < 16; a++) grid_step[a] = 3;
  // A colour in narrow strips gets the finer step: runs of 5 pixels average 4 and give step 2,
  // runs of 6 average 5 and keep step 3.
  for (int a = 1; a < 16; a++)
    if (runs[a] > 0 && total[a] / runs[a] < 5) grid_step[a] = 2;
  floodfill(copy, sx, sy, 232);
  if (getpixel(copy, dx, dy) == 232) {
    last_reachable = true;
  } else {
    // Samples every fifth column and row, from row 14 down. Distances are cut to whole numbers and
    // a tie keeps the earlier sample.
    int best = 90000;
    for (int x = 0; x < copy->w; x += 5)
      for (int y = 14; y < copy->h; y += 5) {
        if (getpixel(copy, x, y) != 232) continue;
        const int d = static_cast<int>(std::sqrt(static_cast<double>(dx - x) * (dx - x) + static_cast<double>(dy - y) * (dy - y)));
        if (d < best) {
          best = d;
          nearest_x = x;
          nearest_y = y;
        }
      }
  }
  destroy_bitmap(copy);
}

// ---- The grid search.

int step_at(int x, int y) {
  const int a = getpixel(mask, x, y);
  return a >= 0 && a < 16 ? grid_step[a] : 3;
}

// Rounds down to a multiple of the step, then tries the other corners of that grid square: with
// step 3, (10,11) tries (9,9), (12,9), (12,12) and (9,12). The last is taken untested.
void snap_to_route_grid(int& x, int& y) {
  const int s = step_at(x, y);
  y = y / s * s;
  if (y < 0) y = 0;
  x = x / s * s;
  if (x < 0) x = 0;
  if (walkable(x, y)) return;
  x += s;
  if (walkable(x, y)) return;
  if (y < mask->h - s) y += s;
  if (walkable(x, y)) return;
  x -= s;
}

bool in_target_box(int x, int y, int dx, int dy) { return std::abs(x - dx) <= 3 && std::abs(y - dy) <= 3; }

bool search_route_grid(int sx, int sy, int dx, int dy) {
  if (turn_mode == 1) return false;
  const int w = mask->w, h = mask->h;
  for (int& v : wallmap) v = -1;
  int ssx = sx, ssy = sy, sdx = dx, sdy = dy;
  snap_to_route_grid(ssx, ssy);
  snap_to_route_grid(sdx, sdy);
  if (!inside(ssx, ssy)) return false;
  wall(ssx, ssy) = 0;
  if (ssx == sdx && ssy == sdy) {
    num_waypoints = 0;
    return true;
  }
  std::vector<int> parent(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
  struct Entry {
    int x, y;
    bool used;
  };
  std::vector<Entry> frontier{{ssx, ssy, true}};
  int bias = 0;
  int counted = 0;
  const int dir_x[4] = {-1, 0, 1, 0}, dir_y[4] = {0, -1, 0, 1};
  int found_x = -1, found_y = -1;
  while (found_x < 0) {
    struct Candidate {
      int x, y, from;
    };
    std::vector<Candidate> cands;
    int best = 29999, removed = 0;
    // Gathers moves from the entries with the lowest value, dropping dearer ones when a cheaper
    // turns up. An unvisited wall pixel still counts as alive, so an entry beside one stays in the
    // frontier.
    for (Entry& e : frontier) {
      if (!e.used) continue;
      const int s = step_at(e.x, e.y);
      bool alive = false;
      for (int d = 0; d < 4; d++) {
        const int nx = e.x + dir_x[d] * s, ny = e.y + dir_y[d] * s;
        if (!inside(nx, ny) || wall(nx, ny) != -1) continue;
        alive = true;
        if (!walkable(nx, ny)) continue;
        const bool towards = (d == 0 && e.x > dx) || (d == 1 && e.y > dy) || (d == 2 && e.x < dx) || (d == 3 && e.y < dy);
        const int value = wall(e.x, e.y) + (towards ? bias : 0);
        if (value > best) continue;
        if (value < best) {
          best = value;
          cands.clear();
        }
        if (cands.size() < 40) cands.push_back({nx, ny, e.y * w + e.x});
      }
      if (!alive && removed < 40) {
        e.used = false;
        removed++;
      }
    }
    if (cands.empty()) return false;
    for (const Candidate& c : cands) {
      wall(c.x, c.y) = wallmap[static_cast<size_t>(c.from)] + 1;
      parent[static_cast<size_t>(c.y * w + c.x)] = c.from;
      const int tx = c.x >= w - 3 && dx >= w - 3 ? dx : c.x;
      const int ty = c.y >= h - 3 && dy >= h - 3 ? dy : c.y;
      if (in_target_box(tx, ty, dx, dy)) {
        found_x = c.x;
        found_y = c.y;
        break;
      }
      counted++;
      // After 1000 cells, a clear view of the target makes moves towards it cheaper: with a bias
      // of -50, a cell 60 steps out scores 10 and goes before one at 20.
      if (counted > 999 && can_see_from(c.x, c.y, dx, dy)) {
        bias -= 50;
        counted = 0;
      }
      bool placed = false;
      for (Entry& e : frontier) {
        if (!e.used) {
          e = {c.x, c.y, true};
          placed = true;
          break;
        }
      }
      if (!placed) {
        if (frontier.size() + 1 > 2999) return false;
        frontier.push_back({c.x, c.y, true});
      }
    }
    if (counted > 999) counted = 0;
  }
  // Walks the parents back from the cell that was found. The target stands in for that cell, and
  // the start's parent of -1 ends the walk.
  num_waypoints = 0;
  add_waypoint(dx, dy);
  for (int p = parent[static_cast<size_t>(found_y * w + found_x)]; p >= 0; p = parent[static_cast<size_t>(p)]) {
    add_waypoint(p % w, p / w);
    if (num_waypoints > 999) return false;
    if (in_target_box(p % w, p / w, dx, dy)) break;
  }
  return true;
}

// ---- The depth-first search.

constexpr int kOnPath = 0x80;

// The low four bits of a cell record directions tried, and kOnPath bars entering it again. A dead
// end keeps that mark. The cell that sees the target goes to visible_x and visible_y, while the
// cells before it are added as the calls return.
bool search_route_recursive(int x, int y, int dx, int dy) {
  if (wall(x, y) & kOnPath) return false;
  if (++depth > 7000) {
    depth--;
    return false;
  }
  struct Leave {
    ~Leave() { depth--; }
  } leave;
  if (can_see_from(x, y, dx, dy)) {
    visible_x = x;
    visible_y = y;
    num_waypoints = 0;
    return true;
  }
  const int dir_x[4] = {-1, 0, 1, 0}, dir_y[4] = {0, -1, 0, 1};
  int dir;
  if (std::abs(x - dx) < std::abs(y - dy)) dir = dy < y ? 1 : 3;
  else if (dx < x) dir = 0;
  else if (dx > x) dir = 2;
  else dir = 1;
  int attempts = 0;
  // Only a turn counts as an attempt, so four directions get their chance and the fifth check
  // repeats the first.
  while (attempts < 5) {
    const int nx = x + dir_x[dir], ny = y + dir_y[dir];
    if (inside(nx, ny) && walkable(nx, ny) && !(wall(x, y) & (1 << dir))) {
      wall(x, y) |= (1 << dir) | kOnPath;
      if (search_route_recursive(nx, ny, dx, dy)) {
        wall(x, y) &= ~kOnPath;
        add_waypoint(x, y);
        if (num_waypoints >= 999) return false;
        return true;
      }
    } else {
      dir = turn_mode == 0 ? (dir + 1) % 4 : (dir + 3) % 4;
      attempts++;
    }
  }
  return false;
}

// ---- One turn mode.

bool find_route_in_mode(int sx, int sy, int& dx, int& dy) {
  const bool straight = sx == dx || sy == dy || std::abs(sx - dx) == std::abs(sy - dy);
  num_waypoints = 0;
  if (turn_mode == 0) {
    // dx and dy are references, so a moved target also becomes the end of the route. The second
    // pass then finds it reachable. The other turn mode relies on last_reachable from here.
    for (;;) {
      if (sx == dx && sy == dy) return true;
      calculate_route(sx, sy, dx, dy);
      if (last_reachable) break;
      if (nearest_x < 0) return false;
      dx = nearest_x;
      dy = nearest_y;
    }
  } else if (!last_reachable) {
    return false;
  }
  if (!straight && search_route_grid(sx, sy, dx, dy)) return true;
  for (int& v : wallmap) v = 0;
  num_waypoints = 0;
  depth = 0;
  return search_route_recursive(sx, sy, dx, dy);
}

Route route(int sx, int sy, int dx, int dy, bool direct) {
  Route r;
  if (mask->h > 1400) throw Fatal{"!room too tall for pathfinder"};
  turn_mode = 0;
  wallmap.assign(static_cast<size_t>(mask->w) * static_cast<size_t>(mask->h), 0);
  visible_x = visible_y = -1;
  num_waypoints = 0;
  if (!direct && !can_see_from(sx, sy, dx, dy)) {
    if (!find_route_in_mode(sx, sy, dx, dy)) {
      turn_mode = 1;
      if (!find_route_in_mode(sx, sy, dx, dy)) return r;
    }
  }
  std::vector<std::pair<int, int>> points{{sx, sy}};
  int cx = sx, cy = sy;
  int last = num_waypoints < kMaxWaypoints ? num_waypoints : kMaxWaypoints;
  for (;;) {
    int next = -1;
    // The lowest index in sight is the waypoint nearest the target. Later rounds look only below
    // it, so the chain always moves on and ends.
    for (int i = 0; i < last; i++) {
      if (can_see_from(cx, cy, path_x[static_cast<size_t>(i)], path_y[static_cast<size_t>(i)])) {
        next = i;
        break;
      }
    }
    // With neither a waypoint nor the target in sight, take the next waypoint along the path, even
    // though the line to it is not clear.
    if (next < 0 && !can_see_from(cx, cy, dx, dy) && inside(cx, cy) && last > 0) next = last - 1;
    if (next < 0) break;
    const int nx = path_x[static_cast<size_t>(next)], ny = path_y[static_cast<size_t>(next)];
    if (packed(nx, ny) <= 0) break;
    points.emplace_back(nx, ny);
    // The start and 37 waypoints pass; the visible cell and the target can still follow, which
    // makes 40 points at most.
    if (points.size() > 38) throw Fatal{"too many stages for auto-walk"};
    cx = nx;
    cy = ny;
    last = next;
  }
  if (visible_x >= 0) points.emplace_back(visible_x, visible_y);
  // A grid path already holds the target as waypoint 0, so it is not added twice. A start equal to
  // the target leaves one point, returned as an empty route.
  if (packed(points.back().first, points.back().second) != packed(dx, dy)) points.emplace_back(dx, dy);
  if (points.size() == 1) return r;
  r.points = points;
  return r;
}

}  // namespace

// Coordinates are cut to 16 bits first, so 40000 becomes -25536. A Fatal thrown below comes back
// as a message with no points.
Route find_route(int sx, int sy, int dx, int dy, BITMAP* m, bool direct) {
  mask = m;
  path_x.assign(kMaxWaypoints, 0);
  path_y.assign(kMaxWaypoints, 0);
  sx = static_cast<int16_t>(sx);
  sy = static_cast<int16_t>(sy);
  dx = static_cast<int16_t>(dx);
  dy = static_cast<int16_t>(dy);
  Route r;
  try {
    r = route(sx, sy, dx, dy, direct);
  } catch (const Fatal& f) {
    r = Route{};
    r.fatal = f.message;
  }
  mask = nullptr;
  return r;
}

// Borrows the shared mask for one sight test and puts the former one back.
bool line_walkable(BITMAP* m, int x1, int y1, int x2, int y2) {
  BITMAP* saved = mask;
  mask = m;
  const bool clear = can_see_from(x1, y1, x2, y2);
  mask = saved;
  return clear;
}

}  // namespace route_reference
