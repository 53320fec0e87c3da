// The route finder over seeded masks of five classes (testkit/route_masks.h)
// at 320 x 200, 640 x 400 and 1600 x 1400, each case a pair of far-apart
// points of one region, so that a route exists. For every case it checks the
// route against the mask: a false negative is a case without a route to the
// destination, a false positive a route with a stage over an unwalkable
// pixel (the library's own line routine walks each stage). It times every
// case (the best of three runs, two at the largest size, in the thread's
// processor time, which leaves out the time other processes on a shared
// machine hold the processor) and prints per class and size
// "worst_ms CLASS SIZE VALUE", then "false_negatives N" and
// "false_positives N". Beside it runs a textbook A* of our own (8-connected
// without corner cutting, octile heuristic, binary heap, string-pulled with
// the same line test); "ratio CLASS VALUE" is the median over the cases both
// find of the route finder's time over A*'s, and "ratio total VALUE" the sum
// of the finder's times over A*'s over those cases.
#include <allegro.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testkit/route_masks.h"
#include "world/move_list.h"
#include "world/route_finder.h"

namespace {

using Point = std::pair<int, int>;

struct Size {
  int w, h, masks;
};
// Masks per class at each size, two cases each.
const Size kSizes[] = {{320, 200, 40}, {640, 400, 24}, {1600, 1400, 6}};

struct Case {
  BITMAP* mask;
  Point from, to;
};

bool walkable(BITMAP* m, int x, int y) { return x >= 0 && y >= 0 && x < m->w && y < m->h && m->line[y][x] != 0; }

// The 4-connected region of (x, y).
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
  for (int tries = 0; tries < 20; tries++) {
    const Point a = testkit::random_walkable_pixel(m, rng);
    if (a.first < 0) return false;
    std::vector<char> r = region(m, a.first, a.second);
    for (int t = 0; t < 2000; t++) {
      int x2 = static_cast<int>(rng() % static_cast<unsigned>(m->w)), y2 = static_cast<int>(rng() % static_cast<unsigned>(m->h));
      if (r[static_cast<size_t>(y2) * m->w + x2] && std::abs(x2 - a.first) + std::abs(y2 - a.second) > (m->w + m->h) / 3) {
        c = {m, a, {x2, y2}};
        return true;
      }
    }
  }
  return false;
}

// ---- Textbook A*.

bool line_clear(BITMAP* m, Point a, Point b) {
  static BITMAP* mask;
  static bool clear;
  mask = m;
  clear = true;
  do_line(m, a.first, a.second, b.first, b.second, 0, [](BITMAP*, int x, int y, int) {
    if (!walkable(mask, x, y)) clear = false;
  });
  return clear;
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
  std::reverse(path.begin(), path.end());
  // Pulled: from each point the furthest point of the path it sees.
  std::vector<Point> pulled{path.front()};
  size_t at = 0;
  while (at + 1 < path.size()) {
    size_t next = at + 1;
    for (size_t k = path.size() - 1; k > at + 1; k--) {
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

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The best of `runs` timings of f, in seconds.
template <class F>
double best_seconds(F&& f, int runs) {
  double best = 1e30;
  for (int r = 0; r < runs; r++) {
    const double t0 = thread_seconds();
    f();
    best = std::min(best, thread_seconds() - t0);
  }
  return best;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Any argument (the test command passes the benchmark library's short-run
// flag) makes a smoke run: one mask of each class and size, timed once.
int main(int argc, char**) {
  const bool smoke = argc > 1;
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(8);
  world::init_pathfinder();
  std::printf("%-11s %9s %5s | %5s %5s %6s %9s %9s | %5s %6s %9s\n", "class", "size", "cases", "FN", "FP", "points",
              "median_ms", "worst_ms", "A*:FN", "points", "median_ms");
  int false_negatives = 0, false_positives = 0;
  std::vector<std::string> worst_lines;
  std::map<std::string, std::vector<double>> ratios;
  double total_ours = 0, total_astar = 0;
  for (testkit::MaskClass cls : testkit::kMaskClasses) {
    const std::string name = testkit::mask_class_name(cls);
    for (const Size& size : kSizes) {
      std::mt19937 rng(4711u + static_cast<unsigned>(cls) * 131u + static_cast<unsigned>(size.w));
      std::vector<BITMAP*> masks;
      std::vector<Case> cases;
      for (int k = 0; k < (smoke ? 1 : size.masks); k++) {
        BITMAP* m = testkit::make_route_mask(cls, size.w, size.h, static_cast<uint32_t>(rng()));
        masks.push_back(m);
        for (int pair = 0; pair < 2; pair++) {
          Case c;
          if (pick_pair(m, rng, c)) cases.push_back(c);
        }
      }
      int fn = 0, fp = 0, points = 0, found = 0, afn = 0, apoints = 0, afound = 0;
      std::vector<double> ours, theirs;
      double worst = 0;
      const int runs = smoke ? 1 : size.w > 1000 ? 2 : 3;
      for (const Case& c : cases) {
        std::vector<Point> r;
        const double t = best_seconds([&] { r = route_finder(c); }, runs);
        worst = std::max(worst, t);
        ours.push_back(t);
        if (r.empty() || r.back() != c.to) fn++;
        else found++, points += static_cast<int>(r.size());
        for (size_t i = 0; i + 1 < r.size(); i++) fp += !line_clear(c.mask, r[i], r[i + 1]);
        std::vector<Point> a;
        const double ta = best_seconds([&] { a = astar(c.mask, c.from, c.to); }, 1);
        theirs.push_back(ta);
        if (a.empty()) afn++;
        else afound++, apoints += static_cast<int>(a.size());
        if (!r.empty() && r.back() == c.to && !a.empty() && ta > 0) {
          ratios[name].push_back(t / ta);
          total_ours += t;
          total_astar += ta;
        }
      }
      false_negatives += fn;
      false_positives += fp;
      const std::string sz = std::to_string(size.w) + "x" + std::to_string(size.h);
      std::printf("%-11s %9s %5zu | %5d %5d %6.1f %9.3f %9.3f | %5d %6.1f %9.3f\n", name.c_str(), sz.c_str(), cases.size(), fn,
                  fp, found ? static_cast<double>(points) / found : 0.0, median(ours) * 1e3, worst * 1e3, afn,
                  afound ? static_cast<double>(apoints) / afound : 0.0, median(theirs) * 1e3);
      std::fflush(stdout);
      char line[128];
      std::snprintf(line, sizeof line, "worst_ms %s %s %.3f", name.c_str(), sz.c_str(), worst * 1e3);
      worst_lines.push_back(line);
      for (BITMAP* m : masks) destroy_bitmap(m);
    }
  }
  for (const std::string& l : worst_lines) std::printf("%s\n", l.c_str());
  for (auto& r : ratios) std::printf("ratio %s %.3f\n", r.first.c_str(), median(r.second));
  if (total_astar > 0) std::printf("ratio total %.3f\n", total_ours / total_astar);
  std::printf("false_negatives %d\n", false_negatives);
  std::printf("false_positives %d\n", false_positives);
  // A route missed where the plain search finds one, or one over a wall,
  // fails the run (the smoke test of the suite too).
  return false_negatives > 0 || false_positives > 0 ? 1 : 0;
}
