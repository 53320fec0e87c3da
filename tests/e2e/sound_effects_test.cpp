// The real engine with the capture sound driver: a game script plays an
// effect and starts an ambient sound, and the sound the run kept holds
// both, the effect for its length and the ambient sound looping on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/audio_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sound_file_writer.h"
#include "testkit/sound_probe.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kCaptureDriver = 0x43415054;  // "CAPT"

// On the first frame: PlaySound(1), then PlayAmbientSound(1, 2, 255, 0, 0).
const char* const kGlobalScript =
    ".data\n"
    "done: .int 0\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data done\n$memread ax\njz start\nret\nstart:\n$mov ax, 1\n$memwrite ax\n"
    "$mov bx, 1\nfarcall PlaySound, bx\n"
    "$mov ax, 0\n$farpush ax\n$farpush ax\n$mov ax, 255\n$farpush ax\n$mov ax, 2\n$farpush ax\n"
    "$mov ax, 1\n$farpush ax\nsetfuncargs 5\n$mov ax, @import PlayAmbientSound\n$farcall ax\nfarsubsp 5\n"
    "ret\n";

TEST(SoundEffectsEndToEnd, AScriptsEffectAndAmbientSoundAreHeard) {
  testkit::TempDir d;
  testkit::write_file(d.file("mwsetup.cfg"),
                      testkit::to_bytes("[sound]\ndigiid=" + std::to_string(kCaptureDriver) + "\nmidiid=-1\n"));
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kGlobalScript);
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  archive.add("room1.zol", testkit::write_room_file(testkit::minimal_room()));
  // The effect is a member of the game's archive; the ambient sound a file
  // beside it.
  archive.add("sound1.wav", testkit::wav_file(testkit::tone_pcm(1000, 0.4, 22050, 1), 22050, 1));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  testkit::OggToneSpec ambient;
  ambient.hz = 500;
  ambient.seconds = 0.5;
  testkit::write_file(d.file("sound2.ogg"), testkit::ogg_tone(ambient));

  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=60"), 91) << e2e::read_file(d.file("engine.out"));
  std::vector<int16_t> heard = e2e::captured_left_channel(e2e::read_file(d.file("capture.wav")));
  ASSERT_GT(heard.size(), 60000u) << e2e::read_file(d.file("engine.out"));
  // Where the effect starts: the first loud sample.
  const long start = testkit::first_loud(heard, 2000);
  ASSERT_GE(start, 0) << "nothing was heard";
  ASSERT_LT(static_cast<size_t>(start) + 50000, heard.size());
  auto part = [&](double from, double to) {
    return std::vector<int16_t>(heard.begin() + start + static_cast<long>(from * 44100),
                                heard.begin() + start + static_cast<long>(to * 44100));
  };
  const std::vector<int16_t> both = part(0.05, 0.35), after = part(0.6, 1.1);
  const double effect = testkit::tone_level(both, 44100, 1000);
  EXPECT_GT(effect, 1000);
  EXPECT_GT(testkit::tone_level(both, 44100, 500), 1000);
  // The effect is over; the ambient sound loops on at its level.
  EXPECT_LT(testkit::tone_level(after, 44100, 1000), effect * 0.05);
  EXPECT_NEAR(testkit::tone_level(after, 44100, 500) / testkit::tone_level(both, 44100, 500), 1.0, 0.2);
}

}  // namespace
