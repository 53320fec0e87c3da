// Dialog scripts on fuzzed code: every entry point of the first bytes runs
// until the code returns or ends the game (which ends one run, not the
// fuzzer). The interpreter only moves forward, so each run is bounded by the
// code's length.
#include <algorithm>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "support/fuzz_seeds.h"
#include "ui/dialog_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (base::set_throwing_exit_handler(), true);
  (void)ready;
  data::dialog_topics.assign(2, data::DialogTopic{});
  data::dialog_topics[0].option_count = data::kMaxDialogOptions;
  data::dialog_scripts.assign(2, std::vector<uint8_t>{});
  data::dialog_scripts[0].assign(data, data + size);
  data::dialog_scripts[0].insert(data::dialog_scripts[0].end(), 10, 0);
  data::dialog_lines = {"A line."};
  const int entries = static_cast<int>(std::min<size_t>(size, 16));
  for (int offset = -1; offset < entries; offset++) {
    try {
      (void)ui::run_dialog_script(0, offset);
    } catch (const base::EngineExit&) {
    }
  }
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  // Options off, on and off for ever, a goto, a request, a stop.
  sink.add(std::vector<uint8_t>{2, 0, 0, 3, 1, 0, 6, 2, 0, 13, 4, 0, 9, 0, 8, 1, 0});
  sink.add(std::vector<uint8_t>{4, 5, 15, 255, 7, 3, 0, 5});
}
