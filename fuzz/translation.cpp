// load_translation on a fuzzed "<name>.tra", then lookups. A fatal error ends
// one input, not the run.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/translation.h"
#include "support/fuzz_seeds.h"
#include "support/in_scratch_dir.h"
#include "support/scratch_dir.h"
#include "testkit/translation_writer.h"

// Each input becomes a translation file that is loaded into a global tree, searched and freed
// before the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma operator installs the throwing handler first, then yields the chdir result; both
  // happen once.
  static const bool ready = (base::set_throwing_exit_handler(), chdir(fuzz_scratch_dir().c_str()) == 0);
  if (!ready) return 0;
  // Same id and name as the seeds carry in spec.game.
  data::game_definition.unique_id = 7;
  std::strcpy(data::game_definition.game_name, "Fuzzed game");
  fuzz_write_file("Fuzz.tra", data, size);
  try {
    data::load_translation("Fuzz");
    if (data::translation_tree) {
      (void)data::translation_tree->find("Hello");
      (void)data::translation_tree->find("");
    }
  } catch (const base::EngineExit&) {
  }
  // Outside the try, so it also runs after a load cut short by EngineExit.
  data::free_translation();
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  testkit::TranslationSpec spec;
  spec.texts = {{"Hello", "Hallo"}, {"Door", "Tuer"}, {"Hello", "Servus"}};
  spec.game = {{7, "Fuzzed game"}};
  spec.settings = std::vector<int32_t>{1, 2, 2};
  sink.add(testkit::translation_file(spec));
  // The texts and settings stay as in the first seed.
  spec.game_block_first = true;
  spec.end_block = false;
  sink.add(testkit::translation_file(spec));
}
