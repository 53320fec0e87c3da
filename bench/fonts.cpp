// Drawing a paragraph of 2000 characters (25 lines of 80) at 32 bits with a
// WFN font, a TrueType font in one colour and anti-aliased. Prints each in
// characters per millisecond and the TrueType forms against the WFN font.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/game_file.h"
#include "data/stream.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "support/ratios.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

constexpr int kLines = 25, kLineChars = 80;

// Everything the three benchmarks share is made once here, outside the timed loops. If the system
// has no DejaVu face at this path, ttf stays null and both TrueType benchmarks report an error,
// while the WFN one still runs.
struct Scene {
  testkit::TempDir dir;
  gfx::BitmapPtr canvas;
  gfx::Font* wfn = nullptr;
  gfx::Font* ttf = nullptr;
  std::vector<std::string> lines;
  Scene() {
    testkit::start_allegro_headless();
    canvas.reset(create_bitmap_ex(32, 640, 400));
    testkit::write_file(dir.file("para.wfn"), testkit::build_wfn(testkit::patterned_wfn(7, 12)));
    wfn = gfx::load_font_file(dir.file("para.wfn").c_str());
    std::vector<uint8_t> face;
    if (data::read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", face)) {
      testkit::write_file(dir.file("para.ttf"), face);
      ttf = gfx::load_font_sized(dir.file("para.ttf").c_str(), 12);
    }
    const std::string words = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs! ";
    for (int l = 0; l < kLines; l++) {
      std::string line;
      for (int i = 0; i < kLineChars; i++) line += words[static_cast<size_t>(l * 7 + i) % words.size()];
      lines.push_back(line);
    }
    gfx::set_draw_target(canvas.get());
    gfx::set_text_colour(15);
  }
};

// Built on the first call and kept until the program exits, so the canvas and the lines outlive
// every benchmark that draws with them.
Scene& scene() {
  static Scene s;
  return s;
}

void draw_paragraph(benchmark::State& state, gfx::Font* font, bool antialias) {
  Scene& s = scene();
  if (!font) {
    state.SkipWithError("font missing");
    return;
  }
  // The option is global and keeps its value between benchmarks, so each run sets it, the runs
  // without anti-aliasing too.
  data::game_definition.options[data::kOptionAntialiasFonts] = antialias ? 1 : 0;  // the game's anti-aliased fonts
  for (auto _ : state) {
    // At 16 pixels a line, the 25 lines fill the 400-pixel canvas exactly. It isn't cleared
    // between iterations; the same text goes over itself.
    for (int l = 0; l < kLines; l++) gfx::draw_text(0, l * 16, font, s.lines[static_cast<size_t>(l)].c_str());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLines * kLineChars);
}

void BM_ParagraphWfn(benchmark::State& state) { draw_paragraph(state, scene().wfn, false); }
void BM_ParagraphTtf(benchmark::State& state) { draw_paragraph(state, scene().ttf, false); }
void BM_ParagraphTtfAntialiased(benchmark::State& state) { draw_paragraph(state, scene().ttf, true); }
BENCHMARK(BM_ParagraphWfn);
BENCHMARK(BM_ParagraphTtf);
BENCHMARK(BM_ParagraphTtfAntialiased);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::CollectingReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const double chars = kLines * kLineChars;
  for (const char* name : {"BM_ParagraphWfn", "BM_ParagraphTtf", "BM_ParagraphTtfAntialiased"}) {
    auto it = rep.times.find(name);
    // A benchmark without a positive time, such as one filtered out on the command line, prints
    // nothing. For example, 500,000 ns for the 2000 characters is 0.5 ms, or 4000 characters per
    // millisecond.
    if (it != rep.times.end() && it->second > 0)
      std::printf("chars_per_ms %s %.1f\n", name, chars / (it->second / 1e6));  // times are in ns
  }
  // Time of a over time of b: 3.000 means a takes three times as long. Nothing is printed unless
  // both were timed.
  auto ratio = [&](const char* name, const char* a, const char* b) {
    auto x = rep.times.find(a), y = rep.times.find(b);
    if (x != rep.times.end() && y != rep.times.end() && y->second > 0)
      std::printf("ratio %s %.3f\n", name, x->second / y->second);
  };
  ratio("ttf_vs_wfn", "BM_ParagraphTtf", "BM_ParagraphWfn");
  ratio("ttf_antialiased_vs_wfn", "BM_ParagraphTtfAntialiased", "BM_ParagraphWfn");
  benchmark::Shutdown();
  for (gfx::Font* f : {scene().wfn, scene().ttf}) gfx::free_font(f);
  return 0;
}
