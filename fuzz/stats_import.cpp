// ZRImport on a fuzzed statistics file.
#include <unistd.h>

#include <array>

#include "qav_keys.h"
#include "script/stats_export.h"
#include "support/fuzz_seeds.h"
#include "support/in_scratch_dir.h"
#include "support/scratch_dir.h"
#include "testkit/stats_writer.h"

// Each input overwrites stats.txt in the scratch folder, which became the working folder on the
// first call, and is imported once with the result ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool in_scratch = chdir(fuzz_scratch_dir().c_str()) == 0;
  if (!in_scratch) return 0;
  fuzz_write_file("stats.txt", data, size);
  (void)script::ZRImport(script::ScriptString{0x2000000, "stats.txt"},
                         script::ScriptString{0x2000000, qav_keys::kStatsAccess});
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  std::array<int, 44> words{};
  // Slot 0 stays zero; the others get values from 0 to 127, so i = 3 gives 159 % 128 = 31.
  for (int i = 1; i <= 43; i++) words[i] = (i * 53) % 128;
  sink.add(testkit::stats_import_file("A fuzzed hero", words));
  sink.add(std::string("x\n") + std::string(100, 'f') + "\n");
}
