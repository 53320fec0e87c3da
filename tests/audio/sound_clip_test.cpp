// Sound clips of every kind, heard through the capture driver: each plays
// at its frequency, its volume scales its level, it ends when its sound
// does, and a damaged file is refused without harm.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "audio/channels.h"
#include "audio/module_player.h"
#include "audio/sound_clip.h"
#include "base/fatal.h"
#include "core/setup_file.h"
#include "platform/midi_patches.h"
#include "platform/sound_capture.h"
#include "sound_env.h"
#include "testkit/archive_writer.h"
#include "testkit/audio_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"
#include "testkit/sound_file_writer.h"
#include "testkit/tempdir.h"

namespace {

using audio::SOUNDCLIP;
using Loader = std::function<SOUNDCLIP*(const char* name, int volume)>;

// A failed ASSERT returns from the test at once, so the clip is freed by the destructor and not at
// the end of the test. The clip may be null when loading failed.
struct ClipOwner {
  SOUNDCLIP* clip;
  explicit ClipOwner(SOUNDCLIP* c) : clip(c) {}
  ~ClipOwner() { audio::free_clip(clip); }
};

// Captures `frames` of the clip's sound (left channel), polling it as the
// channels would, after `skip` frames have gone by.
std::vector<int16_t> hear(SOUNDCLIP* clip, int frames, int skip = 2048) {
  // The skipped part is polled too, because a stream that is not polled gets no new data. Skipping
  // also drops blocks that were mixed before a change of volume, so the part returned has one
  // steady level.
  testkit::capture(skip, [clip] { clip->poll(); });
  return testkit::channel(testkit::capture(frames, [clip] { clip->poll(); }), 0);
}

// The loaders for clips held in memory ask for looping, so the sound cannot run out while it is
// being measured.
Loader wav_loader() {
  return [](const char* n, int v) { return audio::load_wav_clip(n, v, 1); };
}
Loader ogg_loader() {
  return [](const char* n, int v) { return audio::load_static_ogg_clip(n, v, 1); };
}
Loader mp3_loader() {
  return [](const char* n, int v) { return audio::load_static_mp3_clip(n, v, 1); };
}
// Modules are loaded without a volume, so the argument is dropped. Callers have to use set_volume
// before they compare levels.
Loader mod_loader() {
  return [](const char* n, int) { return audio::load_mod_clip(n, 1); };
}


class SoundClip : public ::testing::Test {
 protected:
  testkit::InstalledSoundHost sound_host_;
  // The module player is installed for each test and removed afterwards, since the module clips
  // play through it. The clips are opened by bare name from the temporary folder that in_ makes
  // current.
  void SetUp() override {
    REQUIRE_CAPTURE_SOUND();
    audio::install_module_player();
  }
  void TearDown() override { audio::remove_module_player(); }
  testkit::TempDir dir_;
  testkit::ScopedChdir in_{dir_.path()};
};

TEST_F(SoundClip, EveryKindIsHeardAtItsFrequencyAndItsVolumeScalesItsLevel) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    Loader load;
    double hz;
    bool stream;  // streams play 20 louder than asked
  };
  const Case cases[] = {
      {"tone.wav", testkit::wav_file(testkit::tone_pcm(440, 1.0, 22050, 1), 22050, 1), wav_loader(), 440, false},
      {"tone8.wav", testkit::wav_file(testkit::tone_pcm(550, 1.0, 44100, 2), 44100, 2, 8), wav_loader(), 550, false},
      {"tone.voc", testkit::voc_file(testkit::tone_pcm(440, 1.0, 20000, 1), 20000, 1), wav_loader(), 440, false},
      {"tone16.voc", testkit::voc_file(testkit::tone_pcm(660, 1.0, 44100, 2), 44100, 2, 16), wav_loader(), 660,
       false},
      {"tone.ogg", testkit::ogg_tone(440, 1.0), ogg_loader(), 440, false},
      {"tone.mp3", testkit::mp3_tone(660, 1.0), mp3_loader(), 660, false},
      {"stream.ogg", testkit::ogg_tone(880, 3.0), [](const char* n, int v) { return audio::load_ogg_stream_clip(n, v); }, 880,
       true},
      {"stream.mp3", testkit::mp3_tone(440, 3.0), [](const char* n, int v) { return audio::load_mp3_stream_clip(n, v); }, 440,
       true},
      {"tone.mod", testkit::mod_file(), mod_loader(), testkit::kModuleToneHz, false},
      {"tone.xm", testkit::xm_file(), mod_loader(), testkit::kModuleToneHz, false},
      {"tone.s3m", testkit::s3m_file(), mod_loader(), testkit::kModuleToneHz, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::write_file(c.name, c.file);
    ClipOwner owner(c.load(c.name, 235));
    SOUNDCLIP* clip = owner.clip;
    ASSERT_NE(clip, nullptr);
    clip->set_volume(235);
    std::vector<int16_t> loud = hear(clip, 8192);
    EXPECT_NEAR(testkit::tone_frequency(loud, platform::kFrequency), c.hz, c.hz * 0.01);
    clip->set_volume(108);
    std::vector<int16_t> quiet = hear(clip, 8192);
    const double expected = c.stream ? 128.0 / 255.0 : 108.0 / 235.0;
    EXPECT_NEAR(testkit::rms(quiet) / testkit::rms(loud), expected, 0.04);
    EXPECT_EQ(clip->done, 0);
  }
}

TEST_F(SoundClip, AMidiFileIsHeardThroughTheSoftwareSynthesiser) {
  const std::string patches = core::SetupConfig{}.midi_patches;
  ASSERT_EQ(access(patches.c_str(), R_OK), 0) << patches << " missing: scripts/install-deps.sh installs freepats";
  // Sound is started again with the patch set, because the fixture's own start does not ask for
  // MIDI.
  ASSERT_TRUE(testkit::start_capture_sound_with_midi(patches.c_str()));
  testkit::write_file("tone.mid", testkit::midi_file(79, 69, 0.6));  // an ocarina at 440 Hz
  ClipOwner owner(audio::load_midi_clip("tone.mid", 0));
  ASSERT_NE(owner.clip, nullptr);
  owner.clip->set_volume(255);
  // The MIDI player keeps real time: let it reach the note.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // No poll is needed to keep a MIDI sounding; the library's timer drives it, and the capture just
  // mixes what its voices play.
  std::vector<int16_t> note = testkit::channel(testkit::capture(8192, [] {}), 0);
  EXPECT_GT(testkit::peak(note), 1000);
  EXPECT_NEAR(testkit::tone_frequency(note, platform::kFrequency), 440.0, 440.0 * 0.02);
  EXPECT_EQ(owner.clip->poll(), 0);
  EXPECT_GE(owner.clip->get_pos(), 0);
  // Together with the first wait this makes 1050 ms, well past the 0.6 second note, so the clip
  // must report its end.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(owner.clip->poll(), 1) << "the MIDI has ended";
}

// What the streams cannot do ends the game with an internal error, and so
// does a MIDI file that the MIDI player refuses to play (here: its patch
// cannot be loaded).
TEST_F(SoundClip, WhatAClipCannotDoEndsTheGame) {
  base::set_throwing_exit_handler();
  testkit::write_file("speech.mp3", testkit::mp3_tone(440, 0.5));
  testkit::write_file("speech.ogg", testkit::ogg_tone(440, 0.5));
  {
    ClipOwner mp3(audio::load_mp3_stream_clip("speech.mp3", 200));
    ASSERT_NE(mp3.clip, nullptr);
    EXPECT_EQ(testkit::fatal_message_of([&] { mp3.clip->seek(100); }), "Tried to seek an mp3stream");
    ClipOwner ogg(audio::load_ogg_stream_clip("speech.ogg", 200));
    ASSERT_NE(ogg.clip, nullptr);
    EXPECT_EQ(testkit::fatal_message_of([&] { ogg.clip->seek(100); }),
              "Attempted to seek an oggstream; operation not permitted");
    EXPECT_EQ(testkit::fatal_message_of([&] { ogg.clip->restart(); }),
              "Attempted to restart OGG not currently supported");
  }

  const std::string patches = core::SetupConfig{}.midi_patches;
  ASSERT_EQ(access(patches.c_str(), R_OK), 0) << patches << " missing: scripts/install-deps.sh installs freepats";
  ASSERT_TRUE(testkit::start_capture_sound_with_midi(patches.c_str()));
  // The synthesiser loads a tune's patches when it is played, from the patch
  // set the configuration names: now a set that is not there.
  const std::string missing = "[sound]\npatches = " + dir_.file("no-such-patches.cfg") + "\n";
  override_config_data(missing.data(), static_cast<int>(missing.size()));
  testkit::write_file("organ.mid", testkit::midi_file(19, 60, 0.5));  // a program no other test plays
  SOUNDCLIP* clip = nullptr;
  EXPECT_EQ(testkit::fatal_message_of([&] { clip = audio::load_midi_clip("organ.mid", 0); }),
            "Error attempting to play MIDI file");
  EXPECT_EQ(clip, nullptr);
  const std::string good = "[sound]\npatches = " + platform::prepare_midi_patch_list(patches) + "\n";
  override_config_data(good.data(), static_cast<int>(good.size()));
  base::set_exit_handler(nullptr);
}

// A clip that does not loop reports done once its sound has ended, and not
// before; one that loops plays on.
TEST_F(SoundClip, AClipIsDoneWhenItsSoundEndsAndLoopsPlayOn) {
  // An Ogg file that ends exactly on a 32768-byte chunk border.
  std::vector<uint8_t> border = testkit::ogg_tone(440, 4.0);
  // The file has to be smaller than two chunks of 32768 bytes, so that the resize below pads it
  // with zeros and does not cut off sound.
  ASSERT_LT(border.size(), 65536u);
  border.resize(65536, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::function<SOUNDCLIP*(const char*)> load;
    double seconds;  // of sound; 0 loops
  };
  // Both loop settings are covered for WAV, Ogg and modules. The length of the short module is 16
  // * 0.02 = 0.32 seconds.
  const Case cases[] = {
      {"short.wav", testkit::wav_file(testkit::tone_pcm(440, 0.3, 22050, 1), 22050, 1),
       [](const char* n) { return audio::load_wav_clip(n, 200, 0); }, 0.3},
      {"short.voc", testkit::voc_file(testkit::tone_pcm(440, 0.3, 20000, 1), 20000, 1),
       [](const char* n) { return audio::load_wav_clip(n, 200, 0); }, 0.3},
      {"short.ogg", testkit::ogg_tone(440, 0.5), [](const char* n) { return audio::load_static_ogg_clip(n, 200, 0); }, 0.5},
      {"short.mp3", testkit::mp3_tone(440, 0.5), [](const char* n) { return audio::load_static_mp3_clip(n, 200, 0); }, 0.5},
      {"tiny.mp3", testkit::mp3_tone(440, 0.05), [](const char* n) { return audio::load_mp3_stream_clip(n, 200); }, 0.05},
      {"border.ogg", border, [](const char* n) { return audio::load_ogg_stream_clip(n, 200); }, 4.0},
      {"long.mp3", testkit::mp3_tone(440, 2.5), [](const char* n) { return audio::load_mp3_stream_clip(n, 200); }, 2.5},
      {"short.mod", testkit::mod_file(1, 16), [](const char* n) { return audio::load_mod_clip(n, 0); }, 16 * 0.02},
      {"loop.wav", testkit::wav_file(testkit::tone_pcm(440, 0.3, 22050, 1), 22050, 1),
       [](const char* n) { return audio::load_wav_clip(n, 200, 1); }, 0},
      {"loop.ogg", testkit::ogg_tone(440, 0.5), [](const char* n) { return audio::load_static_ogg_clip(n, 200, 1); }, 0},
      {"loop.mod", testkit::mod_file(1, 16), [](const char* n) { return audio::load_mod_clip(n, 1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::write_file(c.name, c.file);
    ClipOwner owner(c.load(c.name));
    ASSERT_NE(owner.clip, nullptr);
    // The limit is the length of the sound plus one second, or two seconds for a loop. A clip that
    // never reports its end therefore stops here and fails the check on done.
    const int limit = static_cast<int>(((c.seconds > 0 ? c.seconds : 1.0) + 1.0) * platform::kFrequency);
    long frames = 0;
    std::vector<int16_t> heard = testkit::channel(testkit::capture_until(limit, [&] {
      // The clip is polled before each block, and frames counts the blocks mixed while it was
      // still playing. At the end this is the time at which the clip said it was done.
      if (owner.clip->poll()) return false;
      frames += platform::kBlockFrames;
      return true;
    }), 0);
    if (c.seconds == 0) {
      EXPECT_EQ(owner.clip->done, 0);
      // A loop must last until the limit, give or take one block.
      EXPECT_GE(frames, limit - platform::kBlockFrames);
      EXPECT_LT(testkit::longest_quiet(heard, 4096), 2048) << "a loop has no gap";
      continue;
    }
    EXPECT_EQ(owner.clip->done, 1);
    // A clip must not be done before nine tenths of its sound have played: 0.3 seconds are 13230
    // frames, so it may end at 11907 at the earliest. The upper bound leaves room for buffers that
    // still have to play out.
    EXPECT_GE(frames, static_cast<long>(c.seconds * platform::kFrequency * 0.9));
    EXPECT_LE(frames, static_cast<long>(c.seconds * platform::kFrequency) + 3 * 16384);
  }
}

TEST_F(SoundClip, ARestartedWavePlaysOnceAndAStoppedChannelFreesItsVoice) {
  testkit::write_file("loop.wav", testkit::wav_file(testkit::tone_pcm(440, 0.2, 22050, 1), 22050, 1));
  SOUNDCLIP* clip = audio::load_wav_clip("loop.wav", 200, 1);
  ASSERT_NE(clip, nullptr);
  // From here on the channel owns the clip, so no ClipOwner is used; StopChannel frees it.
  audio::sound_channels[3] = clip;
  // The voice number has to be read now, because the clip no longer exists when the voice is
  // checked after StopChannel.
  const int voice = clip->get_voice();
  ASSERT_GE(voice, 0);
  // The clip was loaded as a loop, yet after restart it plays once and ends. Without that, the
  // capture below would run for its full second and done would stay 0.
  clip->restart();
  testkit::capture_until(platform::kFrequency, [clip] { return clip->poll() == 0; });
  EXPECT_EQ(clip->done, 1);
  audio::poll_sound_channels();  // done clips are left alone
  EXPECT_EQ(audio::sound_channels[3], clip);
  audio::StopChannel(3);
  EXPECT_EQ(audio::sound_channels[3], nullptr);
  EXPECT_EQ(voice_check(voice), nullptr) << "the voice is free again";
  audio::StopChannel(3);  // an empty channel stays empty
  audio::StopChannel(7);  // outside the channels: nothing
}

TEST_F(SoundClip, WaveMillisecondsFollowTheSampleRate) {
  struct Case {
    int rate;
    int frames;
    int length_ms;
  };
  // The length is frames * 1000 / rate: 44100 frames at 22050 Hz give 2000. The last row is the
  // exception: for a rate as low as 50 Hz the clip reports 0.
  for (const Case& c : {Case{22050, 44100, 2000}, Case{44100, 22050, 500}, Case{50, 100, 0}}) {
    SCOPED_TRACE(c.rate);
    testkit::write_file("t.wav", testkit::wav_file(std::vector<int16_t>(c.frames, 1000), c.rate, 1));
    ClipOwner owner(audio::load_wav_clip("t.wav", 200, 0));
    ASSERT_NE(owner.clip, nullptr);
    EXPECT_EQ(owner.clip->get_length_ms(), c.length_ms);
  }
  testkit::write_file("t.wav", testkit::wav_file(testkit::tone_pcm(440, 2.0, 22050, 1), 22050, 1));
  ClipOwner owner(audio::load_wav_clip("t.wav", 200, 0));
  // Nothing polls the clip here; a wave advances with the mixer alone, so half a second of output
  // puts it near 500 ms.
  testkit::capture(platform::kFrequency / 2, [] {});
  EXPECT_NEAR(owner.clip->get_pos_ms(), 500, 30);
}

// A seek lands on the frame at or just before the place asked for, and the
// position never passes the length, whether after a seek, at one beyond the
// end, or while the last frames play. MP3 and Ogg clips seek in
// milliseconds, a WAV stream in sample frames.
TEST_F(SoundClip, SeeksLandWithinAFrameAndNeverPassTheLength) {
  const double seconds = 20;
  struct Kind {
    const char* name;
    std::vector<uint8_t> file;
    std::function<SOUNDCLIP*(const char*)> load;
    int frame;   // what a position counts, in the seek's unit
    int length;  // in the seek's unit; 0: the clip's length in milliseconds
  };
  const Kind kinds[] = {
      {"long.mp3", testkit::mp3_tone(660, seconds), [](const char* n) { return audio::load_static_mp3_clip(n, 200, 0); },
       27, 0},  // 1152 samples at 44.1 kHz: 26.1 ms
      {"long.ogg", testkit::ogg_tone(440, seconds), [](const char* n) { return audio::load_static_ogg_clip(n, 200, 0); },
       1, 0},  // sample-exact, milliseconds truncated
      {"long.wav", testkit::wav_file(testkit::tone_pcm(440, seconds, 22050, 1), 22050, 1),
       [](const char* n) { return audio::load_wav_stream_clip(n, 200, 0); }, 0, static_cast<int>(seconds * 22050)},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    testkit::write_file(k.name, k.file);
    ClipOwner owner(k.load(k.name));
    SOUNDCLIP* clip = owner.clip;
    ASSERT_NE(clip, nullptr);
    const int length_ms = clip->get_length_ms();
    EXPECT_NEAR(length_ms, seconds * 1000, 100);
    const int length = k.length ? k.length : length_ms;
    for (int target : {0, 1, 777, 10000, length / 2, length - 30, length - 1, length, length + 1, length + 5000}) {
      SCOPED_TRACE(target);
      clip->seek(length / 4);
      const int before = clip->get_pos();
      clip->seek(target);
      const int pos = clip->get_pos();
      EXPECT_LE(pos, length);
      EXPECT_LE(clip->get_pos_ms(), length_ms);
      if (target < length) {
        EXPECT_LE(pos, target);
        EXPECT_GE(pos, target - k.frame);
      } else {
        // Refused, or the last frame, which ends at the length.
        EXPECT_TRUE(pos == before || pos >= length - k.frame) << pos;
      }
    }
    // The last half second plays out without the position passing the length.
    clip->seek(length - length / 40);
    for (int block = 0; block < 200 && !clip->done; block++) {
      testkit::capture(platform::kBlockFrames, [clip] { clip->poll(); });
      ASSERT_LE(clip->get_pos(), length);
      ASSERT_LE(clip->get_pos_ms(), length_ms);
    }
    EXPECT_EQ(clip->done, 1);
  }
}

TEST_F(SoundClip, StreamsPlayTwentyLouderUpToTheTop) {
  testkit::write_file("s.ogg", testkit::ogg_tone(440, 1.0));
  testkit::write_file("s.mp3", testkit::mp3_tone(440, 1.0));
  for (const char* name : {"s.ogg", "s.mp3"}) {
    SCOPED_TRACE(name);
    const bool ogg = std::string(name) == "s.ogg";
    auto load = [&](int v) { return ogg ? audio::load_ogg_stream_clip(name, v) : audio::load_mp3_stream_clip(name, v); };
    // At loading, 20 is added when the sum still fits: 230 becomes 250, but 240 would pass 255 and
    // stays 240. set_volume treats the top differently: it holds 240 + 20 at 255. The values are
    // read from the mixer's voice, not from the clip.
    for (auto [asked, played] : {std::pair{230, 250}, std::pair{240, 240}, std::pair{100, 120}}) {
      ClipOwner owner(load(asked));
      ASSERT_NE(owner.clip, nullptr);
      EXPECT_EQ(voice_get_volume(owner.clip->get_voice()), played) << asked;
      owner.clip->set_volume(240);
      EXPECT_EQ(voice_get_volume(owner.clip->get_voice()), 255);
    }
  }
}

TEST_F(SoundClip, DamagedFilesAreRefusedWithoutHarm) {
  const std::vector<uint8_t> wav = testkit::wav_file(testkit::tone_pcm(440, 0.2, 22050, 1), 22050, 1);
  const std::vector<uint8_t> voc = testkit::voc_file(testkit::tone_pcm(440, 0.2, 20000, 1), 20000, 1);
  const std::vector<uint8_t> mid = testkit::midi_file(0, 60, 0.5);
  const std::vector<uint8_t> xm = testkit::xm_file();
  // Both helpers take the file by value and return the changed copy, so the good originals serve
  // for every row.
  auto cut = [](std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
  };
  auto poke = [](std::vector<uint8_t> v, size_t at, uint8_t b) {
    v[at] = b;
    return v;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // Most rows break one thing in an otherwise valid file, so the refusal can be traced to one
  // check in the loader. The extension matters, as the loop below picks the loader by it.
  const Case refused[] = {
      {"empty.wav", {}},
      {"head.wav", cut(wav, 30)},                  // the format chunk cut short
      {"nofmt.wav", poke(wav, 12, 'X')},           // no format chunk
      {"codec.wav", poke(wav, 20, 3)},             // not PCM
      {"head.voc", cut(voc, 20)},                  // no data offset
      {"block.voc", cut(voc, 29)},                 // a block header cut short
      {"offset.voc", poke(voc, 20, 0xF0)},         // the data offset outside the file
      {"codec.voc", poke(voc, 31, 2)},             // an ADPCM codec
      {"tracks.mid", poke(mid, 11, 40)},           // more tracks than there are
      {"track.mid", cut(mid, mid.size() - 3)},     // the track runs past the end
      {"event.mid", poke(mid, 23, 0x01)},          // data before any status byte
      {"division.mid", poke(mid, 12, 0x80)},       // SMPTE time
      {"noend.mid", poke(mid, mid.size() - 2, 0x3F)},  // no end-of-track event
      {"junk.xm", cut(xm, 70)},                    // the header and nothing else
      {"nochannels.xm", poke(poke(xm, 68, 0), 69, 0)},  // no channel to play (the player never ends it)
      {"junk.ogg", std::vector<uint8_t>(5000, 0x4F)},
      {"junk.mp3", std::vector<uint8_t>(5000, 0x11)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    testkit::write_file(c.name, c.file);
    const std::string n = c.name;
    SOUNDCLIP* clip = nullptr;
    if (n.find(".wav") != std::string::npos || n.find(".voc") != std::string::npos) {
      clip = audio::load_wav_clip(c.name, 200, 0);
    } else if (n.find(".mid") != std::string::npos) {
      clip = audio::load_midi_clip(c.name, 0);
    } else if (n.find(".xm") != std::string::npos) {
      clip = audio::load_mod_clip(c.name, 0);
    } else if (n.find(".ogg") != std::string::npos) {
      // A format with two loaders goes through both, because the stream loader sees the file in
      // chunks and the static one reads it whole.
      EXPECT_EQ(audio::load_ogg_stream_clip(c.name, 200), nullptr);
      clip = audio::load_static_ogg_clip(c.name, 200, 0);
    } else {
      EXPECT_EQ(audio::load_mp3_stream_clip(c.name, 200), nullptr);
      clip = audio::load_static_mp3_clip(c.name, 200, 0);
    }
    EXPECT_EQ(clip, nullptr);
    // In a round that passes the clip is null here, so this call also shows that free_clip accepts
    // null. If a damaged file was loaded after all, it is freed.
    audio::free_clip(clip);
  }
  EXPECT_EQ(audio::load_wav_clip("missing.wav", 200, 0), nullptr);
  EXPECT_EQ(audio::load_midi_clip("missing.mid", 0), nullptr);
  EXPECT_EQ(audio::load_mod_clip("missing.mod", 0), nullptr);

  // A MIDI header longer than its six bytes is read by its stored length.
  std::vector<uint8_t> long_header = mid;
  // The header length is a big-endian number in bytes 4 to 7, so its low byte becomes 38. The 32
  // extra bytes go in at 14, right behind the six standard ones, and the track now starts at 46. A
  // loader that assumed six bytes would look for the track inside the filler.
  long_header[7] = 6 + 32;
  long_header.insert(long_header.begin() + 14, 32, 0x4D);
  testkit::write_file("header.mid", long_header);
  {
    ClipOwner midi(audio::load_midi_clip("header.mid", 0));
    EXPECT_NE(midi.clip, nullptr);
  }

  // A data chunk that claims more than the file holds plays what is there.
  std::vector<uint8_t> longer = wav;
  // Bytes 40 to 43 hold the size of the data chunk, low byte first. The chunk now claims at least
  // 16777215 bytes, while the file holds 4410 samples, or 8820 bytes.
  longer[40] = 0xFF;
  longer[41] = 0xFF;
  longer[42] = 0xFF;
  testkit::write_file("long.wav", longer);
  ClipOwner owner(audio::load_wav_clip("long.wav", 200, 0));
  ASSERT_NE(owner.clip, nullptr);
  // The length comes from the samples that are there: 4410 at 22050 Hz are 200 ms.
  EXPECT_EQ(owner.clip->get_length_ms(), 200);
}

}  // namespace
