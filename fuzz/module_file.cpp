// The module loading path on fuzzed bytes: libxmp loads the module from
// memory, the player starts it on an audio stream and a few buffers are
// rendered and mixed, jumping to another order on the way. The first byte
// picks the loop flag and the order.
#include "audio/module_player.h"
#include "platform/sound_capture.h"
#include "support/fuzz_seeds.h"
#include "testkit/sound_file_writer.h"
#include "testkit/sound_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 200000 || !testkit::start_capture_sound()) return 0;
  static const int installed = audio::install_module_player();
  (void)installed;
  const uint8_t mode = data[0];
  audio::Module* m = audio::load_module(data + 1, size - 1);
  if (!m) return 0;
  if (audio::play_module(m, mode & 1)) {
    for (int i = 0; i < 8 && audio::module_is_playing(); i++) {
      if (i == 3) audio::module_goto_order(mode >> 1);
      audio::module_poll();
      audio::module_order();
      platform::pull(platform::kBlockFrames * 4);
    }
  }
  audio::destroy_module(m);
  return 0;
}

static std::vector<uint8_t> with_mode(uint8_t mode, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> out{mode};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

void qav_fuzz_seeds(SeedSink& sink) {
  sink.add(with_mode(0, testkit::mod_file()));
  sink.add(with_mode(5, testkit::mod_file(3, 8)));
  sink.add(with_mode(1, testkit::xm_file(16)));
}
