// Restoring the background into the frame: dirty copies of 10% of the screen
// against a whole-screen copy, at 640x400x32 and 320x200x8. The reference is a
// plain memcpy of one screen; the efficiency printed for each copy is its
// bytes moved per second over the memcpy rate.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "support/ratios.h"
#include "testkit/allegro_env.h"

namespace {

struct Mode {
  const char* name;
  int w, h, depth;
};
const Mode kModes[] = {{"640x400x32", 640, 400, 32}, {"320x200x8", 320, 200, 8}};

int64_t screen_bytes(const Mode& m) { return int64_t{m.w} * m.h * ((m.depth + 7) / 8); }

// Ten separate rectangles of 1% of the screen each, spread over it as sprites are.
std::vector<std::array<int, 4>> tenth_rects(const Mode& m) {
  std::vector<std::array<int, 4>> r;
  const int rw = m.w / 10, rh = m.h / 10;  // 10 x 1% of the screen
  for (int i = 0; i < 10; i++) {
    int x = (i % 5) * (m.w / 5), y = (i / 5) * (m.h / 2) + (i % 5) * (m.h / 20);
    r.push_back({x, y, x + rw - 1, y + rh - 1});
  }
  return r;
}

struct Screens {
  gfx::BitmapPtr background, frame;
  explicit Screens(const Mode& m) {
    testkit::start_allegro_headless();
    background.reset(create_bitmap_ex(m.depth, m.w, m.h));
    frame.reset(create_bitmap_ex(m.depth, m.w, m.h));
    clear_to_color(background.get(), makecol_depth(m.depth, 0x33, 0x44, 0x55));
    gfx::set_screen_globals(m.w, m.h, 320, 200);
    gfx::dirty_init(m.h);
  }
};

void BM_Memcpy(benchmark::State& state, Mode m) {
  std::vector<uint8_t> a(static_cast<size_t>(screen_bytes(m)), 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

void BM_FullCopy(benchmark::State& state, Mode m) {
  Screens s(m);
  for (auto _ : state) {
    gfx::dirty_all();
    gfx::dirty_copy_and_reset(0, 0, s.background.get(), s.frame.get());
    benchmark::ClobberMemory();
  }
}

void BM_DirtyTenth(benchmark::State& state, Mode m) {
  Screens s(m);
  const auto rects = tenth_rects(m);
  gfx::dirty_copy_and_reset(0, 0, s.background.get(), s.frame.get());
  for (auto _ : state) {
    for (const auto& r : rects) gfx::dirty_add_rect(r[0], r[1], r[2], r[3]);
    gfx::dirty_copy_and_reset(0, 0, s.background.get(), s.frame.get());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Mode& m : kModes) {
    benchmark::RegisterBenchmark((std::string("BM_Memcpy/") + m.name).c_str(), BM_Memcpy, m);
    benchmark::RegisterBenchmark((std::string("BM_FullCopy/") + m.name).c_str(), BM_FullCopy, m);
    benchmark::RegisterBenchmark((std::string("BM_DirtyTenth/") + m.name).c_str(), BM_DirtyTenth, m);
  }
  benchmark::Initialize(&argc, argv);
  bench::CollectingReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  for (const Mode& m : kModes) {
    const std::string n = m.name;
    auto t = [&](const char* what) {
      auto it = rep.times.find(std::string(what) + "/" + n);
      return it == rep.times.end() ? 0.0 : it->second;
    };
    const double memcpy_t = t("BM_Memcpy"), full_t = t("BM_FullCopy"), dirty_t = t("BM_DirtyTenth");
    if (memcpy_t <= 0 || full_t <= 0 || dirty_t <= 0) continue;
    const double bytes = static_cast<double>(screen_bytes(m));
    // Bytes per unit of time over the memcpy rate (bytes / memcpy_t).
    std::printf("ratio dirty_tenth_vs_full_%s %.3f\n", n.c_str(), dirty_t / full_t);
    std::printf("ratio efficiency_full_%s %.3f\n", n.c_str(), (bytes / full_t) / (bytes / memcpy_t));
    std::printf("ratio efficiency_dirty_tenth_%s %.3f\n", n.c_str(), (bytes * 0.1 / dirty_t) / (bytes / memcpy_t));
  }
  benchmark::Shutdown();
  return 0;
}
