// Decoding speed of the MP3 and Ogg Vorbis stream players, as a multiple of
// real time, beside the libraries' own decoders reading the same files in a
// plain loop (mpg123_read, ov_read). The players run as the engine drives
// them: polled between blocks that the capture driver mixes.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

#include "audio/mp3_player.h"
#include "audio/ogg_player.h"
#include "platform/sound_capture.h"
#include "support/ratios.h"
#include "testkit/audio_writer.h"
#include "testkit/sound_probe.h"

namespace {

// Shared by both tones and by the x_realtime counter, so the speed stays right if the length
// changes.
constexpr double kSeconds = 5.0;

// Encoded once, on the first call, and kept until the program ends. The benchmarks fetch it before
// their loops, so encoding is not timed.
const std::vector<uint8_t>& mp3_file() {
  static const std::vector<uint8_t> f = [] {
    testkit::Mp3ToneSpec s;
    s.seconds = kSeconds;
    return testkit::mp3_tone(s);
  }();
  return f;
}

const std::vector<uint8_t>& ogg_file() {
  static const std::vector<uint8_t> f = [] {
    testkit::OggToneSpec s;
    s.seconds = kSeconds;
    return testkit::ogg_tone(s);
  }();
  return f;
}

// Call it after the loop, when iterations() is the full count. kIsRate divides by the measured
// time: 10 passes over 5 seconds of sound in 0.5 s give 100.
void real_time(benchmark::State& state) {
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mp3Player(benchmark::State& state) {
  if (!testkit::start_capture_sound()) {
    state.SkipWithError("no capture sound");
    return;
  }
  const auto& f = mp3_file();
  for (auto _ : state) {
    audio::Mp3MemoryPlayer* p = audio::mp3_player_create(f.data(), static_cast<int>(f.size()));
    // A nonzero poll ends the loop. Creating and destroying the player, and mixing the blocks, are
    // part of the measured time.
    mp3_player_play(p, 16384, 255, 128);
    while (mp3_player_poll(p) == 0) platform::pull(platform::kBlockFrames);
    mp3_player_destroy(p);
  }
  real_time(state);
}
BENCHMARK(BM_Mp3Player)->Unit(benchmark::kMillisecond);

void BM_Mp3Plain(benchmark::State& state) {
  const auto& f = mp3_file();
  std::vector<unsigned char> out(16384);
  for (auto _ : state) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_open_feed(h);
    // The whole file goes in at once, so a later request for more input means the end and stops
    // the loop. MPG123_NEW_FORMAT announces the sample format and must not stop it.
    mpg123_feed(h, f.data(), f.size());
    size_t done = 0;
    int r;
    do {
      r = mpg123_read(h, out.data(), out.size(), &done);
      benchmark::DoNotOptimize(out.data());
    } while (r == MPG123_OK || r == MPG123_NEW_FORMAT);
    mpg123_delete(h);
  }
  real_time(state);
}
BENCHMARK(BM_Mp3Plain)->Unit(benchmark::kMillisecond);

void BM_OggPlayer(benchmark::State& state) {
  if (!testkit::start_capture_sound()) {
    state.SkipWithError("no capture sound");
    return;
  }
  const auto& f = ogg_file();
  for (auto _ : state) {
    audio::OggMemoryPlayer* p = audio::ogg_player_create(f.data(), static_cast<int>(f.size()));
    ogg_player_play(p, 32768, 255, 128);
    while (ogg_player_poll(p) == 0) platform::pull(platform::kBlockFrames);
    ogg_player_destroy(p);
  }
  real_time(state);
}
BENCHMARK(BM_OggPlayer)->Unit(benchmark::kMillisecond);

// A read position in borrowed bytes. pos never passes the end, because plain_read clamps its
// count.
struct Memory {
  const std::vector<uint8_t>* data;
  size_t pos;
};

size_t plain_read(void* ptr, size_t size, size_t count, void* src) {
  auto* m = static_cast<Memory*>(src);
  // Whole items only, as with fread: 10 bytes left and items of 4 give 2 items. At the end it
  // returns 0, which vorbisfile takes as end of file. size must not be 0.
  size_t items = std::min(count, (m->data->size() - m->pos) / size);
  std::memcpy(ptr, m->data->data() + m->pos, items * size);
  m->pos += items * size;
  return items;
}

void BM_OggPlain(benchmark::State& state) {
  const auto& f = ogg_file();
  std::vector<char> out(32768);
  for (auto _ : state) {
    Memory m{&f, 0};
    OggVorbis_File vf;
    // Without a seek callback vorbisfile treats the data as a plain stream, and without a close
    // callback ov_clear leaves m alone.
    ov_callbacks cb{plain_read, nullptr, nullptr, nullptr};
    ov_open_callbacks(&m, &vf, nullptr, 0, cb);
    int section = 0;
    // Asks for little-endian 16-bit unsigned samples. A call may fill just part of the buffer,
    // hence the loop; 0 is the end and a negative value an error, and both stop it.
    while (ov_read(&vf, out.data(), static_cast<int>(out.size()), 0, 2, 0, &section) > 0) {
      benchmark::DoNotOptimize(out.data());
    }
    ov_clear(&vf);
  }
  real_time(state);
}
BENCHMARK(BM_OggPlain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The names must match the registered ones exactly, or the ratio line is left out. Above 1 the
  // player is slower than the plain loop.
  return bench::run_with_ratios(argc, argv,
                                {{"mp3", {"BM_Mp3Player", "BM_Mp3Plain"}}, {"ogg", {"BM_OggPlayer", "BM_OggPlain"}}});
}
