// The route finder beside a textbook A* of our own (8-connected without corner
// cutting, octile heuristic, binary heap, closed bitmap, string-pulled with the
// same line test), with breadth-first search as the ground truth, on five
// classes of 8-bit masks from 320 x 200 to 1600 x 1400. Before the timings it
// prints, per class, the routes found, the false negatives (no route where
// breadth-first search finds one) and the false positives (a stage over an
// unwalkable pixel) of both, and per class the heap each needs: the route
// finder's tables (kept from search to search, so counted whole) over A*'s
// largest search. Then Google Benchmark's totals per class, each with a line
// "ratio total_NAME VALUE"; last, per class, the median over its cases of the
// route finder's time over A*'s, "ratio NAME VALUE", and the route finder's
// "false_positives N".
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <malloc.h>
#include <vector>

#include "support/ratios.h"
#include "world/move_list.h"
#include "world/route_finder.h"

// Live and peak heap bytes of this program, for the memory comparison.
static size_t g_live_bytes = 0, g_peak_bytes = 0;

void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_live_bytes += malloc_usable_size(p);
  if (g_live_bytes > g_peak_bytes) g_peak_bytes = g_live_bytes;
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (!p) return;
  g_live_bytes -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

using Point = std::pair<int, int>;

struct Case {
  BITMAP* mask;
  Point from, to;
};

struct MaskClass {
  std::string name;
  std::vector<Case> cases;
};

BITMAP* new_mask(int w, int h, int fill) {
  BITMAP* b = create_bitmap_ex(8, w, h);
  clear_to_color(b, fill);
  return b;
}

bool walkable(BITMAP* m, int x, int y) { return x >= 0 && y >= 0 && x < m->w && y < m->h && m->line[y][x] != 0; }

// The 4-connected region of (x, y), as the route finder's flood sees it.
std::vector<char> region(BITMAP* m, int x, int y) {
  std::vector<char> seen(static_cast<size_t>(m->w) * m->h, 0);
  if (!walkable(m, x, y)) return seen;
  std::vector<int> q{y * m->w + x};
  seen[static_cast<size_t>(q[0])] = 1;
  for (size_t i = 0; i < q.size(); i++) {
    int cx = q[i] % m->w, cy = q[i] / m->w;
    const int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
    for (int k = 0; k < 4; k++) {
      int nx = cx + dx[k], ny = cy + dy[k];
      if (walkable(m, nx, ny) && !seen[static_cast<size_t>(ny) * m->w + nx]) {
        seen[static_cast<size_t>(ny) * m->w + nx] = 1;
        q.push_back(ny * m->w + nx);
      }
    }
  }
  return seen;
}

// Two far-apart walkable points of one region.
bool pick_pair(BITMAP* m, std::mt19937& rng, Case& c) {
  for (int tries = 0; tries < 200; tries++) {
    int x = static_cast<int>(rng() % static_cast<unsigned>(m->w)), y = static_cast<int>(rng() % static_cast<unsigned>(m->h));
    if (!walkable(m, x, y)) continue;
    std::vector<char> r = region(m, x, y);
    for (int t = 0; t < 400; t++) {
      int x2 = static_cast<int>(rng() % static_cast<unsigned>(m->w)), y2 = static_cast<int>(rng() % static_cast<unsigned>(m->h));
      if (r[static_cast<size_t>(y2) * m->w + x2] && std::abs(x2 - x) + std::abs(y2 - y) > (m->w + m->h) / 3) {
        c = {m, {x, y}, {x2, y2}};
        return true;
      }
    }
  }
  return false;
}

// The large size (1600 x 1400, the height the route finder allows) only for
// the open rooms and the sparsest obstacles: its failing searches take
// seconds each and the run is meant to stay short.
const int kSizes[][2] = {{320, 200}, {640, 400}};
const int kLarge[2] = {1600, 1400};

void add_cases(MaskClass& cls, BITMAP* m, std::mt19937& rng, int pairs) {
  for (int i = 0; i < pairs; i++) {
    Case c;
    if (pick_pair(m, rng, c)) cls.cases.push_back(c);
  }
}

std::vector<MaskClass> build_classes() {
  std::vector<MaskClass> out;
  std::mt19937 rng(4711);
  {
    MaskClass c{"open", {}};
    for (auto& s : {kSizes[0], kSizes[1], kLarge}) {
      BITMAP* m = new_mask(s[0], s[1], 1);
      rectfill(m, 0, 0, s[0] - 1, s[1] / 4, 2);  // a second area
      add_cases(c, m, rng, 2);
    }
    out.push_back(c);
  }
  {
    MaskClass c{"obstacles", {}};
    for (int density : {10, 25, 40}) {
      for (auto& s : {kSizes[0], kSizes[1], kLarge}) {
        if (s == kLarge && density > 10) continue;  // the large one: a failing search of about a second
        BITMAP* m = new_mask(s[0], s[1], 1);
        // Blocks of 2 to 12 pixels until the density is reached.
        long target = static_cast<long>(s[0]) * s[1] * density / 100, covered = 0;
        while (covered < target) {
          int bw = 2 + static_cast<int>(rng() % 11), bh = 2 + static_cast<int>(rng() % 11);
          int x = static_cast<int>(rng() % static_cast<unsigned>(s[0])), y = static_cast<int>(rng() % static_cast<unsigned>(s[1]));
          rectfill(m, x, y, x + bw - 1, y + bh - 1, 0);
          covered += static_cast<long>(bw) * bh;
        }
        add_cases(c, m, rng, 1);
      }
    }
    out.push_back(c);
  }
  {
    MaskClass c{"thin_walls", {}};
    for (int thick : {1, 2, 3}) {
      for (auto& s : kSizes) {
        BITMAP* m = new_mask(s[0], s[1], 1);
        for (int x = s[0] / 6; x < s[0] - 10; x += s[0] / 6) {
          rectfill(m, x, 0, x + thick - 1, s[1] - 1, 0);
          int gap = static_cast<int>(rng() % static_cast<unsigned>(s[1] - 20));
          rectfill(m, x, gap, x + thick - 1, gap + 8, 1);
        }
        Case k{m, {5, s[1] / 2}, {s[0] - 5, s[1] / 2 + 7}};
        c.cases.push_back(k);
      }
    }
    out.push_back(c);
  }
  {
    MaskClass c{"corridors", {}};
    for (int width : {3, 4}) {
      for (auto& s : kSizes) {
        // A comb: a spine along the top and teeth down, reached through it.
        BITMAP* m = new_mask(s[0], s[1], 0);
        rectfill(m, 0, 0, s[0] - 1, width - 1, 1);
        for (int x = 4; x + width < s[0]; x += 24) rectfill(m, x, 0, x + width - 1, s[1] - 8, 1);
        rectfill(m, 4, s[1] - 12, 4 + 24 * 3 + width - 1, s[1] - 12 + width - 1, 1);
        Case k{m, {4 + width / 2, s[1] - 10}, {4 + 24 * ((s[0] - 8) / 24 - 1) + width / 2, s[1] - 10}};
        if (walkable(m, k.from.first, k.from.second) && walkable(m, k.to.first, k.to.second)) c.cases.push_back(k);
      }
    }
    out.push_back(c);
  }
  {
    MaskClass c{"spirals", {}};
    for (int gapw : {6, 12}) {
      for (auto& s : kSizes) {
        // Nested rings of walls 2 pixels thick, each open on one side,
        // the sides alternating: the way out winds round every ring.
        BITMAP* m = new_mask(s[0], s[1], 1);
        int cx = s[0] / 2, cy = s[1] / 2, step = gapw + 2;
        for (int r = step, i = 0; cx - r > 4 && cy - r > 4; r += step, i++) {
          rect(m, cx - r, cy - r, cx + r, cy + r, 0);
          rect(m, cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1, 0);
          int gx = (i % 2) ? cx - r : cx + r - 1;
          rectfill(m, gx, cy - gapw / 2, gx + 1, cy + gapw / 2, 1);
        }
        Case k{m, {cx, cy}, {2, 2}};
        if (walkable(m, k.from.first, k.from.second)) c.cases.push_back(k);
      }
    }
    out.push_back(c);
  }
  // Keep only cases whose endpoints share a region: a route exists.
  for (auto& cls : out) {
    std::vector<Case> kept;
    for (auto& c : cls.cases) {
      if (region(c.mask, c.from.first, c.from.second)[static_cast<size_t>(c.to.second) * c.mask->w + c.to.first])
        kept.push_back(c);
    }
    cls.cases = kept;
  }
  return out;
}

std::vector<MaskClass>& classes() {
  static std::vector<MaskClass> c = build_classes();
  return c;
}

// ---- Textbook A*.

bool line_clear(BITMAP* m, Point a, Point b) {
  world::set_route_mask(m);
  return world::can_see_from(a.first, a.second, b.first, b.second) != 0;
}

std::vector<Point> astar(BITMAP* m, Point s, Point t) {
  const int w = m->w, h = m->h;
  if (!walkable(m, s.first, s.second) || !walkable(m, t.first, t.second)) return {};
  size_t n = static_cast<size_t>(w) * h;
  std::vector<int> g(n, -1), parent(n, -1);
  std::vector<char> closed(n, 0);
  using Item = std::pair<int, int>;  // f, index
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  auto hcost = [&](int x, int y) {
    int dx = std::abs(x - t.first), dy = std::abs(y - t.second);
    return 10 * (dx + dy) - 6 * std::min(dx, dy);  // octile, 10 and 14
  };
  int si = s.second * w + s.first, ti = t.second * w + t.first;
  g[static_cast<size_t>(si)] = 0;
  open.push({hcost(s.first, s.second), si});
  const int dx[8] = {-1, 0, 1, 0, -1, 1, -1, 1}, dy[8] = {0, -1, 0, 1, -1, -1, 1, 1};
  bool found = false;
  while (!open.empty()) {
    int i = open.top().second;
    open.pop();
    if (closed[static_cast<size_t>(i)]) continue;
    closed[static_cast<size_t>(i)] = 1;
    if (i == ti) {
      found = true;
      break;
    }
    int x = i % w, y = i / w;
    for (int k = 0; k < 8; k++) {
      int nx = x + dx[k], ny = y + dy[k];
      if (!walkable(m, nx, ny)) continue;
      if (k >= 4 && (!walkable(m, nx, y) || !walkable(m, x, ny))) continue;  // no corner cutting
      size_t j = static_cast<size_t>(ny) * w + nx;
      if (closed[j]) continue;
      int ng = g[static_cast<size_t>(i)] + (k < 4 ? 10 : 14);
      if (g[j] < 0 || ng < g[j]) {
        g[j] = ng;
        parent[j] = i;
        open.push({ng + hcost(nx, ny), static_cast<int>(j)});
      }
    }
  }
  if (!found) return {};
  std::vector<Point> path;
  for (int i = ti; i >= 0; i = parent[static_cast<size_t>(i)]) path.emplace_back(i % w, i / w);
  std::vector<Point> pulled{path.back()};
  size_t at = path.size() - 1;
  while (at > 0) {
    size_t next = at - 1;
    for (size_t k = 0; k + 1 < at; k++) {
      if (line_clear(m, path[at], path[k])) {
        next = k;
        break;
      }
    }
    pulled.push_back(path[next]);
    at = next;
  }
  return pulled;
}

std::vector<Point> route_finder(const Case& c) {
  world::route_speed_x = world::route_speed_y = 3;
  int slot = world::find_route(c.from.first, c.from.second, c.to.first, c.to.second, c.mask, 21, 0);
  std::vector<Point> p;
  if (!slot) return p;
  const world::MoveList& ml = world::move_lists[slot];
  for (int i = 0; i < ml.numstage; i++) p.emplace_back(world::move_point_x(ml.pos[i]), world::move_point_y(ml.pos[i]));
  return p;
}

int stages_over_walls(BITMAP* m, const std::vector<Point>& p) {
  int bad = 0;
  for (size_t i = 0; i + 1 < p.size(); i++)
    if (!line_clear(m, p[i], p[i + 1])) bad++;
  return bad;
}

int g_false_positives = 0;

void report_quality() {
  std::printf("%-11s %5s | %13s %5s %5s %6s | %5s %5s %5s %6s\n", "class", "cases", "finder:found", "FN", "FP", "points",
              "A*", "FN", "FP", "points");
  for (auto& cls : classes()) {
    int found = 0, fn = 0, fp = 0, pts = 0, afound = 0, afn = 0, afp = 0, apts = 0;
    for (auto& c : cls.cases) {
      // Every case's endpoints share a 4-connected region: a route exists.
      std::vector<Point> r = route_finder(c);
      if (r.empty()) fn++;
      else found++, pts += static_cast<int>(r.size());
      fp += stages_over_walls(c.mask, r);
      std::vector<Point> a = astar(c.mask, c.from, c.to);
      if (a.empty()) afn++;
      else afound++, apts += static_cast<int>(a.size());
      afp += stages_over_walls(c.mask, a);
    }
    g_false_positives += fp;
    std::printf("%-11s %5zu | %13d %5d %5d %6.1f | %5d %5d %5d %6.1f\n", cls.name.c_str(), cls.cases.size(), found, fn, fp,
                found ? static_cast<double>(pts) / found : 0.0, afound, afn, afp, afound ? static_cast<double>(apts) / afound : 0.0);
  }
  std::fflush(stdout);
}

// Seconds per call of f, the best of three timings of enough calls to fill a
// few milliseconds.
template <class F>
double seconds_per_call(F&& f) {
  using clock = std::chrono::steady_clock;
  int calls = 1;
  for (;;) {
    const auto t0 = clock::now();
    for (int i = 0; i < calls; i++) f();
    const double t = std::chrono::duration<double>(clock::now() - t0).count();
    if (t > 0.002 || calls >= 1 << 16) break;
    calls *= 4;
  }
  double best = 1e30;
  for (int r = 0; r < 3; r++) {
    const auto t0 = clock::now();
    for (int i = 0; i < calls; i++) f();
    best = std::min(best, std::chrono::duration<double>(clock::now() - t0).count() / calls);
  }
  return best;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The route finder's heap above what the program held before its first
// search (its tables stay), against A*'s largest peak over one search.
void report_memory() {
  const size_t before_any = g_live_bytes;
  size_t route_peak = 0;
  std::printf("%-11s %14s %14s\n", "class", "finder bytes", "A* bytes");
  for (auto& cls : classes()) {
    size_t astar_peak = 0;
    for (auto& c : cls.cases) {
      g_peak_bytes = g_live_bytes;
      benchmark::DoNotOptimize(route_finder(c).size());
      route_peak = std::max(route_peak, g_peak_bytes - before_any);
      const size_t live = g_live_bytes;
      g_peak_bytes = live;
      benchmark::DoNotOptimize(astar(c.mask, c.from, c.to).size());
      astar_peak = std::max(astar_peak, g_peak_bytes - live);
    }
    std::printf("%-11s %14zu %14zu\n", cls.name.c_str(), route_peak, astar_peak);
    if (astar_peak > 0) std::printf("memory_ratio %s %.3f\n", cls.name.c_str(), double(route_peak) / astar_peak);
  }
  std::fflush(stdout);
}

// Per class, the median over its cases of the route finder's time over A*'s.
void report_median_ratios() {
  for (auto& cls : classes()) {
    std::vector<double> ratios, ours, theirs;
    for (auto& c : cls.cases) {
      const double r = seconds_per_call([&] { benchmark::DoNotOptimize(route_finder(c).size()); });
      const double a = seconds_per_call([&] { benchmark::DoNotOptimize(astar(c.mask, c.from, c.to).size()); });
      ours.push_back(r);
      theirs.push_back(a);
      if (a > 0) ratios.push_back(r / a);
    }
    std::printf("median_ms %s finder %.4f astar %.4f\n", cls.name.c_str(), median(ours) * 1e3, median(theirs) * 1e3);
    std::printf("ratio %s %.3f\n", cls.name.c_str(), median(ratios));
  }
}

void BM_Route(benchmark::State& state, size_t k) {
  auto& cls = classes()[k];
  for (auto _ : state)
    for (auto& c : cls.cases) benchmark::DoNotOptimize(route_finder(c).size());
}

void BM_AStar(benchmark::State& state, size_t k) {
  auto& cls = classes()[k];
  for (auto _ : state)
    for (auto& c : cls.cases) benchmark::DoNotOptimize(astar(c.mask, c.from, c.to).size());
}

}  // namespace

int main(int argc, char** argv) {
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(8);
  world::init_pathfinder();
  report_quality();
  report_memory();
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> pairs;
  for (size_t k = 0; k < classes().size(); k++) {
    const std::string& n = classes()[k].name;
    benchmark::RegisterBenchmark(("route/" + n).c_str(), BM_Route, k)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("astar/" + n).c_str(), BM_AStar, k)->Unit(benchmark::kMillisecond);
    pairs.push_back({"total_" + n, {"route/" + n, "astar/" + n}});
  }
  // Short runs: a few seconds in all.
  std::vector<char*> args(argv, argv + argc);
  static char min_time[] = "--benchmark_min_time=0.05";
  args.insert(args.begin() + 1, min_time);
  int n = static_cast<int>(args.size());
  bench::run_with_ratios(n, args.data(), pairs);
  report_median_ratios();
  std::printf("false_positives %d\n", g_false_positives);
  return 0;
}
