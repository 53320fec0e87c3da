// Spoken lines through the capture driver: the voice clip of a line comes
// from the speech archive by the speaker's name and the line number, is
// heard over the lowered music, and the music comes back 20 timer ticks
// after the line; the lip-sync table of the archive, its checks, and the
// frames it gives as the clip plays; the speech commands and their checks.
#include <allegro.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_clip.h"
#include "audio/sound_config.h"
#include "audio/speech.h"
#include "audio/speech_commands.h"
#include "base/fatal.h"
#include "core/setup_file.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "data/stream.h"
#include "platform/frame_clock.h"
#include "platform/sound_capture.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "sound_env.h"
#include "testkit/archive_writer.h"
#include "testkit/audio_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"
#include "testkit/sound_file_writer.h"
#include "testkit/speech_writer.h"
#include "testkit/tempdir.h"

namespace {

using audio::sound_channels;
script::PlayState& ps() { return script::play_state; }

std::vector<uint8_t> wav_of(double hz, double seconds) {
  return testkit::wav_file(testkit::tone_pcm(hz, seconds, 22050, 1), 22050, 1);
}

class SpeechVoice : public ::testing::Test {
 protected:
  testkit::InstalledSoundHost sound_host_;
  void SetUp() override {
    REQUIRE_CAPTURE_SOUND();
    base::set_throwing_exit_handler();
    audio::sound_config = audio::SoundConfig{};
    data::game_definition.reset();
    data::current_room.options[data::kRoomOptionMusicVolume] = 0;
    ps().cur_music_number = -1;
    ps().music_repeat = 1;
    ps().music_master_volume = 160;
    ps().music_queue_size = 0;
    ps().skipping_cutscene = 0;
    ps().skip_until_char_stops = -1;
    ps().music_vox_available = 0;
    ps().silent_midi = 0;
    ps().voice_mode = 1;
    ps().speech_volume = 255;
    ps().speech_music_drop = 60;
    ps().speech_style_switch = 0;
    std::memset(chars_, 0, sizeof chars_);
    const char* names[] = {"EGO", "EGOBERT", "/etc", ""};
    for (int i = 0; i < 4; i++) std::strcpy(chars_[i].script_name, names[i]);
    script::characters = chars_;
    data::game_definition.character_count = 4;
    platform::music_restore_countdown.counter.store(0);
    platform::music_restore_countdown.target = 0;
    data::set_archive_data_dir(dir_.path());
    audio::set_speech_archive_name("speech.vox");
  }
  void TearDown() override {
    audio::reset_music_state();
    audio::reset_speech();
    platform::music_restore_countdown.counter.store(0);
    platform::music_restore_countdown.target = 0;
    script::characters = nullptr;
    data::game_definition.reset();
    base::set_exit_handler(nullptr);
  }
  void write_speech(const testkit::ArchiveSpec& vox) { testkit::write_archive(dir_.path(), "speech.vox", vox); }
  // One game frame: the frame's sound step, then a frame's worth of mixing.
  std::vector<int16_t> frame() {
    audio::update_sound_and_music();
    return testkit::channel(testkit::capture(1024, [] { audio::poll_sound_channels(); }), 0);
  }
  int music_volume() {
    auto* c = dynamic_cast<audio::MYSTATICOGG*>(sound_channels[0]);
    return c ? c->vol : -1;
  }
  void play_music() {
    testkit::write_file(dir_.file("music1.ogg"), testkit::ogg_tone(440, 4));
    audio::PlayMusic(1);
    ASSERT_EQ(music_volume(), 160);
  }
  data::Character chars_[4];
  testkit::TempDir dir_;
  testkit::ScopedChdir in_{dir_.path()};
};

TEST_F(SpeechVoice, ALineIsHeardOverTheLoweredMusicWhichComesBackTwentyTicksAfterIt) {
  write_speech(testkit::ArchiveSpec().add("EGO12.WAV", wav_of(660, 0.5)));
  play_music();
  for (int i = 0; i < 4; i++) frame();
  const double music_alone = testkit::tone_level(frame(), platform::kFrequency, 440);
  ASSERT_GT(music_alone, 500);

  audio::start_speech_voice(0, 12);
  ASSERT_NE(dynamic_cast<audio::MYWAVE*>(sound_channels[audio::kSpeechChannel]), nullptr);
  EXPECT_EQ(ps().music_master_before_speech, 160);
  EXPECT_EQ(ps().music_master_volume, 100);
  EXPECT_EQ(music_volume(), 100);
  frame();
  const std::vector<int16_t> during = frame();
  EXPECT_GT(testkit::tone_level(during, platform::kFrequency, 660), 500);
  EXPECT_NEAR(testkit::tone_level(during, platform::kFrequency, 440) / music_alone, 100.0 / 160.0, 0.1);

  // The clip runs out; speech_clip_done tells so.
  int frames = 0;
  while (!audio::speech_clip_done() && frames < 100) {
    frame();
    frames++;
  }
  EXPECT_TRUE(audio::speech_clip_done());
  EXPECT_NEAR(frames, 0.5 * platform::kFrequency / 1024, 3);

  audio::stop_speech_voice();
  EXPECT_EQ(sound_channels[audio::kSpeechChannel], nullptr);
  EXPECT_EQ(ps().music_master_volume, 160);
  for (int tick = 1; tick <= 20; tick++) {
    platform::frame_timer_tick();
    audio::poll_sound_channels();
    EXPECT_EQ(music_volume(), tick < 20 ? 100 : 160) << tick;
  }
  EXPECT_NEAR(testkit::tone_level(frame(), platform::kFrequency, 440) / music_alone, 1.0, 0.1);
  // A second stop finds no clip and changes nothing.
  ps().music_master_volume = 150;
  audio::stop_speech_voice();
  EXPECT_EQ(ps().music_master_volume, 150);
}

// MIDI music started after a silent MIDI takes the library's one MIDI player
// over; the silent MIDI's clip stays on the speech channel until a line stops
// it, and stopping it leaves the music playing.
TEST_F(SpeechVoice, MidiMusicGoesOnThroughALineAfterASilentMidi) {
  const std::string patches = core::SetupConfig{}.midi_patches;
  ASSERT_EQ(access(patches.c_str(), R_OK), 0) << patches << " missing: scripts/install-deps.sh installs freepats";
  ASSERT_TRUE(testkit::start_capture_sound_with_midi(patches.c_str()));
  testkit::write_file(dir_.file("music6.mid"), testkit::midi_file(0, 60, 1.0));
  testkit::write_file(dir_.file("music5.mid"), testkit::midi_file(79, 69, 20.0));  // an ocarina at 440 Hz
  write_speech(testkit::ArchiveSpec().add("EGO12.WAV", wav_of(660, 0.5)));
  audio::PlaySilentMIDI(6);
  ASSERT_NE(dynamic_cast<audio::MYMIDI*>(sound_channels[audio::kSpeechChannel]), nullptr);
  audio::PlayMusic(5);
  ASSERT_EQ(audio::current_music_type, audio::kMusicMidi);
  // The MIDI player keeps real time: let it reach the note.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  for (int i = 0; i < 4; i++) frame();
  const double music_alone = testkit::tone_level(frame(), platform::kFrequency, 440);
  ASSERT_GT(music_alone, 300);

  audio::start_speech_voice(0, 12);
  ASSERT_NE(dynamic_cast<audio::MYWAVE*>(sound_channels[audio::kSpeechChannel]), nullptr);
  frame();
  const std::vector<int16_t> during = frame();
  EXPECT_GT(testkit::tone_level(during, platform::kFrequency, 660), 300);
  EXPECT_GT(testkit::tone_level(during, platform::kFrequency, 440), music_alone * 0.3) << "the music goes on";
  EXPECT_EQ(audio::IsMusicPlaying(), 1);
  audio::stop_speech_voice();
  frame();
  EXPECT_GT(testkit::tone_level(frame(), platform::kFrequency, 440), music_alone * 0.3);
  EXPECT_EQ(audio::IsMusicPlaying(), 1);
}

// The clip's name: four letters of the speaker's script name (or NARR) and
// the line number; tried as WAV, then Ogg, then MP3.
TEST_F(SpeechVoice, TheClipIsFoundByNameInTheFixedOrder) {
  testkit::ArchiveSpec vox;
  vox.add("EGO1.WAV", wav_of(660, 0.3)).add("EGO1.ogg", testkit::ogg_tone(660, 0.3)).add("EGO1.mp3", testkit::mp3_tone(660, 0.3));
  vox.add("EGO2.ogg", testkit::ogg_tone(660, 0.3)).add("EGO2.mp3", testkit::mp3_tone(660, 0.3));
  vox.add("EGO3.mp3", testkit::mp3_tone(660, 0.3));
  vox.add("NARR4.ogg", testkit::ogg_tone(660, 0.3));
  vox.add("EGOB5.WAV", wav_of(660, 0.3));
  vox.add("etc6.WAV", wav_of(660, 0.3)).add("6.WAV", wav_of(660, 0.3)).add("7.WAV", wav_of(660, 0.3));
  write_speech(vox);
  enum Kind { kNone, kWav, kOgg, kMp3 };
  struct Case {
    int character, line;
    Kind kind;
  };
  const Case cases[] = {
      {0, 1, kWav}, {0, 2, kOgg}, {0, 3, kMp3}, {0, 4, kNone}, {-1, 4, kOgg}, {1, 5, kWav},
      // A script name that is no plain member name, a character the game
      // does not have, and a bad narrator index play nothing.
      {2, 6, kNone}, {4, 6, kNone}, {-2, 6, kNone}, {1000000, 6, kNone},
      // An empty script name leaves only the number.
      {3, 7, kWav},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.character << " " << c.line);
    audio::start_speech_voice(c.character, c.line);
    audio::SOUNDCLIP* clip = sound_channels[audio::kSpeechChannel];
    EXPECT_EQ(dynamic_cast<audio::MYWAVE*>(clip) != nullptr, c.kind == kWav);
    EXPECT_EQ(dynamic_cast<audio::MYOGG*>(clip) != nullptr, c.kind == kOgg);
    EXPECT_EQ(dynamic_cast<audio::MYMP3*>(clip) != nullptr, c.kind == kMp3);
    if (clip) {
      std::vector<int16_t> heard;
      for (int i = 0; i < 4; i++) heard = frame();
      EXPECT_NEAR(testkit::tone_frequency(heard, platform::kFrequency), 660, 10);
    }
    // A missing clip leaves the music as it was.
    EXPECT_EQ(ps().music_master_volume, clip ? 100 : 160);
    audio::stop_speech_voice();
    EXPECT_EQ(ps().music_master_volume, 160);
  }
}

// Nothing is opened with voices off or unavailable, while a cutscene is
// skipped or without a speech archive; the speech channel is stopped all the
// same (a silent MIDI there too).
TEST_F(SpeechVoice, WithoutVoicesTheSpeechChannelIsOnlyStopped) {
  write_speech(testkit::ArchiveSpec().add("EGO1.WAV", wav_of(660, 0.5)));
  testkit::write_file(dir_.file("other.wav"), wav_of(880, 0.5));
  struct Case {
    int voice_mode, skipping;
    const char* archive;
    bool plays;
  };
  const Case cases[] = {
      {1, 0, "speech.vox", true}, {2, 0, "speech.vox", true}, {0, 0, "speech.vox", false},
      {-2, 0, "speech.vox", false}, {1, 1, "speech.vox", false}, {1, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.voice_mode << " " << c.skipping << " '" << c.archive << "'");
    sound_channels[audio::kSpeechChannel] = audio::load_wav_clip("other.wav", 255, 0);
    ASSERT_NE(sound_channels[audio::kSpeechChannel], nullptr);
    ps().voice_mode = c.voice_mode;
    ps().skipping_cutscene = c.skipping;
    audio::set_speech_archive_name(c.archive);
    audio::start_speech_voice(0, 1);
    EXPECT_EQ(sound_channels[audio::kSpeechChannel] != nullptr, c.plays);
    ps().skipping_cutscene = 0;
    audio::StopChannel(audio::kSpeechChannel);
  }
}

// The music drops by the speech drop, or to its magnitude when negative.
TEST_F(SpeechVoice, TheMusicDropsWhileALinePlays) {
  write_speech(testkit::ArchiveSpec().add("EGO1.WAV", wav_of(660, 1)));
  play_music();
  struct Case {
    int drop, master, volume;
  };
  const Case cases[] = {{60, 100, 100}, {-40, 40, 40}, {0, 160, 160}, {200, -40, 0}, {-300, 300, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    ps().speech_music_drop = c.drop;
    audio::start_speech_voice(0, 1);
    EXPECT_EQ(ps().music_master_volume, c.master);
    EXPECT_EQ(music_volume(), c.volume);
    audio::stop_speech_voice();
    EXPECT_EQ(ps().music_master_volume, 160);
  }
}

// Speech style 2 becomes 1 for a voiced line when the switch is on, and
// comes back after it.
TEST_F(SpeechVoice, TheSpeechStyleSwitchHoldsForTheLine) {
  write_speech(testkit::ArchiveSpec().add("EGO1.WAV", wav_of(660, 1)));
  data::game_definition.options[data::kOptionSpeechStyle] = 2;
  ps().speech_style_switch = 1;
  audio::start_speech_voice(0, 1);
  EXPECT_EQ(data::game_definition.options[data::kOptionSpeechStyle], 1);
  EXPECT_EQ(ps().speech_style_switch, 2);
  audio::stop_speech_voice();
  EXPECT_EQ(data::game_definition.options[data::kOptionSpeechStyle], 2);
  EXPECT_EQ(ps().speech_style_switch, 1);
  ps().speech_style_switch = 0;
  audio::start_speech_voice(0, 1);
  EXPECT_EQ(data::game_definition.options[data::kOptionSpeechStyle], 2);
}

// The table keeps what the file says, within its bounds.
TEST_F(SpeechVoice, TheLipSyncTableIsCheckedAgainstItsBytes) {
  testkit::LipSyncSpec a{"EGO12", {100, 200}, {1, 2}, {}};
  testkit::LipSyncSpec many{"MANY", {1}, {1}, 150};
  testkit::LipSyncSpec negative{"NEG", {1}, {1}, -3};
  testkit::LipSyncSpec full{"ABCDEFGHIJKLMNOPQ", {1}, {1}, {}};  // no NUL in its 16 bytes
  const std::vector<uint8_t> records = [&] {
    std::vector<uint8_t> r;
    for (const auto* e : {&a, &many, &negative, &full}) {
      std::vector<uint8_t> one = testkit::lip_sync_record(*e);
      r.insert(r.end(), one.begin(), one.end());
    }
    return r;
  }();
  ASSERT_TRUE(audio::store_lip_sync_table(4, records));
  const auto& table = audio::lip_sync_table();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_STREQ(table[0].name, "EGO12");
  EXPECT_EQ(table[0].step_count, 2);
  EXPECT_EQ(table[0].end_times[1], 200);
  EXPECT_EQ(table[0].frames[1], 2);
  EXPECT_EQ(table[1].step_count, 100);
  EXPECT_EQ(table[2].step_count, 0);
  EXPECT_STREQ(table[3].name, "ABCDEFGHIJKLMNOP");

  // A count that does not match the bytes leaves no table.
  struct Bad {
    int count;
    size_t bytes;
  };
  for (const Bad& b : {Bad{5, records.size()}, Bad{3, records.size()}, Bad{-1, records.size()},
                       Bad{1, 619}, Bad{0, 620}, Bad{0x7FFFFFFF, 620}}) {
    SCOPED_TRACE(b.count);
    audio::store_lip_sync_table(4, records);
    std::vector<uint8_t> part(records.begin(), records.begin() + static_cast<long>(std::min(b.bytes, records.size())));
    EXPECT_FALSE(audio::store_lip_sync_table(b.count, part));
    EXPECT_TRUE(audio::lip_sync_table().empty());
  }
  EXPECT_TRUE(audio::store_lip_sync_table(0, {}));
}

// The file: format 1 with a count the file holds is read; another format,
// a count beyond the file's records or a file cut short gives no table.
TEST_F(SpeechVoice, TheLipSyncFileIsReadOnlyInItsOwnFormat) {
  const std::vector<testkit::LipSyncSpec> two = {testkit::LipSyncSpec{"EGO1", {100}, {1}, {}},
                                                 testkit::LipSyncSpec{"EGO2", {200}, {2}, {}}};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool read;
    size_t entries;
  };
  std::vector<uint8_t> cut = testkit::lip_sync_file(two);
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"both entries", testkit::lip_sync_file(two), true, 2},
      {"no entries", testkit::lip_sync_file({}), true, 0},
      {"format 2", testkit::lip_sync_file(two, 2), false, 0},
      {"three counted", testkit::lip_sync_file(two, 1, 3), false, 0},
      {"a negative count", {1, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}, false, 0},
      {"the last byte missing", cut, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    audio::store_lip_sync_table(1, testkit::lip_sync_record(two[0]));
    data::DataReader in(c.file.data(), c.file.size(), "syncdata.dat");
    bool read = false;
    try {
      read = audio::read_lip_sync_file(in);
    } catch (const data::DataError&) {
    }
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(audio::lip_sync_table().size(), c.entries);
  }
}

// A line whose name is in the table (in any case) steps through its frames
// by the clip's position: one step a frame at most, the default frame after
// the last step; lip sync from the text is turned off.
TEST_F(SpeechVoice, LipSyncFramesFollowTheClipsPosition) {
  write_speech(testkit::ArchiveSpec().add("EGO12.WAV", wav_of(660, 1.0)).add("EGO13.WAV", wav_of(660, 0.3)));
  const testkit::LipSyncSpec entry{"ego12", {100, 250, 400}, {3, 5, 2}, {}};
  const std::vector<uint8_t> file = testkit::lip_sync_file({testkit::LipSyncSpec{"OTHER", {10}, {1}, {}}, entry});
  ASSERT_TRUE(audio::store_lip_sync_table(2, std::vector<uint8_t>(file.begin() + 8, file.end())));
  data::game_definition.default_lipsync_frame = 7;
  data::game_definition.options[data::kOptionTextLipSync] = 1;

  audio::start_speech_voice(0, 12);
  ASSERT_EQ(audio::current_lip_sync_entry(), 1);
  EXPECT_EQ(data::game_definition.options[data::kOptionTextLipSync], 0);
  struct Step {
    int ms_before;
    int frame;  // -1: no change
  };
  std::vector<Step> steps;
  for (int i = 0; i < 40; i++) {
    const int ms = sound_channels[audio::kSpeechChannel]->get_pos_ms();
    int f = -1;
    if (!audio::step_lip_sync(&f)) f = -1;
    steps.push_back({ms, f});
    frame();
  }
  // The first frame shows step 0 at once; each later step when the clip has
  // reached the end of the one before.
  ASSERT_EQ(steps[0].frame, 3);
  const int ends[] = {100, 250, 400};
  const int next_frames[] = {5, 2, 7};
  size_t at = 1;
  for (int k = 0; k < 3; k++) {
    while (at < steps.size() && steps[at].frame < 0) {
      EXPECT_LT(steps[at].ms_before, ends[k]) << at;
      at++;
    }
    ASSERT_LT(at, steps.size()) << "step " << k + 1 << " never came";
    EXPECT_GE(steps[at].ms_before, ends[k]);
    EXPECT_EQ(steps[at].frame, next_frames[k]);
    at++;
  }
  for (; at < steps.size(); at++) EXPECT_EQ(steps[at].frame, -1) << at;

  // A line not in the table has no entry; stopping ends the entry.
  audio::start_speech_voice(0, 13);
  EXPECT_EQ(audio::current_lip_sync_entry(), -1);
  audio::start_speech_voice(0, 12);
  EXPECT_EQ(audio::current_lip_sync_entry(), 1);
  audio::StopChannel(audio::kSpeechChannel);
  EXPECT_EQ(audio::current_lip_sync_entry(), -1);
  int f = 0;
  EXPECT_FALSE(audio::step_lip_sync(&f));
}

int32_t call(const char* name, std::vector<int32_t> args) {
  for (const script::ScriptCommand& c : audio::speech_script_commands()) {
    if (std::strcmp(c.name, name) == 0) return c.fn(args.data(), static_cast<int32_t>(args.size()));
  }
  ADD_FAILURE() << name << " is not in the table";
  return 0;
}

TEST_F(SpeechVoice, TheSpeechCommandsCheckTheirArguments) {
  testkit::write_file(dir_.file("v.wav"), wav_of(660, 1));
  struct Case {
    const char* name;
    std::vector<int32_t> args;
    int voice_mode_before;
    const char* fatal;
    int voice_mode_after;
  };
  const Case cases[] = {
      {"SetVoiceMode", {0}, 1, "", 0},
      {"SetVoiceMode", {2}, 0, "", 2},
      {"SetVoiceMode", {0}, -2, "", -1},
      {"SetVoiceMode", {2}, -1, "", -3},
      {"SetVoiceMode", {3}, 1, "!SetVoiceMode: invalid mode number (must be 0,1,2)", 1},
      {"SetVoiceMode", {-1}, 1, "!SetVoiceMode: invalid mode number (must be 0,1,2)", 1},
      {"SetSpeechVolume", {256}, 1, "!SetSpeechVolume: invalid volume - must be from 0-255", 1},
      {"SetSpeechVolume", {-1}, 1, "!SetSpeechVolume: invalid volume - must be from 0-255", 1},
      {"PlaySpeech", {}, 1, "PlaySpeech not yet implemented", 1},
      {"PlaySpeech", {1, 2}, 1, "PlaySpeech not yet implemented", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << (c.args.empty() ? 0 : c.args[0]) << " " << c.voice_mode_before);
    ps().voice_mode = c.voice_mode_before;
    EXPECT_EQ(testkit::fatal_message_of([&] { call(c.name, c.args); }), c.fatal);
    EXPECT_EQ(ps().voice_mode, c.voice_mode_after);
  }
  for (int mode : {-3, -2, -1, 0, 1, 2}) {
    ps().voice_mode = mode;
    EXPECT_EQ(call("IsVoxAvailable", {}), mode >= 0 ? 1 : 0) << mode;
  }
  // The volume reaches the clip on the speech channel and later lines.
  ps().speech_volume = 255;
  call("SetSpeechVolume", {0});
  EXPECT_EQ(ps().speech_volume, 0);
  sound_channels[audio::kSpeechChannel] = audio::load_wav_clip("v.wav", 255, 0);
  ASSERT_NE(sound_channels[audio::kSpeechChannel], nullptr);
  call("SetSpeechVolume", {40});
  EXPECT_EQ(ps().speech_volume, 40);
  EXPECT_EQ(dynamic_cast<audio::MYWAVE*>(sound_channels[audio::kSpeechChannel])->vol, 40);
}

}  // namespace
