// LoadGame (and unload_game) on a large game: 400 views, 150 characters and
// 3000 dialog lines, beside reading the same file's bytes as the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "data/archive.h"
#include "data/game_file.h"
#include "support/ratios.h"
#include "testkit/game_writer.h"
#include "testkit/tempdir.h"

namespace {

// Writes one game definition twice, inside an archive for the loader and as a plain file for the
// reference, so both benchmarks work on the same content. The fixture is built once, on first use,
// and leaves the archive open for LoadGame.
struct Fixture {
  testkit::TempDir dir;
  Fixture() {
    testkit::GameSpec g = testkit::every_block_game(26);
    g.views.assign(400, testkit::make_view(8, 10));
    g.view_names.assign(400, "vView");
    while (g.characters.size() < 150) g.characters.push_back(testkit::make_character("Person", "cPerson"));
    g.dialog_lines.assign(3000, "A line of dialog of a usual length, said by someone.");
    testkit::write_game_archive(dir.path(), g, "big.qav");
    testkit::write_file(dir.file("plain.dta"), testkit::write_game_file(g));
    data::open_archive(dir.file("big.qav").c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_LoadGame(benchmark::State& state) {
  // Called for its effect alone: the first call writes the files and opens the archive before
  // timing starts.
  fixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::LoadGame());
    // Unloading inside the loop lets every pass begin without a loaded game, and its cost is part
    // of the figure.
    data::unload_game();
  }
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

void BM_ReadFileBytes(benchmark::State& state) {
  auto& f = fixture();
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    FILE* fp = fopen(f.dir.file("plain.dta").c_str(), "rb");
    fseek(fp, 0, SEEK_END);
    // The size comes from the position at the end of the file. The vector keeps its storage
    // between passes, so only the first one allocates.
    bytes.resize(static_cast<size_t>(ftell(fp)));
    fseek(fp, 0, SEEK_SET);
    benchmark::DoNotOptimize(fread(bytes.data(), 1, bytes.size(), fp));
    fclose(fp);
  }
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(argc, argv, {{"load_game_vs_file_read", {"BM_LoadGame", "BM_ReadFileBytes"}}});
}
