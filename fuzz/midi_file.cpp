// The MIDI loading path on fuzzed bytes: the file's structure is checked
// track by track and event by event, then the library loads what passed
// and plays it for a moment on its MIDI player.
#include <allegro.h>

#include "audio/sound_files.h"
#include "support/fuzz_seeds.h"
#include "testkit/sound_file_writer.h"
#include "testkit/sound_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000 || !testkit::start_capture_sound()) return 0;
  static const bool timer = install_timer() == 0;
  MIDI* m = audio::read_midi(data, size, nullptr);
  if (!m) return 0;
  if (timer && play_midi(m, FALSE) == 0) {
    midi_seek(96);
    stop_midi();
  }
  destroy_midi(m);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  sink.add(testkit::midi_file(0, 60, 0.5));
  sink.add(testkit::midi_file(80, 69, 2.0));
  std::vector<uint8_t> two = testkit::midi_file(40, 50, 0.2);
  two[9] = 1;   // format 1
  two[11] = 2;  // two tracks: the same one twice
  std::vector<uint8_t> track(two.begin() + 14, two.end());
  two.insert(two.end(), track.begin(), track.end());
  sink.add(two);
}
