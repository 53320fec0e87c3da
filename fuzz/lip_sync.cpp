// read_lip_sync_file on a fuzzed "syncdata.dat", then every entry's steps
// looked at as the speech portrait would.
#include <cstdint>

#include "audio/speech.h"
#include "data/stream.h"
#include "support/fuzz_seeds.h"
#include "testkit/speech_writer.h"

// Loads a lip sync table and adds up every step of every entry, so a step_count larger than its
// arrays turns into a bad read that a sanitizer can catch. The unsigned casts keep negative values
// from causing signed overflow. reset_speech runs after success and DataError alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    data::DataReader in(data, size, "syncdata.dat");
    if (audio::read_lip_sync_file(in)) {
      uint64_t sum = 0;
      for (const audio::LipSyncEntry& e : audio::lip_sync_table())
        for (int i = 0; i < e.step_count; i++)
          sum += static_cast<uint32_t>(e.end_times[i]) + static_cast<uint16_t>(e.frames[i]);
      (void)sum;
    }
  } catch (const data::DataError&) {
  }
  audio::reset_speech();
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  sink.add(testkit::lip_sync_file({testkit::LipSyncSpec{"EGO1", {200, 600, 1000}, {1, 0, 1}, {}},
                                   testkit::LipSyncSpec{"NARR12", {100}, {2}, {}}}));
  // A file with no entries.
  sink.add(testkit::lip_sync_file({}));
}
