// Writes a fuzz target's seeds into a folder (and makes its work folder), then
// runs each seed through the target once, so the seeds themselves are checked
// under the sanitizers in every build.
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/fuzz_seeds.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEED_DIR [WORK_DIR]\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; i++) std::filesystem::create_directories(argv[i]);
  // Absolute, since a target may change the working folder on its first run.
  const std::string seeds = std::filesystem::absolute(argv[1]).string();
  SeedSink sink;
  qav_fuzz_seeds(sink);
  int n = 0;
  for (const auto& input : sink.inputs()) {
    std::string path = seeds + "/seed" + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%d seeds written to %s\n", n, seeds.c_str());
  return 0;
}
