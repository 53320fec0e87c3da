// The route finder: a straight line when the way is clear, else a lowest-cost
// flood over a coarse grid or a depth-first walk pixel by pixel, and then the
// chain of waypoints the walker cannot see past. Where those find no route
// that keeps to walkable pixels within the work allowed for one route, a
// breadth-first flood over the pixels finds the way.
//
// Every table the search writes is indexed only after a bounds check, so a
// mask of any content and any endpoints stay inside them; the depth-first
// walk keeps its frames on an explicit stack of at most kMaxSearchDepth
// entries rather than on the host's.
#include "world/route_finder.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "audio/channels.h"
#include "base/fatal.h"
#include "world/move_list.h"

namespace world {

namespace {

constexpr int kLatticeStep = 5;    // the nearest-point lattice: x = 0, 5, ...
constexpr int kLatticeTopRow = 14;  // y = 14, 19, ...
constexpr int kMaxGridCandidates = 40;
constexpr int kMaxGridRemovals = 40;
constexpr int kMaxChainPoints = 38;

// Directions of both searches.
constexpr int kLeft = 0, kUp = 1, kRight = 2, kDown = 3;
constexpr int kDirX[4] = {-1, 0, 1, 0};
constexpr int kDirY[4] = {0, -1, 0, 1};

BITMAP* g_mask = nullptr;  // the mask of can_see_from and of the search
// Its rows when it is an 8-bit memory bitmap (read directly), else null.
unsigned char* const* g_mask_rows = nullptr;
int g_mask_w = 0, g_mask_h = 0;
int g_turn_mode = 0;
// The wall map of the grid search: one int16 per mask pixel, its cost, in
// storage kept from one search to the next (it only grows).
int16_t* g_wall = nullptr;
int g_wall_w = 0, g_wall_h = 0;
std::unique_ptr<int[]> g_path_x, g_path_y;  // the waypoints, from the destination end back
int g_num_waypoints = 0;
int g_visible_x = -1, g_visible_y = -1;
int g_nearest_x = -1, g_nearest_y = -1;
int g_grid_step[16] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
bool g_last_reachable = false;
// The line test.
bool g_line_failed = false;
int g_clear_x = 0, g_clear_y = 0;
RouteSearchInfo g_info;
// The work the searches may still do for this route, in steps of the
// depth-first search (a candidate of the grid search counts three), and
// whether they ran out of it.
constexpr long kGridCandidateWork = 3;
long g_work_left = 0;
bool g_out_of_work = false;
long g_routes_searched = 0;
inline bool spend_work(long units) {
  if (g_out_of_work) return false;
  g_work_left -= units;
  if (g_work_left < 0) g_out_of_work = true;
  return !g_out_of_work;
}
// How strict the grid search is: kNoGridJumps takes only steps whose pixels
// are all walkable (search_grid's strict search).
enum Strictness { kAsFound, kNoGridJumps };
Strictness g_strictness = kAsFound;

// Frees what a search allocated, also when a fatal error leaves it.
struct BitmapDeleter {
  void operator()(BITMAP* b) const {
    if (b) destroy_bitmap(b);
  }
};
using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;

[[noreturn]] void out_of_memory() { base::shutdown_with_message("no memory for route calculation"); }

// A mask pixel, -1 outside the mask.
inline int pixel(BITMAP* b, int x, int y) {
  if (!b || x < 0 || y < 0 || x >= b->w || y >= b->h) return -1;
  if (bitmap_color_depth(b) == 8 && is_memory_bitmap(b)) return b->line[y][x];
  return getpixel(b, x, y);
}
void use_mask(BITMAP* mask) {
  g_mask = mask;
  const bool direct = mask && bitmap_color_depth(mask) == 8 && is_memory_bitmap(mask);
  g_mask_rows = direct ? mask->line : nullptr;
  g_mask_w = mask ? mask->w : 0;
  g_mask_h = mask ? mask->h : 0;
}
// Puts back the mask (and what use_mask took of it) when it goes: the mask
// may be gone by then, and is not looked at.
struct SavedMask {
  BITMAP* mask = g_mask;
  unsigned char* const* rows = g_mask_rows;
  int w = g_mask_w, h = g_mask_h;
  ~SavedMask() {
    g_mask = mask;
    g_mask_rows = rows;
    g_mask_w = w;
    g_mask_h = h;
  }
};
inline bool inside(int x, int y) { return g_mask && x >= 0 && y >= 0 && x < g_mask_w && y < g_mask_h; }
inline bool walkable(int x, int y) {
  if (g_mask_rows) return x >= 0 && y >= 0 && x < g_mask_w && y < g_mask_h && g_mask_rows[y][x] != 0;
  return pixel(g_mask, x, y) >= 1;
}

int grid_step_at(int x, int y) {
  int area = pixel(g_mask, x, y);
  return (area >= 0 && area < 16) ? g_grid_step[area] : 3;
}

inline int16_t& wall_at(int x, int y) { return g_wall[static_cast<size_t>(y) * g_wall_w + x]; }

void ensure_waypoint_arrays() {
  if (!g_path_x) init_pathfinder();
}

void add_waypoint(int x, int y) {
  if (g_num_waypoints < kMaxWaypoints) {
    g_path_x[g_num_waypoints] = x;
    g_path_y[g_num_waypoints] = y;
  }
  g_num_waypoints++;
}

// The pixels of one octant's line: the major coordinate p steps by kPs up to
// p2, the minor s by kSs where the error term dd says so (on dd >= 0 for a
// minor step of +1, on dd <= 0 for -1); f(x, y) for each until it returns false.
template <bool kXMajor, int kPs, int kSs, class F>
void walk_octant(int p, int s, int p2, int dd, int i1, int i2, F& f) {
  for (; kPs > 0 ? p <= p2 : p >= p2; p += kPs) {
    if (!(kXMajor ? f(p, s) : f(s, p))) return;
    const bool minor = kSs > 0 ? dd >= 0 : dd <= 0;
    s += minor ? kSs : 0;
    dd += minor ? i2 : i1;
  }
}

// How the library's line routine (do_line) walks from (x1, y1) by (dx, dy):
// its major axis, the major coordinate's step ps and the minor's ss, and the
// line's extent in both.
struct LineSteps {
  bool x_major;
  int ps, ss;
  int dp, dsec;  // the major and the minor extent, signed
};

LineSteps line_steps(int dx, int dy) {
  LineSteps l;
  if (dx >= 0) {
    if (dy >= 0) {
      l.x_major = dx >= dy;
      l.ps = l.ss = 1;
    } else if (dx >= -dy) {
      l.x_major = true;
      l.ps = 1;
      l.ss = -1;
    } else {
      l.x_major = false;
      l.ps = -1;
      l.ss = 1;
    }
  } else {
    if (dy < 0) {
      l.x_major = -dx >= -dy;
      l.ps = l.ss = -1;
    } else if (-dx >= dy) {
      l.x_major = true;
      l.ps = -1;
      l.ss = 1;
    } else {
      l.x_major = false;
      l.ps = 1;
      l.ss = -1;
    }
  }
  l.dp = l.x_major ? dx : dy;
  l.dsec = l.x_major ? dy : dx;
  return l;
}

// Calls f(x, y) for the pixels of the line from (x1, y1) to (x2, y2), in the
// order and with the steps of the library's line routine, until f returns
// false.
template <class F>
void walk_line(int x1, int y1, int x2, int y2, F&& f) {
  const LineSteps l = line_steps(x2 - x1, y2 - y1);
  if (l.dp == 0) {
    f(x1, y1);
    return;
  }
  const int i1 = 2 * l.dsec;
  const int dd = i1 - l.ss * (l.ps * l.dp);
  const int i2 = dd - l.ss * (l.ps * l.dp);
  const int p = l.x_major ? x1 : y1, s = l.x_major ? y1 : x1;
  const int p2 = l.x_major ? x2 : y2;
  if (l.x_major) {
    if (l.ps > 0) {
      l.ss > 0 ? walk_octant<true, 1, 1>(p, s, p2, dd, i1, i2, f) : walk_octant<true, 1, -1>(p, s, p2, dd, i1, i2, f);
    } else {
      l.ss > 0 ? walk_octant<true, -1, 1>(p, s, p2, dd, i1, i2, f) : walk_octant<true, -1, -1>(p, s, p2, dd, i1, i2, f);
    }
  } else {
    if (l.ps > 0) {
      l.ss > 0 ? walk_octant<false, 1, 1>(p, s, p2, dd, i1, i2, f) : walk_octant<false, 1, -1>(p, s, p2, dd, i1, i2, f);
    } else {
      l.ss > 0 ? walk_octant<false, -1, 1>(p, s, p2, dd, i1, i2, f) : walk_octant<false, -1, -1>(p, s, p2, dd, i1, i2, f);
    }
  }
}

// The pixel that the line from (x1, y1) to (x2, y2) passes at the major
// coordinate of (x, y), as walk_line walks it: the line takes one pixel at
// each major coordinate between its ends, the minor coordinate having made
// floor((2 |dsec| t + |dp|) / (2 |dp|)) steps after t major ones. False when
// the line has no pixel there.
bool line_pixel_across(int x1, int y1, int x2, int y2, int x, int y, int& lx, int& ly) {
  const LineSteps l = line_steps(x2 - x1, y2 - y1);
  const int64_t major = l.ps * l.dp, minor = l.ss * l.dsec;  // both >= 0
  const int64_t t = static_cast<int64_t>(l.ps) * ((l.x_major ? x - x1 : y - y1));
  if (major == 0 || t < 0 || t > major) return false;
  // minor and t are at most major: below 2^15 the sum stays below 2^31, and
  // 32-bit division is the quicker.
  const int m = major <= 32767 ? static_cast<int>((2 * static_cast<uint32_t>(minor) * static_cast<uint32_t>(t) +
                                                   static_cast<uint32_t>(major)) /
                                                  (2 * static_cast<uint32_t>(major)))
                               : static_cast<int>((2 * minor * t + major) / (2 * major));
  const int p = (l.x_major ? x1 : y1) + l.ps * static_cast<int>(t), s = (l.x_major ? y1 : x1) + l.ss * m;
  lx = l.x_major ? p : s;
  ly = l.x_major ? s : p;
  return true;
}

// The line test of can_see_from; when the line is blocked, also the first
// unwalkable pixel on it (into *blocked_x, *blocked_y unless null).
int line_test(int x1, int y1, int x2, int y2, int* blocked_x, int* blocked_y);

// ---- Reachability.

// Eight pixels from p, unaligned.
inline uint64_t load8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// The top bit of each byte of v that is not 0.
inline uint64_t nonzero_bytes(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
  return (((v & kLow7) + kLow7) | v) & ~kLow7;
}

// Calls f(x) for every x in [from, to) where a[x] != b[x], in order.
template <class F>
inline void each_difference(const unsigned char* a, const unsigned char* b, int from, int to, F&& f) {
  int x = from;
  for (; x + 8 <= to; x += 8) {
    uint64_t d = load8(a + x) ^ load8(b + x);
    if (!d) continue;
    // Little-endian: byte k of the word is pixel x + k.
    for (uint64_t bits = nonzero_bytes(d); bits; bits &= bits - 1) f(x + (__builtin_ctzll(bits) >> 3));
  }
  for (; x < to; x++)
    if (a[x] != b[x]) f(x);
}

[[noreturn]] void invalid_area_colours() {
  base::shutdown_with_message("!Calculate_Route: invalid colours in walkable area mask");
}

// The runs of any mask: each area's pixels and the runs ended in the row scan
// and within the columns, for each area.
void measure_mixed_runs(unsigned char* const* rows, int w, int h, long pixels[16], long runs[16]) {
  // The row scan: the stretch in progress starts at `start` (an index of the
  // sequence) with value `value`.
  long start = 0;
  int value = 0;
  for (int y = 0; y < h; y++) {
    const unsigned char* row = rows[y];
    const long base_index = static_cast<long>(y) * w;
    auto change = [&](int x) {
      if (value != 0) {
        if (value >= 16) invalid_area_colours();
        runs[value]++;
        pixels[value] += base_index + x - start;
      }
      start = base_index + x;
      value = row[x];
    };
    if (row[0] != value) change(0);
    each_difference(row + 1, row, 0, w - 1, [&](int x) { change(x + 1); });
  }
  const long n = static_cast<long>(w) * h;
  if (value != 0 && value < 16) pixels[value] += n - start;
  // The column scan: within a column, a pixel ends the run above it where
  // they differ.
  for (int y = 1; y < h; y++) {
    const unsigned char* up = rows[y - 1];
    each_difference(rows[y], up, 0, w, [&](int x) {
      if (up[x] != 0 && up[x] < 16) runs[up[x]]++;
    });
  }
}

// The runs of a mask of 0s and 1s only, counted eight pixels at a time:
// every pixel of 1 is in a run of 1s, and a run ends where a 1 is followed
// by a 0, in the row scan (across rows too) and within each column. False,
// with nothing counted, when the mask has any other value.
bool measure_binary_runs(unsigned char* const* rows, int w, int h, long pixels[16], long runs[16]) {
  constexpr uint64_t kAboveOne = 0xfefefefefefefefeull;
  // How many bytes of v (only their top bits set) are set: their sum in the top byte.
  auto count = [](uint64_t v) { return static_cast<long>(((v >> 7) * 0x0101010101010101ull) >> 56); };
  long ones = 0, ends = 0;
  for (int y = 0; y < h; y++) {
    const unsigned char* row = rows[y];
    int x = 0;
    for (; x + 9 <= w; x += 8) {
      const uint64_t a = load8(row + x);
      if (a & kAboveOne) return false;
      const uint64_t here = nonzero_bytes(a);
      ones += count(here);
      ends += count(here & ~nonzero_bytes(load8(row + x + 1)));
    }
    for (; x < w; x++) {
      if (row[x] > 1) return false;
      ones += row[x];
      const int next = x + 1 < w ? row[x + 1] : (y + 1 < h ? rows[y + 1][0] : 1);
      ends += row[x] && !next;
    }
    if (y == 0) continue;
    const unsigned char* up = rows[y - 1];
    for (x = 0; x + 8 <= w; x += 8) ends += count(nonzero_bytes(load8(up + x)) & ~nonzero_bytes(load8(row + x)));
    for (; x < w; x++) ends += up[x] && !row[x];
  }
  pixels[1] = ones;
  runs[1] = ends;
  return true;
}

// The mean run of each area. The mask is read row by row and then column by
// column as one sequence, the row scan's last pixel before the column scan's
// first; each stretch of equal non-zero pixels is a run of its value, and a
// run that ends (the next pixel differs) adds its length less one to its
// area's total. So an area's total is its pixels in ended runs less their
// number: twice its pixel count (both scans see every pixel), less the
// stretch that ends the sequence when it is the area's, less its runs. Only
// where neighbouring pixels differ is there anything to do. A run of a value
// of 16 or more ending in the row scan is an invalid mask; in the column scan
// such runs are left out.
void measure_runs(unsigned char* const* rows, int w, int h, long total[16], long runs[16]) {
  if (w <= 0 || h <= 0) return;
  long pixels[16] = {};
  auto ended = [&](int v) {
    if (v != 0 && v < 16) runs[v]++;
  };
  if (!measure_binary_runs(rows, w, h, pixels, runs)) measure_mixed_runs(rows, w, h, pixels, runs);
  // Between columns, a column's first pixel ends the run that the previous
  // column (or, for the first, the row scan) ended with.
  if (rows[h - 1][w - 1] != rows[0][0]) ended(rows[h - 1][w - 1]);
  for (int x = 1; x < w; x++)
    if (rows[h - 1][x - 1] != rows[0][x]) ended(rows[h - 1][x - 1]);
  // The stretch that ends the sequence, back from the last pixel of the
  // column scan (and on into the row scan when it covers all of it).
  const int last = rows[h - 1][w - 1];
  long tail = 0;
  if (last != 0 && last < 16 && runs[last] > 0) {
    bool open = true;
    for (int x = w - 1; x >= 0 && open; x--)
      for (int y = h - 1; y >= 0 && open; y--) open = rows[y][x] == last && ++tail;
    for (int y = h - 1; y >= 0 && open; y--)
      for (int x = w - 1; x >= 0 && open; x--) open = rows[y][x] == last && ++tail;
  }
  for (int a = 1; a < 16; a++) total[a] = 2 * pixels[a] - runs[a] - (a == last ? tail : 0);
}

// Marks of one flood per mask pixel, kept from search to search: a flood
// takes a new mark, so nothing needs clearing but once in 255 floods.
class FloodMarks {
 public:
  unsigned char* begin(size_t pixels) {
    try {
      if (marks_.size() < pixels) marks_.resize(pixels, 0);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    if (++mark_ == 0) {
      std::fill(marks_.begin(), marks_.end(), 0);
      mark_ = 1;
    }
    return marks_.data();
  }
  unsigned char mark() const { return mark_; }

 private:
  std::vector<unsigned char> marks_;
  unsigned char mark_ = 0;
};

// Marks the start's region, the 4-connected non-zero pixels around
// (sx, sy), a run of a row at a time. With `stop`, it ends as soon as
// (stop_x, stop_y) is marked; whether it was.
bool flood_region(unsigned char* const* rows, int w, int h, int sx, int sy, bool stop, int stop_x, int stop_y,
                  unsigned char* marks, unsigned char mark) {
  struct Seed {
    int x, y;
  };
  static std::vector<Seed> seeds;
  seeds.clear();
  seeds.push_back({sx, sy});
  while (!seeds.empty()) {
    const Seed sd = seeds.back();
    seeds.pop_back();
    unsigned char* row_marks = marks + static_cast<size_t>(sd.y) * w;
    if (row_marks[sd.x] == mark) continue;
    const unsigned char* row = rows[sd.y];
    // A run is marked whole when its first pixel is reached, so a pixel not
    // yet marked has its whole run unmarked.
    int x1 = sd.x, x2 = sd.x;
    while (x1 > 0 && row[x1 - 1]) x1--;
    while (x2 + 1 < w && row[x2 + 1]) x2++;
    std::memset(row_marks + x1, mark, static_cast<size_t>(x2 - x1 + 1));
    if (stop && sd.y == stop_y && stop_x >= x1 && stop_x <= x2) return true;
    for (int ny = sd.y - 1; ny <= sd.y + 1; ny += 2) {
      if (ny < 0 || ny >= h) continue;
      const unsigned char* nrow = rows[ny];
      const unsigned char* nmarks = marks + static_cast<size_t>(ny) * w;
      // A seed at each unmarked walkable pixel that follows an unwalkable
      // one (or x1), eight pixels at a time where the span allows.
      const uint64_t mark8 = mark * 0x0101010101010101ull;
      for (int x = x1; x <= x2;) {
        if (x + 8 <= x2 + 1) {
          const uint64_t seedable = nonzero_bytes(load8(nrow + x)) & nonzero_bytes(load8(nmarks + x) ^ mark8) &
                                    0x8080808080808080ull;
          if (!seedable) {
            x += 8;
            continue;
          }
          x += __builtin_ctzll(seedable) >> 3;
        } else if (!nrow[x] || nmarks[x] == mark) {
          x++;
          continue;
        }
        seeds.push_back({x, ny});
        // On to the end of its run.
        while (x + 8 <= x2 + 1) {
          const uint64_t zero = ~nonzero_bytes(load8(nrow + x)) & 0x8080808080808080ull;
          if (zero) {
            x += __builtin_ctzll(zero) >> 3;
            break;
          }
          x += 8;
        }
        while (x <= x2 && nrow[x]) x++;
      }
    }
  }
  return false;
}

Reachability run_calculate_route(int sx, int sy, int dx, int dy, BITMAP* mask) {
  Reachability r;
  g_nearest_x = g_nearest_y = -1;
  g_last_reachable = false;
  for (int& s : r.grid_step) s = 3;
  if (!mask) return r;
  // The search reads an 8-bit memory mask as it is (it writes nothing to
  // it); any other is copied to one first.
  BitmapPtr copy;
  unsigned char* const* rows = mask->line;
  if (!(bitmap_color_depth(mask) == 8 && is_memory_bitmap(mask))) {
    copy.reset(create_bitmap_ex(8, mask->w, mask->h));
    if (!copy) out_of_memory();
    blit(mask, copy.get(), 0, 0, 0, 0, mask->w, mask->h);
    rows = copy->line;
  }
  const int w = mask->w, h = mask->h;
  auto inside_mask = [w, h](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
  if (!inside_mask(sx, sy) || rows[sy][sx] == 0) {
    for (int a = 0; a < 16; a++) g_grid_step[a] = r.grid_step[a];
    return r;
  }
  long total[16] = {}, runs[16] = {};
  measure_runs(rows, w, h, total, runs);
  for (int a = 1; a < 16; a++) {
    if (runs[a] > 0) r.grid_step[a] = (total[a] / runs[a] < 5) ? 2 : 3;
  }
  for (int a = 0; a < 16; a++) g_grid_step[a] = r.grid_step[a];

  static FloodMarks flood_marks;
  unsigned char* marks = flood_marks.begin(static_cast<size_t>(w) * h);
  const unsigned char mark = flood_marks.mark();
  // An unwalkable destination is never reached: the whole region is needed
  // for the nearest point.
  const bool can_reach = inside_mask(dx, dy) && rows[dy][dx] != 0;
  if (flood_region(rows, w, h, sx, sy, can_reach, dx, dy, marks, mark)) {
    r.reachable = true;
    g_last_reachable = true;
    return r;
  }
  int best = 90000;
  for (int x = 0; x < w; x += kLatticeStep) {
    for (int y = kLatticeTopRow; y < h; y += kLatticeStep) {
      if (marks[static_cast<size_t>(y) * w + x] != mark) continue;
      double ddx = static_cast<double>(dx) - x, ddy = static_cast<double>(dy) - y;
      int dist = static_cast<int>(std::sqrt(ddx * ddx + ddy * ddy));
      if (dist < best) {
        best = dist;
        r.nearest_x = x;
        r.nearest_y = y;
      }
    }
  }
  g_nearest_x = r.nearest_x;
  g_nearest_y = r.nearest_y;
  return r;
}

// ---- The grid search.

void snap_to_route_grid(int& x, int& y) {
  int s = grid_step_at(x, y);
  y = (y / s) * s;
  if (y < 0) y = 0;
  x = (x / s) * s;
  if (x < 0) x = 0;
  if (walkable(x, y)) return;
  x += s;
  if (walkable(x, y)) return;
  if (y < g_mask->h - s) y += s;
  if (walkable(x, y)) return;
  x -= s;
}

// Every pixel from (x1, y1) to the grid neighbour (x2, y2), in one axis, is walkable.
bool grid_step_clear(int x1, int y1, int x2, int y2) {
  int sx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0), sy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
  for (int x = x1 + sx, y = y1 + sy; x != x2 || y != y2; x += sx, y += sy)
    if (!walkable(x, y)) return false;
  return true;
}

bool in_box(int x, int y, int dx, int dy) { return std::abs(x - dx) <= 3 && std::abs(y - dy) <= 3; }

// A table of one int per mask pixel, all -1 between searches: a search
// writes what it needs and puts back -1 where it wrote when it ends, so the
// table is allocated once for the largest mask rather than for each search.
template <int kUse>
class PixelTable {
 public:
  explicit PixelTable(size_t pixels) {
    std::vector<int>& t = table();
    try {
      if (t.size() < pixels) t.resize(pixels, -1);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    data_ = t.data();
    written_.clear();
  }
  ~PixelTable() {
    for (size_t i : written_) data_[i] = -1;
    written_.clear();
  }
  PixelTable(const PixelTable&) = delete;
  PixelTable& operator=(const PixelTable&) = delete;
  int operator[](size_t i) const { return data_[i]; }
  void set(size_t i, int v) {
    if (data_[i] == -1) written_.push_back(i);
    data_[i] = v;
  }

 private:
  // One per use (kUse), so that two tables of a search never share storage.
  static std::vector<int>& table() {
    static std::vector<int> t;
    return t;
  }
  static std::vector<size_t>& written() {
    static std::vector<size_t> w;
    return w;
  }
  int* data_ = nullptr;
  std::vector<size_t>& written_ = written();
};

// Frontier places as bits by their index.
class PlaceBits {
 public:
  static constexpr int kWords = (kGridFrontierSize + 63) / 64;
  void set(int i) { words_[static_cast<size_t>(i >> 6)] |= uint64_t{1} << (i & 63); }
  void clear(int i) { words_[static_cast<size_t>(i >> 6)] &= ~(uint64_t{1} << (i & 63)); }
  uint64_t word(int k) const { return words_[static_cast<size_t>(k)]; }

 private:
  std::array<uint64_t, kWords> words_{};
};

// Frontier places of one kind by their cost (a wall map value, 0 to 32767):
// for each cost in use, its places. The table of costs and the buckets are
// kept from search to search (one set per kind, `kind` 0 or 1), all empty
// between searches.
class PlacesByCost {
 public:
  explicit PlacesByCost(int kind) : s_(storage(kind)) {
    try {
      if (s_.by_cost.size() < kCosts) s_.by_cost.assign(kCosts, nullptr);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    by_cost_ = s_.by_cost.data();
  }
  ~PlacesByCost() {
    s_.spare.clear();
    for (auto& b : s_.owned) {
      if (b->count) {
        by_cost_[static_cast<size_t>(b->cost)] = nullptr;
        b->places = PlaceBits{};
        b->count = 0;
      }
      s_.spare.push_back(b.get());
    }
  }
  PlacesByCost(const PlacesByCost&) = delete;
  PlacesByCost& operator=(const PlacesByCost&) = delete;
  void insert(int cost, int i) {
    Bucket*& b = by_cost_[static_cast<size_t>(cost)];
    if (!b) {
      b = new_bucket();
      b->cost = cost;
    }
    b->places.set(i);
    b->count++;
    if (count_++ == 0 || cost < lowest_) lowest_ = cost;
  }
  void erase(int cost, int i) {
    Bucket*& b = by_cost_[static_cast<size_t>(cost)];
    b->places.clear(i);
    if (--b->count == 0) {
      s_.spare.push_back(b);
      b = nullptr;
    }
    if (--count_ > 0 && cost == lowest_) {
      while (!by_cost_[static_cast<size_t>(lowest_)]) lowest_++;
    }
  }
  bool empty() const { return count_ == 0; }
  int lowest() const { return lowest_; }
  // The places of `cost`, null when it has none.
  const PlaceBits* at(int cost) const {
    if (cost < 0 || cost >= kCosts) return nullptr;
    const Bucket* b = by_cost_[static_cast<size_t>(cost)];
    return b ? &b->places : nullptr;
  }

 private:
  static constexpr int kCosts = 32768;
  struct Bucket {
    int count = 0, cost = 0;
    PlaceBits places;
  };
  struct Storage {
    std::vector<Bucket*> by_cost;
    std::vector<std::unique_ptr<Bucket>> owned;
    std::vector<Bucket*> spare;
  };
  static Storage& storage(int kind) {
    static Storage s[2];
    return s[kind];
  }
  Bucket* new_bucket() {
    if (s_.spare.empty()) {
      s_.owned.push_back(std::make_unique<Bucket>());
      return s_.owned.back().get();
    }
    Bucket* b = s_.spare.back();
    s_.spare.pop_back();
    return b;  // empty: a bucket is spared when its last place leaves
  }
  Storage& s_;
  Bucket** by_cost_ = nullptr;
  int count_ = 0, lowest_ = 0;
};

// The grid search's frontier: the places of the flood in index order (a
// freed place is reused, lowest index first), each with its pixel, its grid
// step and what each of its four neighbours offers. A pass takes the lowest
// cost of the open neighbours; rather than scanning every place for it, the
// places are kept by cost in two kinds: those with an open neighbour away
// from the destination (or across it), and those with one towards it (whose
// cost counts with the bias); and the places without an unvisited neighbour,
// which the passes free. What a place offers changes only when the pixel of
// one of its neighbours gets its first cost, and its cost only when its own
// pixel's cost is written again (a pixel taken twice in one pass); the
// search tells the frontier of both.
class GridFrontier {
 public:
  struct Candidate {
    int x, y, from;
  };

  GridFrontier(int w, int h, int dx, int dy, bool strict)
      : w_(w), h_(h), dx_(dx), dy_(dy), strict_(strict), away_(0), towards_(1) {
    for (int a = 1; a < 16; a++) steps_of_two_ |= g_grid_step[a] == 2;
    try {
      heads_.assign(size_t{1} << kHashBits, -1);
      links_.resize(kGridFrontierSize);
      places_.reserve(kGridFrontierSize);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
  }

  // Adds (x, y), a pixel that has its cost; false when the frontier is full.
  bool add(int x, int y) {
    int i;
    if (free_count_ > 0) {
      while (!free_.word(free_word_)) free_word_++;
      i = free_word_ * 64 + __builtin_ctzll(free_.word(free_word_));
      free_.clear(i);
      free_count_--;
    } else {
      if (places_.size() + 1 > kGridFrontierSize - 1) return false;
      i = static_cast<int>(places_.size());
      places_.emplace_back();
    }
    const int px = pixel_index(x, y);
    int& head = heads_[hash(px)];
    // Another place of the same pixel has been kept up to date with what
    // its neighbours offer, which is all a new one would work out again.
    int same = head;
    while (same >= 0 && links_[static_cast<size_t>(same)].px != px) same = links_[static_cast<size_t>(same)].next;
    Place& p = places_[static_cast<size_t>(i)];
    if (same >= 0) {
      p = places_[static_cast<size_t>(same)];
    } else {
      p = Place{};
      p.x = x;
      p.y = y;
      p.step = grid_step_at(x, y);
      p.cost = wall_at(x, y);
      p.px = px;
      for (int d = 0; d < 4; d++) {
        p.towards[d] = (d == kLeft && x > dx_) || (d == kUp && y > dy_) || (d == kRight && x < dx_) ||
                       (d == kDown && y < dy_);
        p.next[d] = neighbour(p, d);
        if (p.next[d] == kNone) continue;
        p.alive++;
        if (p.next[d] == kOpen) (p.towards[d] ? p.open_towards : p.open_away)++;
      }
    }
    if (p.open_away) away_.insert(p.cost, i);
    if (p.open_towards) towards_.insert(p.cost, i);
    if (!p.alive) dead_.set(i), dead_count_++;
    Link& l = links_[static_cast<size_t>(i)];
    l.px = px;
    l.prev = -1;
    l.next = head;
    if (head >= 0) links_[static_cast<size_t>(head)].prev = i;
    head = i;
    return true;
  }

  // (x, y) has got its first cost: the places it neighbours lose an
  // unvisited neighbour.
  void pixel_visited(int x, int y) {
    for (int s = steps_of_two_ ? 2 : 3; s <= 3; s++) {
      for (int d = 0; d < 4; d++) {
        int ex = x - kDirX[d] * s, ey = y - kDirY[d] * s;
        if (ex < 0 || ey < 0 || ex >= w_ || ey >= h_) continue;
        const int e = pixel_index(ex, ey);
        for (int i = heads_[hash(e)]; i >= 0; i = links_[static_cast<size_t>(i)].next) {
          if (links_[static_cast<size_t>(i)].px == e && places_[static_cast<size_t>(i)].step == s) close(i, d);
        }
      }
    }
  }

  // The cost of (x, y) was written again: its places take the new cost.
  void cost_changed(int x, int y) {
    const int cost = wall_at(x, y);
    const int px = pixel_index(x, y);
    for (int i = heads_[hash(px)]; i >= 0; i = links_[static_cast<size_t>(i)].next) {
      if (links_[static_cast<size_t>(i)].px != px) continue;
      Place& p = places_[static_cast<size_t>(i)];
      if (p.cost == cost) continue;
      if (p.open_away) away_.erase(p.cost, i), away_.insert(cost, i);
      if (p.open_towards) towards_.erase(p.cost, i), towards_.insert(cost, i);
      p.cost = cost;
    }
  }

  // The candidates of a pass: the open neighbours whose cost (with the bias
  // when towards the destination) is the lowest, in place order and, within
  // a place, in direction order, at most `limit`; none when that cost is
  // above the search's ceiling.
  int candidates(int bias, Candidate* out, int limit) const {
    int best = kCeiling + 1;
    if (!away_.empty()) best = away_.lowest();
    if (!towards_.empty()) best = std::min(best, towards_.lowest() + bias);
    if (best > kCeiling) return 0;
    // The places of that cost away from the destination, and of that cost
    // less the bias towards it, merged by index.
    const PlaceBits* away = away_.at(best);
    const PlaceBits* to = towards_.at(best - bias);
    int n = 0;
    for (int k = 0; k < PlaceBits::kWords && n < limit; k++) {
      uint64_t bits = (away ? away->word(k) : 0) | (to ? to->word(k) : 0);
      for (; bits && n < limit; bits &= bits - 1) {
        const Place& p = places_[static_cast<size_t>(k * 64 + __builtin_ctzll(bits))];
        for (int d = 0; d < 4 && n < limit; d++) {
          if (p.next[d] != kOpen || p.cost + (p.towards[d] ? bias : 0) != best) continue;
          out[n++] = {p.x + kDirX[d] * p.step, p.y + kDirY[d] * p.step, p.y * w_ + p.x};
        }
      }
    }
    return n;
  }

  // Frees up to `limit` places without an unvisited neighbour, lowest index first.
  void free_dead(int limit) {
    for (int k = 0; k < PlaceBits::kWords && limit > 0 && dead_count_ > 0; k++) {
      for (uint64_t bits = dead_.word(k); bits && limit > 0; bits &= bits - 1, limit--) {
        const int i = k * 64 + __builtin_ctzll(bits);
        dead_.clear(i);
        dead_count_--;
        unlink(i);
        free_.set(i);
        free_count_++;
        free_word_ = std::min(free_word_, i >> 6);
      }
    }
  }

 private:
  static constexpr int kCeiling = 29999;  // the highest cost a pass takes
  // A neighbour: none (outside the mask, visited, or behind a wall a strict
  // step may not jump), unvisited but unwalkable (it keeps the place alive),
  // or open (a candidate).
  enum Neighbour : uint8_t { kNone, kUnwalkable, kOpen };

  struct Place {
    int x = 0, y = 0, step = 3;
    int cost = 0;
    int px = 0;          // its pixel's index
    Neighbour next[4] = {};
    bool towards[4] = {};
    // Neighbours not none, open away and open towards.
    int alive = 0, open_away = 0, open_towards = 0;
  };

  int pixel_index(int x, int y) const { return y * w_ + x; }
  // The places by pixel: a hash of the pixel's index to a chain of places,
  // small enough to stay in the cache where a table of the mask's size
  // would not.
  static constexpr int kHashBits = 13;
  static size_t hash(int px) { return (static_cast<uint32_t>(px) * 2654435761u) >> (32 - kHashBits); }

  Neighbour neighbour(const Place& p, int d) const {
    int nx = p.x + kDirX[d] * p.step, ny = p.y + kDirY[d] * p.step;
    if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) return kNone;
    if (wall_at(nx, ny) != -1) return kNone;
    if (!walkable(nx, ny)) return kUnwalkable;
    if (strict_ && !grid_step_clear(p.x, p.y, nx, ny)) return kNone;
    return kOpen;
  }

  // Place i's neighbour in direction d has got a cost.
  void close(int i, int d) {
    Place& p = places_[static_cast<size_t>(i)];
    if (p.next[d] == kNone) return;
    if (p.next[d] == kOpen) {
      if (p.towards[d]) {
        if (--p.open_towards == 0) towards_.erase(p.cost, i);
      } else if (--p.open_away == 0) {
        away_.erase(p.cost, i);
      }
    }
    p.next[d] = kNone;
    if (--p.alive == 0) dead_.set(i), dead_count_++;
  }

  // Takes dead place i off its hash's chain.
  void unlink(int i) {
    const Link& l = links_[static_cast<size_t>(i)];
    if (l.prev >= 0) {
      links_[static_cast<size_t>(l.prev)].next = l.next;
    } else {
      heads_[hash(l.px)] = l.next;
    }
    if (l.next >= 0) links_[static_cast<size_t>(l.next)].prev = l.prev;
  }

  const int w_, h_, dx_, dy_;
  const bool strict_;
  bool steps_of_two_ = false;  // an area has grid step 2
  std::vector<Place> places_;
  // The free places, and the first word of them that may have one.
  PlaceBits free_;
  int free_count_ = 0, free_word_ = 0;
  PlacesByCost away_, towards_;
  PlaceBits dead_;
  int dead_count_ = 0;
  std::vector<int> heads_;  // the first place of each hash, -1 none
  // Each place's pixel and its neighbours on its hash's chain (-1 none),
  // apart from the places so that a walk along a chain stays in the cache.
  struct Link {
    int px = 0, next = -1, prev = -1;
  };
  std::vector<Link> links_;
};

bool search_route_grid(int sx, int sy, int dx, int dy) {
  if (g_turn_mode == 1) return false;
  const int w = g_wall_w, h = g_wall_h;
  // The wall map is all -1 (unvisited) between searches: the search puts
  // back -1 where it wrote when it ends.
  struct Written {
    std::vector<size_t>& at;
    Written() : at(list()) { at.clear(); }
    ~Written() {
      for (size_t i : at) g_wall[i] = -1;
      at.clear();
    }
    static std::vector<size_t>& list() {
      static std::vector<size_t> l;
      return l;
    }
  } written;
  int ssx = sx, ssy = sy, sdx = dx, sdy = dy;
  snap_to_route_grid(ssx, ssy);
  snap_to_route_grid(sdx, sdy);
  if (!inside(ssx, ssy)) return false;
  wall_at(ssx, ssy) = 0;
  written.at.push_back(static_cast<size_t>(ssy) * w + ssx);
  if (ssx == sdx && ssy == sdy) {
    g_num_waypoints = 0;
    return true;
  }

  PixelTable<1> parent(static_cast<size_t>(w) * h);
  GridFrontier frontier(w, h, dx, dy, g_strictness == kNoGridJumps);
  frontier.add(ssx, ssy);
  int bias = 0;
  audio::poll_playing_clips();

  GridFrontier::Candidate cand[kMaxGridCandidates];
  int counted = 0;
  int found = -1;
  while (found < 0) {
    const int ncand = frontier.candidates(bias, cand, kMaxGridCandidates);
    frontier.free_dead(kMaxGridRemovals);
    if (ncand == 0) return false;
    if (!spend_work(kGridCandidateWork * ncand)) return false;
    for (int k = 0; k < ncand; k++) {
      const GridFrontier::Candidate& c = cand[k];
      int from_cost = g_wall[static_cast<size_t>(c.from)];
      const bool first_cost = wall_at(c.x, c.y) == -1;
      wall_at(c.x, c.y) = static_cast<int16_t>(from_cost < 32767 ? from_cost + 1 : 32767);
      if (first_cost) {
        written.at.push_back(static_cast<size_t>(c.y) * w + c.x);
        frontier.pixel_visited(c.x, c.y);
      } else {
        frontier.cost_changed(c.x, c.y);
      }
      parent.set(static_cast<size_t>(c.y) * w + c.x, c.from);
      int tx = (c.x >= w - 3 && dx >= w - 3) ? dx : c.x;
      int ty = (c.y >= h - 3 && dy >= h - 3) ? dy : c.y;
      if (in_box(tx, ty, dx, dy)) {
        found = c.y * w + c.x;
        break;
      }
      counted++;
      if (counted > 999 && can_see_from(c.x, c.y, dx, dy)) {
        bias -= 50;
        counted = 0;
      }
      if (!frontier.add(c.x, c.y)) return false;
    }
    if (counted > 999) {
      audio::poll_playing_clips();
      counted = 0;
    }
  }

  g_num_waypoints = 0;
  add_waypoint(dx, dy);
  for (int p = parent[static_cast<size_t>(found)]; p >= 0; p = parent[static_cast<size_t>(p)]) {
    int px = p % w, py = p / w;
    add_waypoint(px, py);
    if (g_num_waypoints > kMaxWaypoints - 1) return false;
    if (in_box(px, py, dx, dy)) break;
  }
  return true;
}

// ---- The depth-first search.

// The depth-first search's map: one byte per mask pixel, with a border of
// unwalkable cells round the mask so that no step needs a bounds check. Each
// cell holds the directions it may still step in (towards a walkable
// neighbour, not yet tried from it), whether it is on the current path, and
// what is known of its line to the destination: tested, and clear. It is
// kept from search to search; the second search to the same destination
// (the other turn mode) keeps the lines. Beside it, for each cell, the
// directions still open: those not yet tried whose neighbour is not on the
// path. A step into a neighbour on the path fails and is only a direction
// passed over, so the search turns past such directions without stepping.
constexpr uint8_t kCellDirections = 0x0f, kCellOnPath = 0x10, kCellLineTested = 0x20, kCellLineClear = 0x40;

struct SearchMap {
  std::vector<uint8_t> cells, open;
  int w = 0, h = 0, stride = 0;
  bool lines = false;  // the cells hold the lines to (lines_x, lines_y)
  int lines_x = 0, lines_y = 0;
  size_t index(int x, int y) const { return static_cast<size_t>(y + 1) * stride + static_cast<size_t>(x + 1); }
};
SearchMap g_search;

// Sets every cell's directions from the mask, clears the path, and keeps
// the lines when `keep_lines`.
void prepare_search_map(bool keep_lines) {
  SearchMap& m = g_search;
  const int w = g_mask_w, h = g_mask_h;
  const size_t stride = static_cast<size_t>(w) + 2, size = stride * (static_cast<size_t>(h) + 2);
  try {
    if (m.cells.size() < size) m.cells.resize(size);
    if (m.open.size() < size) m.open.resize(size);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  m.w = w;
  m.h = h;
  m.stride = static_cast<int>(stride);
  uint8_t* cells = m.cells.data();
  std::fill(cells, cells + stride, 0);
  std::fill(cells + stride * (static_cast<size_t>(h) + 1), cells + size, 0);
  const uint8_t keep = keep_lines ? (kCellLineTested | kCellLineClear) : 0;
  static std::vector<uint8_t> walk;
  try {
    if (walk.size() < stride * 3 + 8) walk.resize(stride * 3 + 8);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  // Three rows of 0/1 walkability with a 0 on either side: above, here, below.
  auto fill_row = [&](uint8_t* out, int y) {
    out[0] = out[w + 1] = 0;
    if (y < 0 || y >= h) {
      std::fill(out + 1, out + w + 1, 0);
    } else if (g_mask_rows) {
      const unsigned char* row = g_mask_rows[y];
      int x = 0;
      for (; x + 8 <= w; x += 8) {
        const uint64_t v = nonzero_bytes(load8(row + x)) >> 7;
        std::memcpy(out + 1 + x, &v, sizeof v);
      }
      for (; x < w; x++) out[x + 1] = row[x] != 0;
    } else {
      for (int x = 0; x < w; x++) out[x + 1] = walkable(x, y);
    }
  };
  uint8_t* rows[3] = {walk.data(), walk.data() + stride, walk.data() + 2 * stride};
  fill_row(rows[0], -1);
  fill_row(rows[1], 0);
  const uint64_t keep8 = keep * 0x0101010101010101ull;
  for (int y = 0; y < h; y++) {
    fill_row(rows[2], y + 1);
    const uint8_t *up = rows[0] + 1, *here = rows[1] + 1, *down = rows[2] + 1;
    uint8_t* out = cells + m.index(0, y);
    out[-1] = out[w] = 0;
    // The neighbours' 0/1 bytes shifted to their direction's bit: no bit
    // crosses into the next byte.
    int x = 0;
    for (; x + 8 <= w; x += 8) {
      const uint64_t v = (load8(out + x) & keep8) | load8(here + x - 1) << kLeft | load8(up + x) << kUp |
                         load8(here + x + 1) << kRight | load8(down + x) << kDown;
      std::memcpy(out + x, &v, sizeof v);
    }
    for (; x < w; x++) {
      out[x] = static_cast<uint8_t>((out[x] & keep) | here[x - 1] << kLeft | up[x] << kUp | here[x + 1] << kRight |
                                    down[x] << kDown);
    }
    std::rotate(rows, rows + 1, rows + 3);
  }
  // Nothing is on the path: every untried direction is open.
  uint8_t* open = m.open.data();
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint64_t v = load8(cells + i) & 0x0f0f0f0f0f0f0f0full;
    std::memcpy(open + i, &v, sizeof v);
  }
  for (; i < size; i++) open[i] = cells[i] & kCellDirections;
  if (!keep_lines) m.lines = false;
}

struct Frame {
  size_t at;  // the cell
  int x, y;
  uint8_t dir, attempts;
};

int first_direction(int x, int y, int dx, int dy) {
  if (std::abs(x - dx) < std::abs(y - dy)) return dy < y ? kUp : kDown;
  if (dx < x) return kLeft;
  if (dx > x) return kRight;
  return kUp;
}

// For each turn mode, starting direction and set of open directions: how
// many turns it takes to face an open one (4 when none is open).
// Also the directions faced on the way (all but the one reached).
struct TurnTable {
  uint8_t turns[2][4][16];
  uint8_t passed[2][4][16];
  TurnTable() {
    for (int mode = 0; mode < 2; mode++)
      for (int dir = 0; dir < 4; dir++)
        for (int open = 0; open < 16; open++) {
          int k = 0, d = dir, faced = 0;
          while (k < 4 && !(open & (1 << d))) {
            faced |= 1 << d;
            d = mode == 0 ? (d + 1) & 3 : (d + 3) & 3;
            k++;
          }
          turns[mode][dir][open] = static_cast<uint8_t>(k);
          passed[mode][dir][open] = static_cast<uint8_t>(faced);
        }
  }
};
const TurnTable kTurnTable;

// What the depth-first search knows of the lines to its destination
// (dx, dy) beyond what the cells hold: the first unwalkable pixel of the
// last blocked line walked, and the pixel whose line test must run once
// more at the end so that the line test's last clear point is as the search
// leaves it (x -1 when the last test walked its line).
struct LineMemo {
  int dx, dy;
  bool blocker = false;
  int blocker_x = 0, blocker_y = 0;
  int retest_x = -1, retest_y = -1;
};

// The line from (x, y) to the destination, for a cell whose line has not
// been tested: the lines of neighbouring pixels to the destination mostly
// run through the same obstacle, so when the line has an unwalkable pixel
// where it crosses the last blocker's major coordinate, it is blocked
// without walking it. The cell records the result.
__attribute__((noinline)) bool test_cell_line(int x, int y, uint8_t& cell, LineMemo& m) {
  int lx, ly;
  if (m.blocker && line_pixel_across(x, y, m.dx, m.dy, m.blocker_x, m.blocker_y, lx, ly) && !walkable(lx, ly)) {
    m.retest_x = x;
    m.retest_y = y;
    cell = static_cast<uint8_t>(cell | kCellLineTested);
    return false;
  }
  m.retest_x = -1;
  const bool clear = line_test(x, y, m.dx, m.dy, &m.blocker_x, &m.blocker_y) != 0;
  m.blocker = m.blocker || !clear;
  cell = static_cast<uint8_t>(cell | kCellLineTested | (clear ? kCellLineClear : 0));
  return clear;
}

// 2 when the way is found, else 0; the same walk as a recursion of depth up to
// kMaxSearchDepth, one frame per cell on the current path. Each frame makes
// up to 5 attempts: it steps the way it faces when that is open, else turns
// (clockwise in turn mode 0, anticlockwise in 1), which counts as an attempt.
// A step into a cell on the path, or beyond the depth limit, fails at once;
// a step into a cell that sees the destination finds the way, and the path
// back is unwound into waypoints.
int search_route_recursive(int sx, int sy, int dx, int dy) {
  static std::vector<Frame> stack;
  try {
    if (stack.size() < static_cast<size_t>(kMaxSearchDepth)) stack.resize(kMaxSearchDepth);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  SearchMap& map = g_search;
  uint8_t* const cells = map.cells.data();
  const ptrdiff_t stride = static_cast<ptrdiff_t>(map.stride);
  const ptrdiff_t step_at[4] = {-1, -stride, 1, stride};
  uint8_t* const open = map.open.data();
  const uint8_t(*const turns)[16] = kTurnTable.turns[g_turn_mode];
  const uint8_t(*const passed)[16] = kTurnTable.passed[g_turn_mode];
  const int turn_sign = g_turn_mode == 0 ? 1 : 3;
  // A cell goes on the path when its frame first steps, which a new frame
  // does at once unless it has no direction left to try: its neighbours'
  // directions towards it close. When it leaves the path they open again
  // where they were not tried.
  auto join_path = [&](size_t at) {
    if (!(cells[at] & kCellDirections)) return;
    cells[at] = static_cast<uint8_t>(cells[at] | kCellOnPath);
    open[at - 1] = static_cast<uint8_t>(open[at - 1] & ~(1 << kRight));
    open[at + 1] = static_cast<uint8_t>(open[at + 1] & ~(1 << kLeft));
    open[at - static_cast<size_t>(stride)] = static_cast<uint8_t>(open[at - static_cast<size_t>(stride)] & ~(1 << kDown));
    open[at + static_cast<size_t>(stride)] = static_cast<uint8_t>(open[at + static_cast<size_t>(stride)] & ~(1 << kUp));
  };
  auto leave_path = [&](size_t at) {
    cells[at] = static_cast<uint8_t>(cells[at] & ~kCellOnPath);
    open[at - 1] = static_cast<uint8_t>(open[at - 1] | (cells[at - 1] & (1 << kRight)));
    open[at + 1] = static_cast<uint8_t>(open[at + 1] | (cells[at + 1] & (1 << kLeft)));
    const size_t up = at - static_cast<size_t>(stride), down = at + static_cast<size_t>(stride);
    open[up] = static_cast<uint8_t>(open[up] | (cells[up] & (1 << kDown)));
    open[down] = static_cast<uint8_t>(open[down] | (cells[down] & (1 << kUp)));
  };
  LineMemo memo;
  memo.dx = dx;
  memo.dy = dy;
  auto done = [&](int result) {
    if (memo.retest_x >= 0) can_see_from(memo.retest_x, memo.retest_y, dx, dy);
    return result;
  };
  // Whether the cell at (x, y) sees the destination.
  auto sees = [&](int x, int y, uint8_t& cell) {
    if (cell & kCellLineTested) {
      memo.retest_x = x;
      memo.retest_y = y;
      return (cell & kCellLineClear) != 0;
    }
    return test_cell_line(x, y, cell, memo);
  };
  if (!inside(sx, sy)) return 0;
  map.lines = true;
  map.lines_x = dx;
  map.lines_y = dy;
  Frame* const base = stack.data();
  Frame* top = base;  // one past the top frame
  {
    const size_t at = map.index(sx, sy);
    uint8_t& cell = cells[at];
    if (cell & kCellOnPath) return done(0);
    if (sees(sx, sy, cell)) {
      g_visible_x = sx;
      g_visible_y = sy;
      g_num_waypoints = 0;
      return done(2);
    }
    *top++ = {at, sx, sy, static_cast<uint8_t>(first_direction(sx, sy, dx, dy)), 0};
    join_path(at);
  }
  while (top != base) {
    Frame& f = top[-1];
    // The attempts left find an open direction within their turns, or the
    // frame has none left. The directions faced on the way were tried.
    const int here = open[f.at];
    const int k = turns[f.dir][here];
    if (k == 4 || f.attempts + k >= 5) {
      --top;
      continue;
    }
    const int dir = (f.dir + k * turn_sign) & 3;
    cells[f.at] = static_cast<uint8_t>(cells[f.at] & ~(passed[f.dir][here] | (1 << dir)));
    open[f.at] = static_cast<uint8_t>(here & ~(1 << dir));
    f.attempts = static_cast<uint8_t>(f.attempts + k);
    if (!spend_work(1)) return done(0);
    f.dir = static_cast<uint8_t>(dir);
    const size_t nat = f.at + static_cast<size_t>(step_at[dir]);
    uint8_t& next = cells[nat];
    if (top - base + 1 > kMaxSearchDepth) continue;
    const int nx = f.x + kDirX[dir], ny = f.y + kDirY[dir];
    if (!sees(nx, ny, next)) {
      *top++ = {nat, nx, ny, static_cast<uint8_t>(first_direction(nx, ny, dx, dy)), 0};
      join_path(nat);
      continue;
    }
    g_visible_x = nx;
    g_visible_y = ny;
    g_num_waypoints = 0;
    // The way is found: the path back becomes the waypoints, up to their
    // limit, where the frame reached goes on with its attempts.
    for (;;) {
      Frame& g = top[-1];
      leave_path(g.at);
      add_waypoint(g.x, g.y);
      --top;
      if (g_num_waypoints >= kMaxWaypoints - 1) break;
      if (top == base) return done(2);
    }
  }
  return done(0);
}

// ---- One turn mode.

// The grid search's wall map of `mask` while the object lives: all -1
// (unvisited) between searches, in storage that only grows.
struct WallMap {
  explicit WallMap(BITMAP* mask) {
    static std::vector<int16_t> storage;
    try {
      const size_t pixels = static_cast<size_t>(mask->w) * static_cast<size_t>(mask->h);
      if (storage.size() < pixels) storage.resize(pixels, -1);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    g_wall = storage.data();
    g_wall_w = mask->w;
    g_wall_h = mask->h;
    g_search.lines = false;
  }
  ~WallMap() { g_wall = nullptr; }
  WallMap(const WallMap&) = delete;
  WallMap& operator=(const WallMap&) = delete;
};

bool find_route_in_mode(int sx, int sy, int& dx, int& dy) {
  bool straight = sx == dx || sy == dy || std::abs(sx - dx) == std::abs(sy - dy);
  g_num_waypoints = 0;
  if (g_turn_mode == 0) {
    for (;;) {
      if (sx == dx && sy == dy) return true;
      Reachability r = run_calculate_route(sx, sy, dx, dy, g_mask);
      if (r.reachable) break;
      if (r.nearest_x < 0) return false;
      dx = r.nearest_x;
      dy = r.nearest_y;
    }
  } else if (!g_last_reachable) {
    return false;
  }
  if (!straight && search_route_grid(sx, sy, dx, dy)) {
    g_info.search = 1;
    return true;
  }
  if (g_out_of_work) return false;
  // The second depth-first search to the same destination (the other turn
  // mode) keeps what the first found of the lines.
  const SearchMap& map = g_search;
  prepare_search_map(map.lines && map.lines_x == dx && map.lines_y == dy && map.w == g_mask_w && map.h == g_mask_h);
  g_num_waypoints = 0;
  if (search_route_recursive(sx, sy, dx, dy) == 2) {
    g_info.search = 2;
    return true;
  }
  return false;
}

}  // namespace

void init_pathfinder() {
  g_path_x.reset(new int[kMaxWaypoints]());
  g_path_y.reset(new int[kMaxWaypoints]());
  g_num_waypoints = 0;
}

void set_route_mask(BITMAP* mask) { use_mask(mask); }
BITMAP* route_mask() { return g_mask; }

void last_clear_point(int& x, int& y) {
  x = g_clear_x;
  y = g_clear_y;
}

const RouteSearchInfo& last_route_search() { return g_info; }
long routes_searched() { return g_routes_searched; }

bool search_grid(int sx, int sy, int dx, int dy, BITMAP* mask, bool strict, std::vector<std::pair<int, int>>& waypoints) {
  waypoints.clear();
  if (!mask || mask->h > kMaxRouteMaskHeight) return false;
  ensure_waypoint_arrays();
  SavedMask saved;
  use_mask(mask);
  const int saved_turn_mode = g_turn_mode;
  const Strictness saved_strictness = g_strictness;
  g_turn_mode = 0;
  g_strictness = strict ? kNoGridJumps : kAsFound;
  g_out_of_work = false;
  g_work_left = LONG_MAX / 2;
  run_calculate_route(sx, sy, dx, dy, mask);
  bool found;
  {
    WallMap wall_map(mask);
    found = search_route_grid(sx, sy, dx, dy);
  }
  if (found) {
    for (int i = 0; i < g_num_waypoints && i < kMaxWaypoints; i++) waypoints.emplace_back(g_path_x[i], g_path_y[i]);
  }
  g_turn_mode = saved_turn_mode;
  g_strictness = saved_strictness;
  return found;
}

Reachability calculate_route(int sx, int sy, int dx, int dy, BITMAP* mask) {
  SavedMask saved;
  use_mask(mask);
  return run_calculate_route(sx, sy, dx, dy, mask);
}

namespace {

int line_test(int x1, int y1, int x2, int y2, int* blocked_x, int* blocked_y) {
  g_line_failed = false;
  g_clear_x = x1;
  g_clear_y = y1;
  if (!g_mask) return 0;
  // The pixels of the line in the line routine's order, up to the first
  // unwalkable one: what follows it changes nothing.
  BITMAP* mask = g_mask;
  int cx = x1, cy = y1, bx = x1, by = y1;
  bool failed = false;
  // Ends from scripts may lie anywhere. Every pixel beyond the mask is
  // unwalkable: a line that starts far outside fails at once, and one that
  // ends far outside is shortened along its own direction to a length the
  // line's arithmetic holds; what it meets inside the mask is the same.
  constexpr int64_t kFar = 1 << 20;
  if (std::llabs(static_cast<int64_t>(x1)) > kFar || std::llabs(static_cast<int64_t>(y1)) > kFar) {
    g_line_failed = true;
    if (blocked_x) *blocked_x = x1, *blocked_y = y1;
    return 0;
  }
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  const int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
  if (longest > kFar) {
    x2 = static_cast<int>(x1 + dx * kFar / longest);
    y2 = static_cast<int>(y1 + dy * kFar / longest);
  }
  if (g_mask_rows && inside(x1, y1) && inside(x2, y2)) {
    // The line stays within its ends' box: no pixel needs a bounds check.
    unsigned char* const* rows = g_mask_rows;
    walk_line(x1, y1, x2, y2, [rows, &cx, &cy, &bx, &by, &failed](int x, int y) {
      if (rows[y][x] == 0) {
        failed = true;
        bx = x;
        by = y;
        return false;
      }
      cx = x;
      cy = y;
      return true;
    });
  } else {
    walk_line(x1, y1, x2, y2, [mask, &cx, &cy, &bx, &by, &failed](int x, int y) {
      if (pixel(mask, x, y) < 1) {
        failed = true;
        bx = x;
        by = y;
        return false;
      }
      cx = x;
      cy = y;
      return true;
    });
  }
  g_line_failed = failed;
  g_clear_x = cx;
  g_clear_y = cy;
  if (failed && blocked_x) {
    *blocked_x = bx;
    *blocked_y = by;
  }
  return failed ? 0 : 1;
}

}  // namespace

int can_see_from(int x1, int y1, int x2, int y2) { return line_test(x1, y1, x2, y2, nullptr, nullptr); }

namespace {

// Chains the waypoints of the last search from (sx, sy) to (dx, dy) into
// `points` (room for `room` of them): the number of points, -1 when it would
// take more than the chain's limit or the room.
int chain_waypoints(int sx, int sy, int dx, int dy, int32_t* points, int room) {
  int waypoints = g_num_waypoints < kMaxWaypoints ? g_num_waypoints : kMaxWaypoints;
  g_info.waypoints = waypoints;
  int n = 0;
  points[n++] = move_point(sx, sy);
  int cx = sx, cy = sy;
  int last = waypoints;
  for (;;) {
    int next = -1;
    for (int i = 0; i < last; i++) {
      if (can_see_from(cx, cy, g_path_x[i], g_path_y[i])) {
        next = i;
        break;
      }
    }
    if (next < 0 && !can_see_from(cx, cy, dx, dy) && inside(cx, cy) && last > 0) next = last - 1;
    if (next < 0) break;
    int32_t p = move_point(g_path_x[next], g_path_y[next]);
    if (p <= 0) break;
    if (n >= kMaxChainPoints) return -1;
    points[n++] = p;
    cx = g_path_x[next];
    cy = g_path_y[next];
    last = next;
  }
  if (n + 2 > room) return -1;
  if (g_visible_x >= 0) points[n++] = move_point(g_visible_x, g_visible_y);
  int32_t dest = move_point(dx, dy);
  if (points[n - 1] != dest) points[n++] = dest;
  return n;
}

bool stages_clear(const int32_t points[], int n) {
  for (int i = 0; i + 1 < n; i++) {
    if (!can_see_from(move_point_x(points[i]), move_point_y(points[i]), move_point_x(points[i + 1]),
                      move_point_y(points[i + 1])))
      return false;
  }
  return true;
}

// The work the searches may do for one route on a mask of w x h: enough for
// nearly every search that finds its way, little enough that a route costs
// no more than a few milliseconds at 320 x 200 and 640 x 400 and stays
// within a frame at 1600 x 1400, the reachability pass and the flood
// included. Where the searches run out of it the flood finds the way.
long search_work_limit(int w, int h) { return std::min(55000 + static_cast<long>(w) * h * 37 / 100, 500000L); }

// The walkable pixel nearest to (x, y) (by straight distance; the first in
// row order among equals), searched in growing squares round it. False when
// the mask has none.
bool nearest_walkable_pixel(int x, int y, int& nx, int& ny) {
  const int w = g_mask_w, h = g_mask_h;
  if (w <= 0 || h <= 0) return false;
  // Squares round (x, y) until one reaches past the nearest found; a point
  // outside the mask starts from the square that first touches it.
  const int reach = std::max(std::max(x, w - 1 - x), std::max(y, h - 1 - y));
  int r = std::max(std::max(-x, x - (w - 1)), std::max(-y, y - (h - 1)));
  r = std::max(r, 0);
  int64_t best = -1;
  for (; r <= reach; r++) {
    if (best >= 0 && static_cast<int64_t>(r) * r > best) break;
    const int top = std::max(y - r, 0), bottom = std::min(y + r, h - 1);
    for (int py = top; py <= bottom; py++) {
      const bool edge_row = py == y - r || py == y + r;
      // An edge row of the square within the mask, else its two ends.
      const int left = edge_row ? std::max(x - r, 0) : x - r, right = edge_row ? std::min(x + r, w - 1) : x + r;
      const int step = edge_row ? 1 : std::max(2 * r, 1);
      for (int px = left; px <= right; px += step) {
        if (px < 0 || px >= w || !walkable(px, py)) continue;
        const int64_t d = static_cast<int64_t>(px - x) * (px - x) + static_cast<int64_t>(py - y) * (py - y);
        if (best < 0 || d < best || (d == best && (py < ny || (py == ny && px < nx)))) {
          best = d;
          nx = px;
          ny = py;
        }
      }
    }
  }
  return best >= 0;
}

// The flood's map: one byte per mask pixel with a border of blocked cells
// round it, 0 for a walkable pixel not reached yet, else blocked or the
// direction it was reached by; and its queue. Kept from search to search.
constexpr uint8_t kFloodOpen = 0, kFloodBlocked = 0xff, kFloodStart = 0xfe;

// The way found by a breadth-first flood over the walkable pixels
// (4-connected) from (sx, sy) to (gx, gy), both in one region, chained into
// `points` (room for `room`): from each point the chain goes to a point
// further along the way that it sees, found by doubling the distance along
// the way and then halving it; every stage is a clear line. When the chain
// would take more points than there is room for it ends after the last one
// that fits, on the way. The number of points, 0 when there is no way.
int flood_route(int sx, int sy, int gx, int gy, int32_t* points, int room) {
  if (room < 2 || !walkable(sx, sy) || !walkable(gx, gy)) return 0;
  const int w = g_mask_w, h = g_mask_h;
  const size_t stride = static_cast<size_t>(w) + 2, size = stride * (static_cast<size_t>(h) + 2);
  static std::vector<uint8_t> map;
  static std::vector<uint32_t> queue;
  try {
    if (map.size() < size) map.resize(size);
    if (queue.size() < static_cast<size_t>(w) * h + 1) queue.resize(static_cast<size_t>(w) * h + 1);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  uint8_t* const m = map.data();
  std::memset(m, kFloodBlocked, stride);
  std::memset(m + stride * (static_cast<size_t>(h) + 1), kFloodBlocked, stride);
  for (int y = 0; y < h; y++) {
    uint8_t* out = m + stride * static_cast<size_t>(y + 1);
    out[0] = out[w + 1] = kFloodBlocked;
    if (g_mask_rows) {
      const unsigned char* row = g_mask_rows[y];
      for (int x = 0; x < w; x++) out[x + 1] = row[x] ? kFloodOpen : kFloodBlocked;
    } else {
      for (int x = 0; x < w; x++) out[x + 1] = walkable(x, y) ? kFloodOpen : kFloodBlocked;
    }
  }
  auto at = [stride](int x, int y) { return static_cast<uint32_t>(static_cast<size_t>(y + 1) * stride + static_cast<size_t>(x + 1)); };
  const ptrdiff_t step_at[4] = {-1, -static_cast<ptrdiff_t>(stride), 1, static_cast<ptrdiff_t>(stride)};
  const uint32_t start = at(sx, sy), goal = at(gx, gy);
  uint32_t* const q = queue.data();
  size_t head = 0, tail = 0;
  q[tail++] = start;
  m[start] = kFloodStart;
  bool reached = start == goal;
  while (!reached && head < tail) {
    const uint32_t i = q[head++];
    for (int d = 0; d < 4; d++) {
      const uint32_t j = static_cast<uint32_t>(static_cast<ptrdiff_t>(i) + step_at[d]);
      if (m[j] != kFloodOpen) continue;
      m[j] = static_cast<uint8_t>(d + 1);
      if (j == goal) {
        reached = true;
        break;
      }
      q[tail++] = j;
    }
  }
  if (!reached) return 0;
  // The way back from the goal, then turned round: pixels as (x, y).
  static std::vector<std::pair<int, int>> way;
  way.clear();
  for (uint32_t j = goal;;) {
    way.emplace_back(static_cast<int>(j % stride) - 1, static_cast<int>(j / stride) - 1);
    if (m[j] == kFloodStart) break;
    j = static_cast<uint32_t>(static_cast<ptrdiff_t>(j) - step_at[m[j] - 1]);
  }
  std::reverse(way.begin(), way.end());
  const size_t last = way.size() - 1;
  auto sees = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return can_see_from(a.first, a.second, b.first, b.second) != 0;
  };
  int n = 0;
  points[n++] = move_point(sx, sy);
  size_t from = 0;
  while (from < last && n < room) {
    // Neighbouring pixels of the way always see each other.
    size_t good = 1, bad = 0;
    while (from + good * 2 <= last && sees(way[from], way[from + good * 2])) good *= 2;
    if (from + good * 2 <= last) bad = good * 2;
    else if (good < last - from) {
      if (sees(way[from], way[last])) good = last - from;
      else bad = last - from;
    }
    while (bad > good + 1) {
      const size_t mid = good + (bad - good) / 2;
      (sees(way[from], way[from + mid]) ? good : bad) = mid;
    }
    from += good;
    points[n++] = move_point(way[from].first, way[from].second);
  }
  return n;
}

}  // namespace

int find_route(int srcx, int srcy, int xx, int yy, BITMAP* mask, int slot, int direct, bool from_nearest_walkable) {
  const int start_x = static_cast<int16_t>(srcx), start_y = static_cast<int16_t>(srcy);
  const int dest_x = static_cast<int16_t>(xx), dest_y = static_cast<int16_t>(yy);
  if (!mask || slot < 1 || slot >= kMoveListSlots) return 0;
  if (mask->h > kMaxRouteMaskHeight) base::shutdown_with_message("!room too tall for pathfinder");
  ensure_waypoint_arrays();
  use_mask(mask);
  g_info = RouteSearchInfo{};
  g_turn_mode = 0;
  g_visible_x = g_visible_y = -1;
  g_num_waypoints = 0;

  int32_t points[kMaxMovePoints];
  int n = 0;
  int sx = start_x, sy = start_y;
  bool searched = !direct && !can_see_from(sx, sy, dest_x, dest_y);
  // A character standing off walkable ground (put there by a script or a
  // restored game) walks as from the nearest walkable pixel: its first stage
  // takes it there.
  if (searched && from_nearest_walkable && !walkable(sx, sy)) {
    int wx = 0, wy = 0;
    if (!nearest_walkable_pixel(sx, sy, wx, wy)) return 0;
    points[n++] = move_point(sx, sy);
    sx = wx;
    sy = wy;
    searched = !can_see_from(sx, sy, dest_x, dest_y);
  }
  const int lead = n;

  // The searches' own route where it keeps to walkable pixels: the grid
  // search's steps of 2 or 3 pixels can jump a thin wall, its first and last
  // legs can cross one, and the chain can then take points the walker cannot
  // see. Where the searches find no such route (their frontier or depth runs
  // out, the chain has too many stages, a stage crosses a wall) but the goal
  // (the destination, or the nearest reachable point that stands for it) is
  // reachable, a breadth-first flood over the pixels finds the way.
  int dx = dest_x, dy = dest_y;
  bool found = true;
  if (searched) {
    WallMap wall_map(mask);
    g_routes_searched++;
    g_out_of_work = false;
    g_work_left = search_work_limit(mask->w, mask->h);
    if (!find_route_in_mode(sx, sy, dx, dy) && !g_out_of_work) {
      g_turn_mode = 1;
      found = find_route_in_mode(sx, sy, dx, dy);
    } else {
      found = !g_out_of_work;
    }
    g_info.turn_mode = g_turn_mode;
  }
  bool theirs = found;
  if (found) {
    const int chained = chain_waypoints(sx, sy, dx, dy, points + lead, kMaxMovePoints - lead);
    theirs = chained > 0 && (!searched || stages_clear(points + lead, chained));
    if (theirs) n = lead + chained;
  }
  if (!theirs) {
    // The goal lies in the start's region exactly when the last
    // reachability pass found it so (it runs again to the nearest point).
    if (!g_last_reachable) {
      g_info = RouteSearchInfo{};
      return 0;
    }
    g_info = RouteSearchInfo{};
    g_info.search = 3;
    g_info.out_of_work = g_out_of_work;
    const int walked = flood_route(sx, sy, dx, dy, points + lead, kMaxMovePoints - lead);
    if (walked <= 0) {
      g_info = RouteSearchInfo{};
      return 0;
    }
    n = lead + walked;
  }
  if (n == 1) return 0;

  MoveList& ml = move_lists[slot];
  for (int i = 0; i < n; i++) ml.pos[i] = points[i];
  ml.numstage = n;
  for (int i = 0; i < n - 1; i++) calculate_move_stage(ml, i);
  ml.fromx = start_x;
  ml.fromy = start_y;
  ml.onstage = 0;
  ml.onpart = 0;
  ml.doneflag = 0;
  ml.lastx = -1;
  ml.lasty = -1;
  return slot;
}

}  // namespace world
