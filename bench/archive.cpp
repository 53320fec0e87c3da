// Member lookups and opens on a 3000-member archive, beside a plain hash-map
// lookup of the same names as the reference.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "data/archive.h"
#include "support/ratios.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

// Builds one 3000-member archive in a temporary directory and times name lookups and opens against
// it. The fixture is made on first use and then shared, so writing and opening the archive stay
// outside the timed loops. The loops walk the same name list with the same stride, which lets main
// divide the lookup time by the hash-map time.
struct Fixture {
  testkit::TempDir dir;
  std::vector<std::string> names;  // as a game asks for them: mixed case
  Fixture() {
    testkit::ArchiveSpec s;
    for (int i = 0; i < 3000; i++) {
      std::string n = "Member" + std::to_string(i) + ".dat";
      s.add(n, std::string(16, static_cast<char>('a' + i % 26)));
      // Even members are asked for in capitals: number 2 is stored as "Member2.dat" but looked up
      // as "MEMBER2.DAT".
      names.push_back(i % 2 ? n : "MEMBER" + std::to_string(i) + ".DAT");
    }
    testkit::write_archive(dir.path(), "big.qav", s);
    data::open_archive(dir.file("big.qav").c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ArchiveFindFile(benchmark::State& state) {
  auto& f = fixture();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data::archive_find_file(f.names[i].c_str()));
    // 7 shares no factor with 3000, so the walk reaches every name before it repeats; after 2996
    // comes 3.
    i = (i + 7) % f.names.size();
  }
}
BENCHMARK(BM_ArchiveFindFile);

void BM_HashMapFind(benchmark::State& state) {
  auto& f = fixture();
  std::unordered_map<std::string, int> map;
  // Keys keep the spelling used for the queries, so each find hits without any case folding.
  for (size_t k = 0; k < f.names.size(); k++) map.emplace(f.names[k], static_cast<int>(k));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(f.names[i]));
    i = (i + 7) % f.names.size();
  }
}
BENCHMARK(BM_HashMapFind);

void BM_ArchiveFopen(benchmark::State& state) {
  auto& f = fixture();
  size_t i = 0;
  char buf[16];
  for (auto _ : state) {
    FILE* fp = data::archive_fopen(f.names[i].c_str(), "rb");
    benchmark::DoNotOptimize(fread(buf, 1, sizeof buf, fp));
    fclose(fp);
    i = (i + 7) % f.names.size();
  }
}
BENCHMARK(BM_ArchiveFopen);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(argc, argv, {{"lookup_vs_hashmap", {"BM_ArchiveFindFile", "BM_HashMapFind"}}});
}
