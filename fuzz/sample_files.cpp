// The sample readers on fuzzed bytes: Creative Voice files (our reader) and
// WAVE files (checked chunk by chunk before the library loads them). The
// sample is then played through the capture driver for a few blocks. The
// first byte picks the reader; with its bit 1 a WAVE file is streamed from a
// file, as music is.
#include <allegro.h>

#include <cstdio>
#include <string>

#include "audio/sound_clip.h"

#include "audio/sound_files.h"
#include "platform/sound_capture.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/audio_writer.h"
#include "testkit/sound_file_writer.h"
#include "testkit/sound_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 300000 || !testkit::start_capture_sound()) return 0;
  const bool voc = data[0] & 1;
  if (!voc && (data[0] & 2)) {
    static const std::string path = fuzz_scratch_dir() + "/stream.wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    audio::SOUNDCLIP* c = audio::load_wav_stream_clip(path.c_str(), 200, data[0] & 4);
    std::remove(path.c_str());
    if (!c) return 0;
    for (int i = 0; i < 8 && !c->poll(); i++) {
      platform::pull(platform::kBlockFrames);
      if (i == 3) c->seek(c->get_pos() / 2);
    }
    audio::free_clip(c);
    return 0;
  }
  SAMPLE* s = voc ? audio::read_voc(data + 1, size - 1, nullptr) : audio::read_wav(data + 1, size - 1, nullptr);
  if (!s) return 0;
  int voice = allocate_voice(s);
  if (voice >= 0) {
    voice_start(voice);
    for (int i = 0; i < 4 && voice_get_position(voice) >= 0; i++) platform::pull(platform::kBlockFrames);
    deallocate_voice(voice);
  }
  destroy_sample(s);
  return 0;
}

static std::vector<uint8_t> with_mode(uint8_t mode, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> out{mode};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

void qav_fuzz_seeds(SeedSink& sink) {
  const std::vector<int16_t> mono = testkit::tone_pcm(440, 0.05, 22050, 1);
  const std::vector<int16_t> stereo = testkit::tone_pcm(440, 0.05, 44100, 2);
  sink.add(with_mode(1, testkit::voc_file(mono, 22050, 1)));
  sink.add(with_mode(1, testkit::voc_file(stereo, 44100, 2, 16)));
  sink.add(with_mode(1, testkit::voc_file(stereo, 44100, 2, 8)));
  sink.add(with_mode(0, testkit::wav_file(mono, 22050, 1)));
  sink.add(with_mode(0, testkit::wav_file(stereo, 44100, 2, 8)));
  sink.add(with_mode(2, testkit::wav_file(mono, 22050, 1)));
  sink.add(with_mode(6, testkit::wav_file(stereo, 44100, 2, 8)));
}
