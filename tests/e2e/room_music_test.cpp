// The real engine with the capture sound driver: entering a room whose
// start music is 1 plays the game's "music1.ogg" (or "music1.mp3"), and the
// sound the run kept holds its tone.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <utility>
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

TEST(RoomMusic, TheRoomsMusicPlaysWhenItIsEnteredAndIsHeard) {
  // The same tune as an Ogg Vorbis and as an MP3 file.
  for (const char* kind : {"ogg", "mp3"}) {
    SCOPED_TRACE(kind);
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
    const std::string kind_name = kind;
    testkit::write_file(d.file("music1." + kind_name),
                        kind_name == "ogg" ? testkit::ogg_tone(440, 3) : testkit::mp3_tone(440, 3));

    ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=60"), 91) << e2e::read_file(d.file("engine.out"));
    std::vector<int16_t> heard = e2e::captured_left_channel(e2e::read_file(d.file("capture.wav")));
    // 60 frames at 40 a second: about a second and a half of sound.
    ASSERT_GT(heard.size(), 44100u) << e2e::read_file(d.file("engine.out"));
    std::vector<int16_t> tail(heard.end() - 22050, heard.end());
    EXPECT_NEAR(testkit::tone_frequency(tail, 44100), 440.0, 4.4);
    EXPECT_GT(testkit::rms(tail), 1000);
    EXPECT_LT(testkit::longest_quiet(tail), 100) << "the tune plays without a gap";
  }
}

// The sample game's rooms have their own tunes (notes only the meadow's
// tune has, and notes only the harbour's has); at the room change after 200
// frames (two right clicks turn to the interact mode, and the signpost's
// board leads to the harbour once the player has walked to it; then the fade
// out, the new room and its fade in) the one
// crossfades into the other over 40 frames.
TEST(RoomMusic, TheSampleGameCrossfadesItsRoomTunesAtTheRoomChange) {
  testkit::TempDir d;
  const std::string engine = e2e::engine_path();
  const std::string build = engine.substr(0, engine.rfind('/', engine.rfind('/') - 1));
  const std::string game = d.file("game");
  ASSERT_EQ(std::system(("'" + build + "/sample/make_sample_game' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/mwsetup.cfg", testkit::to_bytes("[misc]\nscreenres=1\n[sound]\ndigiid=" +
                                                               std::to_string(kCaptureDriver) + "\nmidiid=-1\n"));
  // Scripted input (the real pointer could open the icon bar).
  testkit::write_file(game + "/none.txt",
                      testkit::to_bytes("196 click 1 320 60\n198 click 1 320 60\n200 click 0 494 148\n"));
  ASSERT_EQ(e2e::run_engine_in(game, "QAV_TEST_FRAMES=360 QAV_TEST_INPUT=none.txt"), 91)
      << e2e::read_file(game + "/engine.out");
  std::vector<int16_t> heard = e2e::captured_left_channel(e2e::read_file(game + "/capture.wav"));
  ASSERT_GE(heard.size(), static_cast<size_t>(8.5 * 44100));
  auto tunes = [&](double from, double to) {
    std::vector<int16_t> part(heard.begin() + static_cast<long>(from * 44100), heard.begin() + static_cast<long>(to * 44100));
    double meadow = 0, harbour = 0;
    for (double hz : {392.0, 440.0, 523.3}) meadow += testkit::tone_level(part, 44100, hz);
    for (double hz : {196.0, 220.0, 246.9, 261.6}) harbour += testkit::tone_level(part, 44100, hz);
    return std::pair<double, double>{meadow, harbour};
  };
  auto [meadow_before, harbour_before] = tunes(0.5, 4.5);
  EXPECT_GT(meadow_before, 300);
  EXPECT_LT(harbour_before, meadow_before * 0.05);
  // After the change both tunes sound together for a while: in at least two
  // quarter seconds in a row, which a plain switch from one to the other
  // cannot give.
  int together = 0, longest = 0;
  for (double t = 5.0; t + 0.25 <= 8.5; t += 0.25) {
    auto [meadow, harbour] = tunes(t, t + 0.25);
    together = meadow > meadow_before * 0.1 && harbour > meadow_before * 0.1 ? together + 1 : 0;
    longest = std::max(longest, together);
  }
  EXPECT_GE(longest, 2) << "the tunes crossfade";
  const double end = static_cast<double>(heard.size()) / 44100;
  auto [meadow_after, harbour_after] = tunes(end - 1.0, end);
  EXPECT_GT(harbour_after, 300);
  EXPECT_LT(meadow_after, harbour_after * 0.05);
}

}  // namespace
