// The real engine with the capture sound driver: entering a room whose
// start music is 1 plays the game's "music1.ogg", and the sound the run
// kept holds its tone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/audio_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sound_probe.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kCaptureDriver = 0x43415054;  // "CAPT"

// The samples of the 16-bit stereo WAV file the engine wrote (left channel).
std::vector<int16_t> left_channel_of(const std::string& wav) {
  std::vector<int16_t> out;
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return out;
  for (size_t i = 44; i + 3 < wav.size(); i += 4) {
    out.push_back(static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8)));
  }
  return out;
}

TEST(RoomMusic, TheRoomsMusicPlaysWhenItIsEnteredAndIsHeard) {
  testkit::TempDir d;
  testkit::write_file(d.file("mwsetup.cfg"),
                      testkit::to_bytes("[sound]\ndigiid=" + std::to_string(kCaptureDriver) + "\nmidiid=-1\n"));
  testkit::GameSpec game = testkit::minimal_game(26);
  testkit::RoomSpec room = testkit::minimal_room();
  room.options[0] = 1;  // the room's start music
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  archive.add("room1.zol", testkit::write_room_file(room));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  testkit::OggToneSpec tone;
  tone.hz = 440;
  tone.seconds = 3;
  testkit::write_file(d.file("music1.ogg"), testkit::ogg_tone(tone));

  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=60"), 91) << e2e::read_file(d.file("engine.out"));
  std::vector<int16_t> heard = left_channel_of(e2e::read_file(d.file("capture.wav")));
  // 60 frames at 40 a second: about a second and a half of sound.
  ASSERT_GT(heard.size(), 44100u) << e2e::read_file(d.file("engine.out"));
  std::vector<int16_t> tail(heard.end() - 22050, heard.end());
  EXPECT_NEAR(testkit::tone_frequency(tail, 44100), 440.0, 4.4);
  EXPECT_GT(testkit::rms(tail), 1000);
  EXPECT_LT(testkit::longest_quiet(tail), 100) << "the tune plays without a gap";
}

}  // namespace
