// Sound effects on the three effect channels and the ambient sound, heard
// through the capture driver: which channel an effect takes by priority, the
// cached restart, the file order, the ambient volume over the player's
// distance; and every effect, ambient, channel and music command's checks.
#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/ambient.h"
#include "audio/audio_commands.h"
#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_config.h"
#include "audio/sound_effects.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "platform/sound_capture.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "sound_env.h"
#include "testkit/archive_writer.h"
#include "testkit/audio_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"
#include "testkit/sound_file_writer.h"
#include "testkit/tempdir.h"
#include "world/characters_update.h"

namespace {

using audio::sound_channels;
script::PlayState& ps() { return script::play_state; }

std::vector<uint8_t> wav_of(double hz, double seconds) {
  return testkit::wav_file(testkit::tone_pcm(hz, seconds, 22050, 1), 22050, 1);
}

std::string last_debug_line() {
  return base::debug_console_lines[(base::debug_console_head + base::kDebugConsoleSlots - 1) % base::kDebugConsoleSlots]
      .text;
}

int volume_of(int channel) {
  if (auto* w = dynamic_cast<audio::MYWAVE*>(sound_channels[channel])) return w->vol;
  if (auto* o = dynamic_cast<audio::MYSTATICOGG*>(sound_channels[channel])) return o->vol;
  return -1;
}

// Calls the script command `name` as a script would.
int32_t call(const char* name, std::vector<int32_t> args) {
  for (const script::ScriptCommand& c : audio::audio_script_commands()) {
    if (std::string(c.name) == name) return c.fn(args.data(), static_cast<int32_t>(args.size()));
  }
  ADD_FAILURE() << name << " is not registered";
  return 0;
}

class SoundEffects : public ::testing::Test {
 protected:
  testkit::InstalledSoundHost sound_host_;
  // Effects 1 to 5 sound at their own frequencies.
  static constexpr double kHz[6] = {0, 300, 500, 700, 900, 1100};

  void SetUp() override {
    REQUIRE_CAPTURE_SOUND();
    base::set_throwing_exit_handler();
    audio::sound_config = audio::SoundConfig{};
    ps().sound_volume = 255;
    ps().skipping_cutscene = 0;
    ps().cur_music_number = -1;
    ps().music_master_volume = 160;
    ps().music_queue_size = 0;
    ps().silent_midi = 0;
    ps().music_repeat = 1;
    audio::reset_channel_sound_numbers();
    audio::ambient_sound = audio::AmbientSound{};
    data::current_room.width = 320;
    data::current_room.options[data::kRoomOptionMusicVolume] = 0;
    player_.x = 100;
    player_.y = 100;
    saved_player_ = script::player_character;
    script::player_character = &player_;
    for (int n = 1; n <= 5; n++) write("sound" + std::to_string(n) + ".wav", wav_of(kHz[n], 3.0));
  }
  void TearDown() override {
    audio::reset_music_state();
    audio::ambient_sound = audio::AmbientSound{};
    script::player_character = saved_player_;
    ps().skipping_cutscene = 0;
    base::set_exit_handler(nullptr);
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) { testkit::write_file(dir_.file(name), bytes); }
  // About a tenth of a second of what the channels play (left channel).
  std::vector<int16_t> hear(int frames = 4096) {
    testkit::capture(1024, [] { audio::poll_sound_channels(); });
    return testkit::channel(testkit::capture(frames, [] { audio::poll_sound_channels(); }), 0);
  }
  // Which of effects 1 to 5 are heard.
  std::vector<int> heard_effects() {
    std::vector<int16_t> h = hear();
    std::vector<int> out;
    for (int n = 1; n <= 5; n++) {
      if (testkit::tone_level(h, platform::kFrequency, kHz[n]) > 300) out.push_back(n);
    }
    return out;
  }

  data::Character player_{};
  data::Character* saved_player_ = nullptr;
  testkit::TempDir dir_;
  testkit::ScopedChdir in_{dir_.path()};
};

TEST_F(SoundEffects, EffectsTakeFreeChannelsThenReplaceTheLowestPriority) {
  EXPECT_EQ(audio::PlaySound(1), 3);
  EXPECT_EQ(audio::PlaySound(2), 4);
  EXPECT_EQ(audio::PlaySound(3), 5);
  EXPECT_EQ(heard_effects(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(audio::IsSoundPlaying(), 1);
  // Three script effects busy: a frame sound is dropped ...
  EXPECT_EQ(audio::play_sound_on_free_channel(4, audio::kFrameSoundPriority), -1);
  EXPECT_EQ(heard_effects(), (std::vector<int>{1, 2, 3}));
  // ... and a fourth script effect takes channel 3, the first of the ties.
  EXPECT_EQ(audio::PlaySound(5), 3);
  EXPECT_EQ(audio::channel_sound_numbers[3], 5);
  EXPECT_EQ(heard_effects(), (std::vector<int>{2, 3, 5}));
  // A negative sound silences every effect.
  EXPECT_EQ(audio::PlaySound(-1), -1);
  EXPECT_EQ(heard_effects(), std::vector<int>{});
  EXPECT_EQ(audio::IsSoundPlaying(), 0);

  // Which busy channel a new effect replaces, from the priorities playing.
  struct Case {
    int priorities[3];  // of channels 3, 4, 5
    int priority;       // of the new effect
    int channel;        // taken, -1 dropped
  };
  const Case cases[] = {
      {{10, 10, 10}, 10, 3}, {{10, 10, 10}, 2, -1}, {{10, 2, 10}, 2, 4},  {{2, 2, 10}, 2, 3},
      {{10, 10, 2}, 10, 5},  {{5, 3, 3}, 3, 4},     {{5, 3, 3}, 2, -1},   {{10, 10, 10}, 11, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.priorities[0] << c.priorities[1] << c.priorities[2] << " new " << c.priority);
    audio::PlaySound(-1);
    for (int ch = 3; ch <= 5; ch++) {
      ASSERT_EQ(audio::play_sound_on_free_channel(ch - 2, c.priorities[ch - 3]), ch);
      EXPECT_EQ(sound_channels[ch]->priority, c.priorities[ch - 3]);
    }
    EXPECT_EQ(audio::play_sound_on_free_channel(4, c.priority), c.channel);
    for (int ch = 3; ch <= 5; ch++) {
      EXPECT_EQ(audio::channel_sound_numbers[ch], ch == c.channel ? 4 : ch - 2) << ch;
      EXPECT_EQ(sound_channels[ch]->priority, ch == c.channel ? c.priority : c.priorities[ch - 3]) << ch;
    }
  }
  // A finished effect leaves its channel free.
  audio::PlaySound(-1);
  write("sound9.wav", wav_of(800, 0.05));
  EXPECT_EQ(audio::PlaySound(1), 3);
  EXPECT_EQ(audio::PlaySound(9), 4);
  EXPECT_EQ(audio::PlaySound(2), 5);
  hear();
  ASSERT_EQ(sound_channels[4]->done, 1);
  EXPECT_EQ(audio::play_sound_on_free_channel(3, audio::kFrameSoundPriority), 4);
}

TEST_F(SoundEffects, AViewFrameWithASoundPlaysItAtTheFramePriority) {
  data::View v{};
  v.loop_count = 1;
  v.frame_counts[0] = 3;
  for (int f = 0; f < 3; f++) v.frames[0][f].sound = -1;
  v.frames[0][1].sound = 4;
  const std::vector<data::View> saved = data::views;
  data::views = {v};
  world::play_frame_sound(0, 0, 0);
  world::play_frame_sound(0, 0, 2);
  EXPECT_EQ(audio::IsSoundPlaying(), 0) << "frames without a sound play none";
  world::play_frame_sound(0, 0, 1);
  ASSERT_NE(sound_channels[3], nullptr);
  EXPECT_EQ(sound_channels[3]->priority, audio::kFrameSoundPriority);
  EXPECT_EQ(heard_effects(), std::vector<int>{4});
  // Frames outside the view play nothing.
  world::play_frame_sound(0, 0, 3);
  world::play_frame_sound(5, 0, 1);
  world::play_frame_sound(0, 1, 1);
  EXPECT_EQ(sound_channels[4], nullptr);
  // With the script's effects busy on the others, the frame sound takes only
  // the channel its own kind holds.
  audio::PlaySound(1);
  audio::PlaySound(2);
  world::play_frame_sound(0, 0, 1);
  EXPECT_EQ(audio::channel_sound_numbers[3], 4);
  audio::PlaySound(3);
  EXPECT_EQ(audio::channel_sound_numbers[3], 3);
  world::play_frame_sound(0, 0, 1);
  EXPECT_EQ(heard_effects(), (std::vector<int>{1, 2, 3}));
  data::views = saved;
}

TEST_F(SoundEffects, PlaySoundExOnItsChannel) {
  // Music numbers from 1000 on.
  testkit::OggToneSpec tone;
  tone.seconds = 1;
  write("music5.ogg", testkit::ogg_tone(tone));
  EXPECT_EQ(audio::PlaySoundEx(1005, 3), -1);
  EXPECT_EQ(ps().cur_music_number, 5);
  EXPECT_EQ(audio::current_music_type, audio::kMusicOgg);
  EXPECT_EQ(sound_channels[3], nullptr);

  // A negative sound stops the channel.
  ASSERT_EQ(audio::PlaySoundEx(2, 4), 4);
  EXPECT_EQ(audio::PlaySoundEx(-1, 4), -1);
  EXPECT_EQ(sound_channels[4], nullptr);

  // The sound the channel played last restarts its clip, also once done,
  // at the effect volume and keeping its priority.
  write("sound8.wav", wav_of(600, 0.05));
  ASSERT_EQ(audio::PlaySoundEx(8, 4), 4);
  audio::SOUNDCLIP* clip = sound_channels[4];
  clip->priority = 7;
  hear();
  ASSERT_EQ(clip->done, 1);
  ps().sound_volume = 90;
  EXPECT_EQ(audio::PlaySoundEx(8, 4), 4);
  EXPECT_EQ(last_debug_line(), "Playing sound 8 on channel 4; cached");
  EXPECT_EQ(sound_channels[4], clip);
  EXPECT_EQ(clip->done, 0);
  EXPECT_EQ(clip->priority, 7);
  EXPECT_EQ(volume_of(4), 90);
  std::vector<int16_t> again = testkit::channel(testkit::capture(1024, [] { audio::poll_sound_channels(); }), 0);
  EXPECT_GT(testkit::tone_level(again, platform::kFrequency, 600), 100);
  ps().sound_volume = 255;

  // A missing file: the number is kept, nothing plays.
  EXPECT_EQ(audio::PlaySoundEx(99, 5), -1);
  EXPECT_EQ(audio::channel_sound_numbers[5], 99);
  EXPECT_EQ(sound_channels[5], nullptr);
  EXPECT_EQ(last_debug_line(), "FAILED to load sound 99");

  // The formats in their order: Ogg, MP3, WAV, VOC.
  testkit::OggToneSpec ogg;
  ogg.hz = 440;
  write("sound20.ogg", testkit::ogg_tone(ogg));
  write("sound20.wav", wav_of(880, 1));
  write("sound21.wav", wav_of(880, 1));
  write("sound21.voc", testkit::voc_file(testkit::tone_pcm(660, 1, 22050, 1), 22050, 1));
  write("sound22.voc", testkit::voc_file(testkit::tone_pcm(660, 1, 22050, 1), 22050, 1));
  write("sound23.mp3", testkit::mp3_tone(testkit::Mp3ToneSpec{}));
  write("sound23.wav", wav_of(880, 1));
  ASSERT_EQ(audio::PlaySoundEx(20, 3), 3);
  EXPECT_NE(dynamic_cast<audio::MYSTATICOGG*>(sound_channels[3]), nullptr);
  ASSERT_EQ(audio::PlaySoundEx(23, 3), 3);
  EXPECT_NE(dynamic_cast<audio::MYSTATICMP3*>(sound_channels[3]), nullptr);
  ASSERT_EQ(audio::PlaySoundEx(21, 4), 4);
  ASSERT_EQ(audio::PlaySoundEx(22, 5), 5);
  std::vector<int16_t> h = hear();
  EXPECT_GT(testkit::tone_level(h, platform::kFrequency, 880), 300);
  EXPECT_GT(testkit::tone_level(h, platform::kFrequency, 660), 300);

  // While a cutscene is skipped nothing starts.
  ps().skipping_cutscene = 1;
  EXPECT_EQ(audio::PlaySoundEx(1, 3), -1);
  EXPECT_EQ(audio::channel_sound_numbers[3], 23);
  ps().skipping_cutscene = 0;

  // Without digital sound the channel is not even looked at, but music
  // numbers still start music.
  audio::sound_config.no_effects = true;
  EXPECT_EQ(audio::PlaySoundEx(1, 9), -1);
  EXPECT_EQ(audio::PlaySound(1), -1);
  audio::StopMusic();
  EXPECT_EQ(audio::PlaySoundEx(1005, 9), -1);
  EXPECT_EQ(ps().cur_music_number, 5);
}

TEST_F(SoundEffects, TheAmbientVolumeFollowsThePlayersDistance) {
  struct Case {
    int width, x, y;        // the room's width and the source
    int player_x, player_y;
    int volume, effect_volume;
    int heard;
  };
  const Case cases[] = {
      {320, 100, 100, 100, 100, 200, 255, 200},  // at the source
      {320, 100, 100, 124, 100, 200, 255, 200},  // within 24 pixels
      {320, 100, 100, 126, 100, 200, 255, 199},  // fade distance 320 - 100 - 25 = 195
      {320, 100, 100, 200, 100, 200, 255, 124},  // 200 - 75 * 200 / 195
      {320, 100, 100, 160, 180, 200, 255, 124},  // d = 100 diagonally
      {320, 100, 100, 320, 100, 200, 255, 0},    // beyond the fade distance: silent
      {320, 300, 0, 0, 0, 255, 255, 0},          // fade 300 - 25 = 275: d 300 is at its end
      {320, 300, 0, 100, 0, 255, 255, 93},       // 255 - 175 * 255 / 275
      {320, 100, 100, 100, 100, 200, 128, 100},  // the effect volume scales it
      {320, 0, 0, 5000, 5000, 200, 255, 200},    // no position: the same everywhere
      {40, 30, 1, 60, 1, 255, 255, 0},           // fade 5
      {40, 30, 1, 56, 1, 255, 255, 204},         // 255 - 1 * 255 / 5
      {50, 25, 1, 25, 1, 255, 255, 255},         // fade 0: full near the source ...
      {50, 25, 1, 50, 1, 255, 255, 0},           // ... silent past 24 pixels
      {320, 100, 100, 2000000000, -2000000000, 200, 255, 0},  // far off, no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.x << "," << c.y << " player " << c.player_x << ","
                                    << c.player_y);
    data::current_room.width = static_cast<int16_t>(c.width);
    ps().sound_volume = c.effect_volume;
    player_.x = c.player_x;
    player_.y = c.player_y;
    audio::play_ambient_sound(1, 1, c.volume, c.x, c.y);
    ASSERT_EQ(audio::ambient_sound.channel, 1);
    EXPECT_EQ(volume_of(1), c.heard);
  }
}

TEST_F(SoundEffects, TheAmbientSoundFadesAsThePlayerWalksAway) {
  audio::play_ambient_sound(1, 3, 255, 100, 100);
  ASSERT_NE(sound_channels[1], nullptr);
  EXPECT_EQ(last_debug_line(), "Playing ambient sound 3 on channel 1");
  const audio::AmbientSound a = audio::ambient_sound;
  EXPECT_EQ(a.channel, 1);
  EXPECT_EQ(a.num, 3);
  EXPECT_EQ(a.vol, 255);
  EXPECT_EQ(a.maxdist, 195);
  const double near = testkit::tone_level(hear(), platform::kFrequency, kHz[3]);
  ASSERT_GT(near, 500);
  player_.x = 197;  // d = 97: 255 - 72 * 255 / 195 = 161
  audio::update_ambient_volume();
  EXPECT_EQ(volume_of(1), 161);
  EXPECT_NEAR(testkit::tone_level(hear(), platform::kFrequency, kHz[3]) / near, 161.0 / 255, 0.08);
  player_.x = 330;  // past the fade distance: silent, not below silence
  audio::update_ambient_volume();
  EXPECT_EQ(volume_of(1), 0);
  EXPECT_LT(testkit::tone_level(hear(), platform::kFrequency, kHz[3]), near * 0.02);
  // It loops.
  for (int i = 0; i < 12; i++) hear(11025);
  EXPECT_EQ(sound_channels[1]->done, 0);

  // The same sound again keeps its clip and takes the new place and volume.
  audio::SOUNDCLIP* clip = sound_channels[1];
  player_.x = 310;  // d = 10
  audio::play_ambient_sound(1, 3, 100, 300, 100);
  EXPECT_EQ(sound_channels[1], clip);
  EXPECT_EQ(audio::ambient_sound.maxdist, 275);
  EXPECT_EQ(volume_of(1), 100);
  // Another sound replaces it; a missing one leaves the ambient sound off.
  audio::play_ambient_sound(1, 2, 100, 0, 0);
  EXPECT_EQ(audio::ambient_sound.num, 2);
  EXPECT_NEAR(testkit::tone_level(hear(), platform::kFrequency, kHz[2]) / near, 100.0 / 255, 0.08);
  audio::play_ambient_sound(1, 77, 100, 0, 0);
  EXPECT_EQ(audio::ambient_sound.channel, 0);
  EXPECT_EQ(sound_channels[1], nullptr);
  EXPECT_EQ(last_debug_line(), "FAILED to load ambient sound 77");

  audio::play_ambient_sound(1, 2, 100, 0, 0);
  audio::stop_ambient_sound(1);
  EXPECT_EQ(audio::ambient_sound.channel, 0);
  EXPECT_EQ(sound_channels[1], nullptr);
  audio::update_ambient_volume();  // off: nothing to do

  // The channel stopped under a running ambient sound.
  audio::play_ambient_sound(1, 2, 100, 0, 0);
  audio::StopChannel(1);
  EXPECT_EQ(testkit::fatal_message_of([] { audio::update_ambient_volume(); }),
            "Internal error: the ambient sound channel is enabled, but it has been destroyed");
}

TEST_F(SoundEffects, TheCommandsCheckTheirArguments) {
  struct Case {
    const char* name;
    std::vector<int32_t> args;
    const char* fatal;
  };
  const Case cases[] = {
      {"PlaySoundEx", {1, 2}, "!PlaySoundEx: invalid channel specified, must be 3-5"},
      {"PlaySoundEx", {1, 6}, "!PlaySoundEx: invalid channel specified, must be 3-5"},
      {"PlaySoundEx", {-1, 0}, "!PlaySoundEx: invalid channel specified, must be 3-5"},
      {"PlaySoundEx", {1005, 0}, ""},
      {"PlayAmbientSound", {2, 1, 100, 0, 0}, "!PlayAmbientSound: channel must be 1"},
      {"PlayAmbientSound", {1, 1, 0, 0, 0}, "!PlayAmbientSound: volume must be 1 to 255"},
      {"PlayAmbientSound", {1, 1, 256, 0, 0}, "!PlayAmbientSound: volume must be 1 to 255"},
      {"PlayAmbientSound", {0, 1, 0, 0, 0}, "!PlayAmbientSound: channel must be 1"},
      {"StopAmbientSound", {0}, "!StopAmbientSound: invalid channel"},
      {"StopAmbientSound", {2}, "!StopAmbientSound: invalid channel"},
      {"StopAmbientSound", {1}, ""},
      {"SetSoundVolume", {-1}, "!SetSoundVolume: invalid volume - must be from 0-255"},
      {"SetSoundVolume", {256}, "!SetSoundVolume: invalid volume - must be from 0-255"},
      {"SetSoundVolume", {255}, ""},
      {"IsChannelPlaying", {-1}, "!IsChannelPlaying: invalid sound channel"},
      {"IsChannelPlaying", {6}, "!IsChannelPlaying: invalid sound channel"},
      {"IsChannelPlaying", {5}, ""},
      {"SetChannelVolume", {2, 300}, "!SetChannelVolume: invalid volume - must be from 0-255"},
      {"SetChannelVolume", {9, -1}, "!SetChannelVolume: invalid volume - must be from 0-255"},
      {"SetChannelVolume", {6, 100}, "!SetChannelVolume: invalid channel id"},
      {"SetChannelVolume", {-1, 0}, "!SetChannelVolume: invalid channel id"},
      {"SetChannelVolume", {0, 255}, ""},
      {"StopChannel", {7}, "!StopChannel: invalid channel ID"},
      {"SetMusicVolume", {-4}, "!SetMusicVolume: invalid volume number. Must be from -3 to 5."},
      {"SetMusicVolume", {6}, "!SetMusicVolume: invalid volume number. Must be from -3 to 5."},
      {"SetMusicVolume", {-3}, ""},
      {"SetMusicMasterVolume", {-1}, "!SetMusicMasterVolume: invalid volume - must be from 0-100"},
      {"SetMusicMasterVolume", {101}, "!SetMusicMasterVolume: invalid volume - must be from 0-100"},
      {"SetDigitalMasterVolume", {-1}, "!SetDigitalMasterVolume: invalid volume - must be from 0-100"},
      {"SetDigitalMasterVolume", {101}, "!SetDigitalMasterVolume: invalid volume - must be from 0-100"},
      {"SetMusicRepeat", {-12345}, ""},
      {"SeekMIDIPosition", {-1}, ""},
      {"SeekMP3PosMillis", {-5}, ""},
      {"SeekMODPattern", {-5}, ""},
      {"CDAudio", {12, 0}, ""},  // no CD audio: every command answers 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << testing::PrintToString(c.args));
    EXPECT_EQ(testkit::fatal_message_of([&] { call(c.name, c.args); }), c.fatal);
  }
  // While a cutscene is skipped IsChannelPlaying answers before its check.
  ps().skipping_cutscene = 1;
  EXPECT_EQ(testkit::fatal_message_of([] { EXPECT_EQ(call("IsChannelPlaying", {9}), 0); }), "");
}

TEST_F(SoundEffects, TheChannelAndVolumeCommands) {
  ASSERT_EQ(call("PlaySound", {1}), 3);
  ASSERT_EQ(call("PlaySoundEx", {2, 5}), 5);
  EXPECT_EQ(call("IsSoundPlaying", {}), 1);
  EXPECT_EQ(call("IsChannelPlaying", {3}), 1);
  EXPECT_EQ(call("IsChannelPlaying", {4}), 0);
  EXPECT_EQ(call("IsChannelPlaying", {0}), 0);
  call("SetChannelVolume", {5, 77});
  EXPECT_EQ(volume_of(5), 77);
  call("SetChannelVolume", {4, 77});  // an empty channel: nothing
  // The effect volume reaches the effects playing and the ambient sound.
  call("PlayAmbientSound", {1, 4, 200, 0, 0});
  EXPECT_EQ(volume_of(1), 200);
  call("SetSoundVolume", {51});
  EXPECT_EQ(ps().sound_volume, 51);
  EXPECT_EQ(volume_of(3), 51);
  EXPECT_EQ(volume_of(5), 51);
  EXPECT_EQ(volume_of(1), 40);
  call("StopAmbientSound", {1});
  EXPECT_EQ(sound_channels[1], nullptr);
  ps().skipping_cutscene = 1;
  EXPECT_EQ(call("IsSoundPlaying", {}), 0);
  EXPECT_EQ(call("IsChannelPlaying", {3}), 0);
  ps().skipping_cutscene = 0;
  call("PlaySound", {-1});
  EXPECT_EQ(call("IsSoundPlaying", {}), 0);

  // Music volumes.
  call("SetMusicMasterVolume", {100});
  EXPECT_EQ(ps().music_master_volume, 160);
  call("SetMusicVolume", {5});
  EXPECT_EQ(static_cast<int8_t>(data::current_room.options[data::kRoomOptionMusicVolume]), 5);
  EXPECT_EQ(audio::music_volume_level(), 255);
  call("SetMusicVolume", {-3});
  EXPECT_EQ(audio::music_volume_level(), 70);
  call("SetMusicMasterVolume", {0});
  EXPECT_EQ(ps().music_master_volume, 60);
  call("SetDigitalMasterVolume", {50});
  EXPECT_EQ(ps().digital_master_volume, 50);
  int digital = -1, midi = -1;
  get_volume(&digital, &midi);
  EXPECT_EQ(digital, 127);
  call("SetDigitalMasterVolume", {100});
  call("SetMusicRepeat", {0});
  EXPECT_EQ(ps().music_repeat, 0);
  ps().music_vox_available = 1;
  EXPECT_EQ(call("IsMusicVoxAvailable", {}), 1);
  ps().music_vox_available = 0;
  EXPECT_EQ(call("IsMusicVoxAvailable", {}), 0);
}

TEST_F(SoundEffects, MusicPositionsAndSeeks) {
  EXPECT_EQ(call("GetCurrentMusic", {}), -1);
  EXPECT_EQ(call("GetMP3PosMillis", {}), 0);
  EXPECT_EQ(call("GetMIDIPosition", {}), -1);
  testkit::OggToneSpec tone;
  tone.seconds = 3;
  write("music1.ogg", testkit::ogg_tone(tone));
  write("music2.ogg", testkit::ogg_tone(tone));
  ps().music_repeat = 0;
  audio::PlayMusic(1);
  ASSERT_EQ(audio::current_music_type, audio::kMusicOgg);
  EXPECT_EQ(call("GetCurrentMusic", {}), 1);
  call("SeekMP3PosMillis", {1500});
  EXPECT_EQ(last_debug_line(), "Seek MP3/OGG to 1500 ms");
  EXPECT_NEAR(call("GetMP3PosMillis", {}), 1500, 60);
  ps().skipping_cutscene = 1;
  EXPECT_EQ(call("GetMP3PosMillis", {}), 999999);
  ps().skipping_cutscene = 0;
  // Modules only: an Ogg tune is not sought by pattern.
  call("SeekMODPattern", {2});
  EXPECT_NEAR(call("GetMP3PosMillis", {}), 1500, 60);

  // While a crossfade brings a tune in, the seek moves the incoming tune and
  // the position is the outgoing one's.
  audio::music_crossfade.crossfading = 6;
  sound_channels[6] = audio::load_static_ogg_clip("music2.ogg", 100, 0);
  ASSERT_NE(sound_channels[6], nullptr);
  call("SeekMP3PosMillis", {500});
  EXPECT_NEAR(sound_channels[6]->get_pos(), 500, 60);
  EXPECT_NEAR(call("GetMP3PosMillis", {}), 1500, 60);
  audio::music_crossfade.crossfading = 0;
  audio::StopChannel(6);

  // A channel a script emptied is not touched.
  audio::StopChannel(0);
  EXPECT_EQ(call("GetMP3PosMillis", {}), 0);
  call("SeekMP3PosMillis", {10});
  audio::current_music_type = audio::kMusicModule;
  call("SeekMODPattern", {1});
  // MIDI positions: -1 unless MIDI music is current, 99999 while skipping.
  audio::current_music_type = audio::kMusicMidi;
  ps().skipping_cutscene = 1;
  EXPECT_EQ(call("GetMIDIPosition", {}), 99999);
  ps().skipping_cutscene = 0;
  audio::current_music_type = audio::kMusicNone;
  EXPECT_EQ(call("GetMIDIPosition", {}), -1);
}

}  // namespace
