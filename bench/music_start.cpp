// How long PlayMusic of a ten-minute tune holds the frame thread, for a WAV,
// an MP3 and an Ogg Vorbis file, beside one game frame at 40 frames a
// second (25 ms). A tune must start within a small share of its frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_config.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "script/play_state.h"
#include "support/ratios.h"
#include "testkit/audio_writer.h"
#include "testkit/sound_file_writer.h"
#include "testkit/sound_probe.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kSeconds = 600;

// Ten minutes of one tone: a second of it encoded or written once, the file
// made of that second over and over (each second holds whole cycles, so the
// joins are seamless). WAV at 44.1 kHz stereo is 106 MB.
void write_repeated(const std::string& path, const std::vector<uint8_t>& head, const std::vector<uint8_t>& body,
                    int times) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(head.data(), 1, head.size(), f);
  for (int i = 0; i < times; i++) std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
}

void write_wav(const std::string& path) {
  const std::vector<uint8_t> one = testkit::wav_file(testkit::tone_pcm(441, 1.0, 44100, 2), 44100, 2);
  std::vector<uint8_t> head(one.begin(), one.begin() + 44);
  const std::vector<uint8_t> body(one.begin() + 44, one.end());
  const uint64_t data = static_cast<uint64_t>(body.size()) * kSeconds;
  for (int i = 0; i < 4; i++) {
    head[4 + i] = static_cast<uint8_t>((36 + data) >> (8 * i));
    head[40 + i] = static_cast<uint8_t>(data >> (8 * i));
  }
  write_repeated(path, head, body, kSeconds);
}

void write_encoded(const std::string& path, const std::vector<uint8_t>& whole) {
  write_repeated(path, whole, {}, 0);
}

script::PlayState& ps() { return script::play_state; }

struct Game {
  testkit::TempDir dir;
  bool ready = false;
  Game() {
    if (!testkit::start_capture_sound()) return;
    write_wav(dir.file("music1.wav"));
    testkit::Mp3ToneSpec mp3;
    mp3.hz = 441;
    mp3.seconds = kSeconds;
    write_encoded(dir.file("music2.mp3"), testkit::mp3_tone(mp3));
    testkit::OggToneSpec ogg;
    ogg.hz = 441;
    ogg.seconds = kSeconds;
    write_encoded(dir.file("music3.ogg"), testkit::ogg_tone(ogg));
    audio::sound_config = audio::SoundConfig{};
    audio::sound_config.mp3_player_on = true;
    ps().cur_music_number = -1;
    ps().music_repeat = 1;
    ps().music_master_volume = 160;
    ps().music_queue_size = 0;
    data::game_definition.options[data::kOptionCrossfadeSpeed] = 0;
    data::current_room.options[data::kRoomOptionMusicVolume] = 0;
    ready = true;
  }
};

Game& game() {
  static Game g;
  return g;
}

void play_music(benchmark::State& state, int n, int type) {
  Game& g = game();
  if (!g.ready) {
    state.SkipWithError("no capture sound");
    return;
  }
  testkit::ScopedChdir in(g.dir.path());
  for (auto _ : state) {
    audio::PlayMusic(n);
    state.PauseTiming();
    const bool started = audio::current_music_type == type;
    audio::StopMusic();
    if (!started) {
      state.SkipWithError("the tune did not start");
      break;
    }
    state.ResumeTiming();
  }
}

void BM_PlayMusicWav(benchmark::State& state) { play_music(state, 1, audio::kMusicWav); }
BENCHMARK(BM_PlayMusicWav)->Unit(benchmark::kMillisecond);

void BM_PlayMusicMp3(benchmark::State& state) { play_music(state, 2, audio::kMusicMp3); }
BENCHMARK(BM_PlayMusicMp3)->Unit(benchmark::kMillisecond);

void BM_PlayMusicOgg(benchmark::State& state) { play_music(state, 3, audio::kMusicOgg); }
BENCHMARK(BM_PlayMusicOgg)->Unit(benchmark::kMillisecond);

// One game frame at 40 frames a second (the reporter names it with its
// settings).
void BM_OneFrame(benchmark::State& state) {
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(25));
}
BENCHMARK(BM_OneFrame)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  base::set_throwing_exit_handler();
  const char* frame = "BM_OneFrame/iterations:20/real_time";
  return bench::run_with_ratios(argc, argv,
                                {{"play_music_wav_vs_frame", {"BM_PlayMusicWav", frame}},
                                 {"play_music_mp3_vs_frame", {"BM_PlayMusicMp3", frame}},
                                 {"play_music_ogg_vs_frame", {"BM_PlayMusicOgg", frame}}});
}
