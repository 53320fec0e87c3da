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
  // A header longer than six bytes, which the library reads as six: the
  // track it then found was the header's own bytes.
  sink.add(std::vector<uint8_t>{0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x26, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60, 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0x3c, 0xff, 0xff, 0x5f, 0x60, 0x00, 0x4d, 0x54, 0x68, 0x64, 0x00, 0xfd, 0xff, 0xf9, 0xff, 0xfe, 0xff, 0xf5, 0xff, 0x60, 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00, 0x00, 0x0f, 0x00, 0xc0, 0x28, 0x00, 0x90, 0x32, 0x7f, 0x26, 0x80, 0x30, 0x00, 0x00, 0xff, 0x2f, 0x00, 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55, 0x54, 0x00, 0x01, 0x00, 0x60});
  sink.add(testkit::midi_file(0, 60, 0.5));
  sink.add(testkit::midi_file(80, 69, 2.0));
  std::vector<uint8_t> two = testkit::midi_file(40, 50, 0.2);
  two[9] = 1;   // format 1
  two[11] = 2;  // two tracks: the same one twice
  std::vector<uint8_t> track(two.begin() + 14, two.end());
  two.insert(two.end(), track.begin(), track.end());
  sink.add(two);
}
