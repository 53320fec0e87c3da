// Music on the channels, heard through the capture driver: which file a
// music number plays, crossfades over their frames, the queue in order and
// its limits, the silent MIDI and music by file name.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/channels.h"
#include "audio/module_player.h"
#include "audio/music.h"
#include "audio/sound_config.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "platform/frame_clock.h"
#include "platform/sound_capture.h"
#include "script/play_state.h"
#include "sound_env.h"
#include "testkit/archive_writer.h"
#include "testkit/audio_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"
#include "testkit/sound_file_writer.h"
#include "testkit/tempdir.h"

namespace {

using audio::music_crossfade;
using audio::sound_channels;
// The play state is one global shared by the tests and the music code, so a write through this
// reference is seen by the next audio call.
script::PlayState& ps() { return script::play_state; }

// The same rate and channel count go to the tone and to the file's header. If the two differed,
// the file would play at another pitch than hz and the frequency checks would miss it.
std::vector<uint8_t> wav_of(double hz, double seconds) {
  return testkit::wav_file(testkit::tone_pcm(hz, seconds, 22050, 1), 22050, 1);
}

class Music : public ::testing::Test {
 protected:
  testkit::InstalledSoundHost sound_host_;
  void SetUp() override {
    REQUIRE_CAPTURE_SOUND();
    base::set_throwing_exit_handler();
    audio::install_module_player();
    audio::sound_config = audio::SoundConfig{};
    ps().cur_music_number = -1;
    ps().music_repeat = 1;
    ps().music_master_volume = 160;
    ps().music_queue_size = 0;
    ps().skipping_cutscene = 0;
    ps().skip_until_char_stops = -1;
    ps().music_after_skip = -1;
    ps().music_vox_available = 0;
    ps().silent_midi = 0;
    data::game_definition.options[data::kOptionCrossfadeSpeed] = 0;
    data::current_room.options[data::kRoomOptionMusicVolume] = 0;
  }
  void TearDown() override {
    audio::reset_music_state();
    audio::remove_module_player();
    base::set_exit_handler(nullptr);
    data::game_definition.options[data::kOptionCrossfadeSpeed] = 0;
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) { testkit::write_file(dir_.file(name), bytes); }
  // One game frame: the frame's sound step, then a frame's worth of mixing.
  std::vector<int16_t> frame() {
    audio::update_sound_and_music();
    return testkit::channel(testkit::capture(1024, [] { audio::poll_sound_channels(); }), 0);
  }
  int volume_of(int channel) {
    auto* c = dynamic_cast<audio::MYSTATICOGG*>(sound_channels[channel]);
    return c ? c->vol : -1;
  }
  testkit::TempDir dir_;
  testkit::ScopedChdir in_{dir_.path()};
};

// Each poll of the channels asks the engine whether the window was closed;
// before the engine installed its sound host nobody can answer.
TEST_F(Music, TheChannelsPolledBeforeTheEngineInstalledItsSoundHostAreFatal) {
  audio::poll_sound_channels();
  EXPECT_EQ(sound_host_.host.close_checks, 1);
  audio::set_sound_host(nullptr);
  EXPECT_EQ(testkit::fatal_message_of([] { audio::poll_sound_channels(); }),
            "Sound was used before the engine installed its sound host");
}

TEST_F(Music, AMusicNumberPlaysTheFirstFileThatLoadsInTheFixedOrder) {
  const std::vector<uint8_t> ogg = testkit::ogg_tone(440, 1), wav = wav_of(440, 1), mid = testkit::midi_file(0, 60, 1);
  const std::vector<uint8_t> mod = testkit::mod_file(), xm = testkit::xm_file(), s3m = testkit::s3m_file();
  testkit::Mp3ToneSpec mp3spec;
  const std::vector<uint8_t> mp3 = testkit::mp3_tone(mp3spec);
  struct Case {
    std::vector<std::string> files;
    bool mp3_on, modules_on;
    int type;
  };
  const Case cases[] = {
      {{"ogg", "mp3", "wav", "mid", "mod"}, true, true, audio::kMusicOgg},
      {{"mp3", "wav", "mid"}, true, true, audio::kMusicMp3},
      {{"mp3", "wav"}, false, true, audio::kMusicWav},
      {{"mid", "mod"}, true, true, audio::kMusicMidi},
      {{"xm", "s3m"}, true, true, audio::kMusicModule},
      {{"s3m"}, true, true, audio::kMusicModule},
      {{"mod"}, true, false, audio::kMusicNone},
      {{}, true, true, audio::kMusicNone},
  };
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    for (const std::string& ext : c.files) {
      const std::vector<uint8_t>& bytes = ext == "ogg"   ? ogg
                                          : ext == "mp3" ? mp3
                                          : ext == "wav" ? wav
                                          : ext == "mid" ? mid
                                          : ext == "mod" ? mod
                                          : ext == "xm"  ? xm
                                                         : s3m;
      write("music" + std::to_string(n) + "." + ext, bytes);
    }
    audio::sound_config.mp3_player_on = c.mp3_on;
    audio::sound_config.module_player_on = c.modules_on;
    audio::PlayMusic(n);
    EXPECT_EQ(audio::current_music_type, c.type);
    EXPECT_EQ(ps().cur_music_number, n);
    EXPECT_EQ(sound_channels[0] != nullptr, c.type != audio::kMusicNone);
    EXPECT_EQ(audio::IsMusicPlaying(), c.type != audio::kMusicNone ? 1 : 0);
    n++;
  }
  // With no MIDI driver chosen, or "-nomusic", no music is played at all.
  write("music20.ogg", ogg);
  for (int which = 0; which < 2; which++) {
    audio::sound_config = audio::SoundConfig{};
    if (which) {
      audio::sound_config.no_music = true;
    } else {
      audio::sound_config.midi_driver = 0;
    }
    audio::StopMusic();
    audio::PlayMusic(20);
    EXPECT_EQ(sound_channels[0], nullptr) << which;
    EXPECT_EQ(audio::IsMusicPlaying(), 0);
  }
}

TEST_F(Music, MusicComesFromTheMusicArchiveWhenItIsOpen) {
  testkit::ArchiveSpec vox;
  vox.add("music1.ogg", testkit::ogg_tone(660, 1.0));
  testkit::write_archive(dir_.path(), "music.vox", vox);
  data::set_archive_data_dir(dir_.path());
  // The tune exists nowhere but inside the archive, so hearing 660 Hz shows where it came from.
  // The flag and the archive's name are both set before PlayMusic looks for the file.
  ps().music_vox_available = 1;
  audio::sound_config.music_archive_name = "music.vox";
  audio::PlayMusic(1);
  ASSERT_EQ(audio::current_music_type, audio::kMusicOgg);
  std::vector<int16_t> heard = frame();
  // Nine frames are played and the last one is kept, which leaves the start of the stream out of
  // the measurement.
  for (int i = 0; i < 8; i++) heard = frame();
  EXPECT_NEAR(testkit::tone_frequency(heard, platform::kFrequency), 660, 7);
}

TEST_F(Music, ACrossfadeLowersTheOldTuneAndRaisesTheNewOverItsSteps) {
  write("music1.ogg", testkit::ogg_tone(440, 3.0));
  write("music2.ogg", testkit::ogg_tone(660, 3.0));
  write("music3.ogg", testkit::ogg_tone(880, 3.0));
  data::game_definition.options[data::kOptionCrossfadeSpeed] = 10;
  audio::PlayMusic(1);
  for (int i = 0; i < 4; i++) frame();
  const double full = testkit::tone_level(frame(), platform::kFrequency, 440);
  ASSERT_GT(full, 500);
  audio::SOUNDCLIP* old_tune = sound_channels[0];
  audio::PlayMusic(2);
  ASSERT_EQ(music_crossfade.crossfading, 6);
  ASSERT_NE(sound_channels[6], nullptr);
  double last_old = full, last_new = 0;
  for (int step = 1; step <= 16; step++) {
    SCOPED_TRACE(step);
    std::vector<int16_t> heard = frame();
    EXPECT_EQ(music_crossfade.crossfading, 6);
    EXPECT_EQ(volume_of(0), 160 - 10 * step);
    EXPECT_EQ(volume_of(6), 10 * step);
    const double old_level = testkit::tone_level(heard, platform::kFrequency, 440);
    const double new_level = testkit::tone_level(heard, platform::kFrequency, 660);
    // The mixer hears each volume change within the block; levels move
    // one step a frame.
    EXPECT_LT(old_level, last_old + full * 0.02);
    EXPECT_GT(new_level, last_new - full * 0.02);
    last_old = old_level;
    last_new = new_level;
    if (step == 5) {
      EXPECT_NEAR(old_level / full, 110.0 / 160.0, 0.1);
      EXPECT_NEAR(new_level / full, 50.0 / 160.0, 0.1);
    }
  }
  frame();  // step 17: 170 passes the music volume of 160
  EXPECT_EQ(music_crossfade.crossfading, 0);
  EXPECT_EQ(sound_channels[6], nullptr);
  EXPECT_EQ(volume_of(0), 160);
  EXPECT_NE(sound_channels[0], old_tune);
  std::vector<int16_t> after = frame();
  EXPECT_LT(testkit::tone_level(after, platform::kFrequency, 440), full * 0.05);
  EXPECT_NEAR(testkit::tone_level(after, platform::kFrequency, 660) / full, 1.0, 0.15);

  // A second new tune halfway: the incoming one becomes the old one at full
  // volume and the step counter carries on.
  audio::PlayMusic(1);
  for (int i = 0; i < 5; i++) frame();
  audio::SOUNDCLIP* incoming = sound_channels[6];
  audio::PlayMusic(3);
  EXPECT_EQ(sound_channels[0], incoming);
  EXPECT_EQ(music_crossfade.step_counter, 5);
  EXPECT_EQ(music_crossfade.crossfading, 6);
  frame();
  EXPECT_EQ(volume_of(6), 60);

  // Stopping the incoming channel by hand leaves a fade that still ends.
  audio::StopChannel(6);
  for (int i = 0; i < 20; i++) frame();
  EXPECT_EQ(music_crossfade.crossfading, 0);
}

TEST_F(Music, NoCrossfadeFromAModuleOrWithTheOptionOff) {
  write("music1.mod", testkit::mod_file());
  write("music2.ogg", testkit::ogg_tone(440, 1.0));
  write("music3.ogg", testkit::ogg_tone(660, 1.0));
  data::game_definition.options[data::kOptionCrossfadeSpeed] = 10;
  audio::PlayMusic(1);
  ASSERT_EQ(audio::current_music_type, audio::kMusicModule);
  audio::PlayMusic(2);
  EXPECT_EQ(music_crossfade.crossfading, 0);
  EXPECT_EQ(audio::current_music_type, audio::kMusicOgg);
  EXPECT_FALSE(audio::module_is_playing());
  data::game_definition.options[data::kOptionCrossfadeSpeed] = 0;
  audio::PlayMusic(3);
  EXPECT_EQ(music_crossfade.crossfading, 0);
  EXPECT_EQ(sound_channels[6], nullptr);
  // StopMusic with the option on fades the tune out over its steps.
  data::game_definition.options[data::kOptionCrossfadeSpeed] = 40;
  audio::StopMusic();
  EXPECT_EQ(music_crossfade.crossfading, -1);
  EXPECT_NE(sound_channels[0], nullptr);
  for (int i = 0; i < 5; i++) frame();
  EXPECT_EQ(music_crossfade.crossfading, 0);
  EXPECT_EQ(sound_channels[0], nullptr);
}

TEST_F(Music, TheQueuePlaysItsTunesInOrder) {
  write("music1.wav", wav_of(440, 0.3));
  write("music2.wav", wav_of(660, 0.3));
  write("music3.wav", wav_of(880, 0.3));
  // A repeating tune would not end, and the ones behind it would never get their turn.
  ps().music_repeat = 0;
  EXPECT_EQ(audio::PlayMusicQueued(1), 0);  // nothing plays: it starts at once
  // While a tune plays, the result is the number of tunes waiting after the call. Passing -1 adds
  // nothing and reads that number.
  EXPECT_EQ(audio::PlayMusicQueued(2), 1);
  EXPECT_EQ(audio::PlayMusicQueued(3), 2);
  EXPECT_EQ(audio::PlayMusicQueued(-1), 2);
  std::vector<int> heard;
  // A hundred frames are 102400 samples, about 2.3 seconds at 44100 Hz, against 0.9 seconds of
  // music.
  for (int f = 0; f < 100; f++) {
    std::vector<int16_t> block = frame();
    int best = 0;
    // A block in which no tone rises above 300 counts as silence, so the gap around a change of
    // tune adds nothing to the list.
    double best_level = 300;
    for (int hz : {440, 660, 880}) {
      double l = testkit::tone_level(block, platform::kFrequency, hz);
      if (l > best_level) {
        best_level = l;
        best = hz;
      }
    }
    // Blocks of the same tune in a row collapse into one entry. A tune played out of order or
    // coming back later would show up as an extra entry.
    if (best && (heard.empty() || heard.back() != best)) heard.push_back(best);
  }
  EXPECT_EQ(heard, (std::vector<int>{440, 660, 880}));
  EXPECT_EQ(ps().music_queue_size, 0);
  EXPECT_EQ(ps().cur_music_number, -1);
  EXPECT_EQ(audio::IsMusicPlaying(), 0);
}

// With crossfades on, each queued tune crossfades into the next as it ends:
// every one is heard for about its length, in order, and at each change
// both tunes sound for a while.
TEST_F(Music, WithCrossfadesTheQueuePlaysEveryTuneForItsLengthInOrder) {
  const double seconds = 3.0;
  const int hz[] = {440, 660, 880};
  data::game_definition.options[data::kOptionCrossfadeSpeed] = 10;
  int first = 1;  // of the three tunes' numbers
  for (const char* ext : {"ogg", "wav"}) {
    SCOPED_TRACE(ext);
    for (int i = 0; i < 3; i++) {
      write("music" + std::to_string(first + i) + "." + ext,
            std::string(ext) == "ogg" ? testkit::ogg_tone(hz[i], seconds) : wav_of(hz[i], seconds));
    }
    ps().music_repeat = 0;
    EXPECT_EQ(audio::PlayMusicQueued(first), 0);
    EXPECT_EQ(audio::PlayMusicQueued(first + 1), 1);
    EXPECT_EQ(audio::PlayMusicQueued(first + 2), 2);
    const double frame_seconds = 1024.0 / platform::kFrequency;
    std::vector<int> order;
    int loudest_frames[3] = {0, 0, 0};
    int both_heard = 0;  // frames where two tunes sound at once
    for (int f = 0; f < static_cast<int>(4 * seconds / frame_seconds); f++) {
      std::vector<int16_t> block = frame();
      double level[3];
      int best = -1;
      for (int i = 0; i < 3; i++) {
        level[i] = testkit::tone_level(block, platform::kFrequency, hz[i]);
        if (level[i] > 300 && (best < 0 || level[i] > level[best])) best = i;
      }
      if (best < 0) continue;
      loudest_frames[best]++;
      if (order.empty() || order.back() != best) order.push_back(best);
      int sounding = 0;
      for (double l : level) sounding += l > 150 ? 1 : 0;
      if (sounding >= 2) both_heard++;
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; i++) {
      // A crossfade of 17 steps overlaps each change by about 0.4 s, and the
      // next tune comes in by the position decoded, a buffer or two ahead of
      // what is heard.
      const double heard = loudest_frames[i] * frame_seconds;
      EXPECT_GT(heard, seconds * 0.75) << hz[i];
      EXPECT_LT(heard, seconds + 0.1) << hz[i];
    }
    EXPECT_GE(both_heard * frame_seconds, 2 * 0.2) << "each change is a crossfade";
    EXPECT_EQ(ps().music_queue_size, 0);
    EXPECT_EQ(audio::IsMusicPlaying(), 0);
    first += 3;
  }
}

// A WAV file of `seconds` seconds of a 441 Hz tone, 16-bit stereo at 44.1
// kHz, written second by second (a long one would not fit memory twice).
void write_long_wav(const std::string& path, int seconds) {
  const std::vector<uint8_t> one = testkit::wav_file(testkit::tone_pcm(441, 1.0, 44100, 2), 44100, 2);
  const size_t head = 44, second = one.size() - head;
  ASSERT_EQ(second, 44100u * 4);
  std::vector<uint8_t> header(one.begin(), one.begin() + head);
  auto put32 = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 4; i++) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(4, 36 + second * seconds);
  put32(40, second * seconds);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(header.data(), 1, head, f);
  for (int i = 0; i < seconds; i++) std::fwrite(one.data() + head, 1, second, f);
  std::fclose(f);
}

base::DiagnosticsContext in_debug_mode() {
  base::DiagnosticsContext c;
  c.debug_mode = true;
  c.room = 3;
  return c;
}

std::string text_of(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// WAV music longer than anything read whole plays from the file: it loops
// at its end without a gap, or ends there, and seeks count sample frames.
TEST_F(Music, LongWavMusicPlaysFromTheFile) {
  const int seconds = 400;  // 70 MB
  write_long_wav(dir_.file("music1.wav"), seconds);
  audio::PlayMusic(1);
  ASSERT_EQ(audio::current_music_type, audio::kMusicWav);
  audio::SOUNDCLIP* clip = sound_channels[0];
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->get_length_ms(), seconds * 1000);
  for (int i = 0; i < 4; i++) frame();
  std::vector<int16_t> heard = frame();
  EXPECT_NEAR(testkit::tone_frequency(heard, platform::kFrequency), 441, 3);
  // As loud as the same tone played whole from memory at the music volume.
  testkit::write_file(dir_.file("short.wav"), testkit::wav_file(testkit::tone_pcm(441, 1.0, 44100, 2), 44100, 2));
  audio::SOUNDCLIP* whole = audio::load_wav_clip("short.wav", 160, 1);
  ASSERT_NE(whole, nullptr);
  clip->set_volume(0);
  frame();
  const double reference = testkit::tone_level(frame(), platform::kFrequency, 441);
  audio::free_clip(whole);
  clip->set_volume(160);
  EXPECT_NEAR(testkit::tone_level(heard, platform::kFrequency, 441) / reference, 1.0, 0.1);

  // Repeating: from a fifth of a second before the end it goes on from the start.
  clip->seek((seconds * 10 - 2) * 4410);
  EXPECT_EQ(clip->get_pos_ms(), seconds * 1000 - 200);
  std::vector<int16_t> join;
  for (int i = 0; i < 30; i++) {
    std::vector<int16_t> b = frame();
    join.insert(join.end(), b.begin(), b.end());
  }
  EXPECT_LT(testkit::longest_quiet(join, 4096), 20) << "no gap at the loop";
  EXPECT_EQ(audio::IsMusicPlaying(), 1);
  EXPECT_LT(clip->get_pos_ms(), 1000);

  // Not repeating: it ends at its end.
  audio::StopMusic();
  ps().music_repeat = 0;
  audio::PlayMusic(1);
  clip = sound_channels[0];
  clip->seek((seconds * 10 - 2) * 4410);
  int frames = 0;
  while (audio::IsMusicPlaying() && frames < 100) {
    frame();
    frames++;
  }
  EXPECT_EQ(audio::IsMusicPlaying(), 0);
  EXPECT_NEAR(frames * 1024.0 / platform::kFrequency, 0.2, 0.35);
  EXPECT_EQ(clip->get_pos_ms(), seconds * 1000);
}

// A music file that is there but cannot be played is named in the warnings
// log (in debug mode).
TEST_F(Music, MusicThatCannotPlayIsNamedInTheWarningsLog) {
  std::vector<uint8_t> adpcm = wav_of(440, 0.2);
  adpcm[20] = 2;  // not PCM
  write("music1.wav", adpcm);
  write("music2.ogg", std::vector<uint8_t>(5000, 'x'));
  write("music3.mp3", std::vector<uint8_t>(5000, 0));
  audio::sound_config.mp3_player_on = true;
  base::set_diagnostics_context(in_debug_mode);
  base::warnings_log_fresh = 1;
  std::remove("warnings.log");
  for (int n = 1; n <= 3; n++) audio::PlayMusic(n);
  base::set_diagnostics_context(nullptr);
  const std::string log = text_of("warnings.log");
  EXPECT_NE(log.find("'music1.wav' cannot be played: WAVE file not PCM"), std::string::npos) << log;
  EXPECT_NE(log.find("'music2.ogg' cannot be played"), std::string::npos) << log;
  EXPECT_NE(log.find("'music3.mp3' cannot be played"), std::string::npos) << log;
  EXPECT_EQ(audio::current_music_type, audio::kMusicNone);
}

TEST_F(Music, TheQueueKeepsItsLimits) {
  write("music1.ogg", testkit::ogg_tone(440, 2.0));
  audio::PlayMusic(1);
  ps().music_repeat = 0;
  // No frame runs in this loop, so nothing leaves the queue and each result is the new length. The
  // numbers 101 to 110 have no files, which does not matter when they are queued.
  for (int i = 1; i <= 10; i++) EXPECT_EQ(audio::PlayMusicQueued(100 + i), i);
  EXPECT_EQ(audio::PlayMusicQueued(200), 0) << "an eleventh tune is refused";
  EXPECT_EQ(ps().music_queue_size, 10);
  // A size written from outside is believed only up to the ten slots.
  ps().music_queue_size = 50;
  EXPECT_EQ(audio::PlayMusicQueued(-1), 10);
  ps().music_queue_size = -4;
  EXPECT_EQ(audio::PlayMusicQueued(-1), 0);

  ps().music_repeat = 1;
  // The stored size is still -4 here; it is taken as 0, so the new tune lands in slot 0 and the
  // result is 1.
  EXPECT_EQ(audio::PlayMusicQueued(7), 1);
  // A tune queued while music_repeat is on is stored with 10000 added: 7 becomes 10007. The mark
  // travels with the entry, so a later change of the setting does not affect it.
  EXPECT_EQ(ps().music_queue[0], 10007);
  EXPECT_EQ(testkit::fatal_message_of([] { audio::PlayMusicQueued(8); }),
            "!PlayMusicQueued: cannot queue music after a repeating tune has been queued");
  ps().music_queue_size = 0;
  EXPECT_EQ(audio::PlayMusicQueued(30000), 0) << "a number that does not fit a queue entry";
  EXPECT_EQ(ps().music_queue_size, 0);

  // A repeating tune plays repeating even with the setting off, and the
  // setting is back afterwards.
  write("music7.ogg", testkit::ogg_tone(660, 0.2));
  ps().music_queue_size = 0;
  EXPECT_EQ(audio::PlayMusicQueued(7), 1);
  // The setting goes off after the tune was queued, so the repeat seen below can come from nothing
  // but the mark in the entry.
  ps().music_repeat = 0;
  audio::play_next_queued_music();
  EXPECT_EQ(ps().cur_music_repeating, 1);
  EXPECT_EQ(ps().music_repeat, 0);
}

TEST_F(Music, TheSameNumberAgainDoesNothingUntilItsTuneHasEnded) {
  write("music1.wav", wav_of(440, 0.1));
  ps().music_repeat = 0;
  audio::PlayMusic(1);
  audio::SOUNDCLIP* first = sound_channels[0];
  ASSERT_NE(first, nullptr);
  frame();
  frame();
  const int played = first->get_pos();
  ASSERT_GT(played, 0);
  // While the tune plays, the same number leaves it playing where it is.
  audio::PlayMusic(1);
  EXPECT_EQ(sound_channels[0], first);
  EXPECT_GE(sound_channels[0]->get_pos(), played);
  for (int i = 0; i < 10; i++) frame();
  EXPECT_EQ(ps().cur_music_number, -1);
  ASSERT_EQ(sound_channels[0], first);
  EXPECT_EQ(first->done, 1);
  // Once it has ended, the same number plays it again from its start, in a
  // new clip (which may well lie where the freed one did).
  audio::PlayMusic(1);
  ASSERT_NE(sound_channels[0], nullptr);
  EXPECT_EQ(sound_channels[0]->done, 0);
  EXPECT_LT(sound_channels[0]->get_pos(), played);
  EXPECT_EQ(audio::IsMusicPlaying(), 1);
  // After the channel is stopped by hand there is no music type.
  audio::StopChannel(0);
  EXPECT_EQ(audio::IsMusicPlaying(), 0);
  EXPECT_EQ(audio::current_music_type, audio::kMusicNone);
}

TEST_F(Music, WhileACutsceneIsSkippedTheNumberWaits) {
  write("music1.ogg", testkit::ogg_tone(440, 1.0));
  write("music2.ogg", testkit::ogg_tone(660, 1.0));
  audio::PlayMusic(1);
  audio::SOUNDCLIP* playing = sound_channels[0];
  ps().skipping_cutscene = 1;
  audio::PlayMusic(2);
  // The request is kept in music_after_skip and the old clip stays on its channel. Meanwhile the
  // level reads 0 and IsMusicPlaying says no, although channel 0 is not empty.
  EXPECT_EQ(ps().music_after_skip, 2);
  EXPECT_EQ(sound_channels[0], playing);
  EXPECT_EQ(audio::music_volume_level(), 0);
  EXPECT_EQ(audio::IsMusicPlaying(), 0);
}

TEST_F(Music, TheVolumeFollowsTheRoomAndTheMasterVolume) {
  struct Case {
    int8_t room;
    int master;
    int level;
  };
  // The levels fit master + 30 * room, held to 0..255: 160 + 150 = 310 gives 255, 60 - 90 = -30
  // gives 0, and 100 + 60 gives 160.
  for (const Case& c : {Case{0, 160, 160}, Case{5, 160, 255}, Case{-3, 60, 0}, Case{2, 100, 160}}) {
    // The room option is an unsigned byte, so -3 is stored as 253 and has to be read back as
    // signed.
    data::current_room.options[data::kRoomOptionMusicVolume] = static_cast<uint8_t>(c.room);
    ps().music_master_volume = c.master;
    EXPECT_EQ(audio::music_volume_level(), c.level) << int(c.room) << " " << c.master;
  }
  // The music comes back to its volume when the restore after speech is due.
  write("music1.ogg", testkit::ogg_tone(440, 1.0));
  ps().music_master_volume = 160;
  data::current_room.options[data::kRoomOptionMusicVolume] = 0;
  audio::PlayMusic(1);
  sound_channels[0]->set_volume(40);
  platform::music_restore_countdown.target = 20;
  // The counter is one past its target, so the restore is due on the next poll, which also sets
  // the counter back to 0.
  platform::music_restore_countdown.counter = 21;
  audio::poll_sound_channels();
  EXPECT_EQ(volume_of(0), 160);
  EXPECT_EQ(platform::music_restore_countdown.counter.load(), 0);
}

TEST_F(Music, MusicByFileNameAndTheSilentMidi) {
  const std::string name24 = "abcdefghijklmnopqrst.ogg";
  ASSERT_EQ(name24.size(), 24u);
  write(name24, testkit::ogg_tone(440, 1.0));
  EXPECT_EQ(testkit::fatal_message_of([] { audio::PlayMP3File("abcdefghijklmnopqrstu.ogg"); }),
            "!PlayMP3File: filename too long");
  audio::PlayMP3File(name24.c_str());
  // Music started by file name has no number of its own and is recorded as 1000.
  EXPECT_EQ(ps().cur_music_number, 1000);
  EXPECT_EQ(audio::current_music_type, audio::kMusicOgg);
  EXPECT_EQ(std::string(ps().playmp3file_name), name24);
  // The saved name need not end inside its field; names outside the game's
  // folder are not opened.
  std::memcpy(ps().playmp3file_name, "abcdefghijklmnopqrstuvwxy", 25);
  // The 25 letters were copied without a terminating zero, and the field itself is passed as the
  // name. The length check has to give up at its limit instead of looking for an end.
  EXPECT_EQ(testkit::fatal_message_of([] { audio::PlayMP3File(ps().playmp3file_name); }),
            "!PlayMP3File: filename too long");
  write("x.ogg", testkit::ogg_tone(440, 1.0));
  {
    ASSERT_EQ(mkdir(dir_.file("game").c_str(), 0755), 0);
    // x.ogg lies one folder above the new working folder. "../x.ogg" names a file that exists, so
    // the refusal comes from the name and not from a missing file.
    testkit::ScopedChdir in_game(dir_.file("game"));
    for (const char* outside : {"../x.ogg", "sub/../../x.ogg"}) {
      audio::StopMusic();
      audio::PlayMP3File(outside);
      EXPECT_EQ(sound_channels[0], nullptr) << outside;
    }
  }

  write("music5.mid", testkit::midi_file(0, 60, 2.0));
  ASSERT_EQ(install_timer(), 0) << "the MIDI player runs on the timer";
  audio::PlaySilentMIDI(5);
  auto* silent = dynamic_cast<audio::MYMIDI*>(sound_channels[2]);
  ASSERT_NE(silent, nullptr);
  EXPECT_EQ(silent->vol, 0);
  EXPECT_EQ(ps().silent_midi, 5);
  EXPECT_EQ(ps().silent_midi_channel, 2);
  // The silent MIDI is stopped before the real one starts, because the library plays one MIDI at a
  // time. The reverse case, a silent MIDI asked for during MIDI music, is a fatal error.
  audio::StopChannel(2);
  audio::PlayMusic(5);
  ASSERT_EQ(audio::current_music_type, audio::kMusicMidi);
  EXPECT_EQ(testkit::fatal_message_of([] { audio::PlaySilentMIDI(5); }),
            "!PlaySilentMIDI: proper midi music is in progress");
}

}  // namespace
