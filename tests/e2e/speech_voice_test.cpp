// A voiced line through the real engine and the capture sound driver: the
// player (script name EGO) says "&1 Hi"; the game's speech archive holds
// EGO1.WAV, a 660 Hz tone of a second and a half, and a lip-sync table. The
// line stays up until its voice has ended (its text alone would last 40
// frames), and the sound the run kept holds the voice and an effect played
// as the line starts.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "testkit/speech_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

constexpr int kCaptureDriver = 0x43415054;  // "CAPT"
constexpr double kVoiceSeconds = 1.5;

// The third "repeatedly_execute" plays sound 1 (a 1 kHz effect of 0.4 s
// from the game's archive) and says the line; "repeatedly_execute_always"
// counts frames. After the line the frames it lasted go to frames.dat.
const char* const kScript =
    ".data\n"
    "frames: .int 0\n"
    "reps: .int 0\n"
    "start: .int 0\n"
    ".strings\n"
    "line: .asciz \"&1 Hi\"\n"
    "out: .asciz \"frames.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func repeatedly_execute_always$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 20\n"
    "$mov mar, @data reps\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 3\n$$cmp ax, bx\njz not_yet\n"
    "$mov mar, @data frames\n$memread ax\n$mov mar, @data start\n$memwrite ax\n"
    "$mov bx, 1\nfarcall PlaySound, bx\n"
    "$mov bx, 0\n$mov cx, @str line\nfarcall DisplaySpeech, bx, cx\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov mar, @data frames\n$memread ax\n$mov mar, @data start\n$memread bx\n$$sub ax, bx\n$$mov ax, bx\n"
    "farcall FileWriteInt, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "not_yet:\n"
    "ret\n";

TEST(SpeechVoiceE2E, AVoicedLineAndAnEffectAreHeardAndTheLineLastsAsLongAsItsVoice) {
  testkit::TempDir d;
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kScript);
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "EGO", 2, 60, 190);
  game.sprite_flags.assign(2, 0);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 1, 1, {0}}, testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 3)}};
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room2.zol", testkit::write_room_file(testkit::minimal_room()));
  archive.add("qavfnt0.wfn", testkit::build_wfn(testkit::patterned_wfn(4, 6)));
  archive.add("sound1.wav", testkit::wav_file(testkit::tone_pcm(1000, 0.4, 22050, 1), 22050, 1));
  testkit::write_archive(d.path(), "mw2game.qav", archive);

  testkit::ArchiveSpec speech;
  speech.add("EGO1.WAV", testkit::wav_file(testkit::tone_pcm(660, kVoiceSeconds, 22050, 1), 22050, 1));
  speech.add("syncdata.dat", testkit::lip_sync_file({testkit::LipSyncSpec{"EGO1", {200, 600, 1000}, {1, 0, 1}, {}}}));
  testkit::write_archive(d.path(), "speech.vox", speech);
  testkit::write_file(d.file("mwsetup.cfg"),
                      testkit::to_bytes("[sound]\ndigiid=" + std::to_string(kCaptureDriver) + "\nmidiid=-1\n"));

  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=400"), 91) << e2e::read_file(d.file("engine.out"));
  const std::string out = e2e::read_file(d.file("engine.out"));
  EXPECT_NE(out.find("Speech sample file found and initialized."), std::string::npos) << out;

  // The line waits for its voice: a second and a half at 40 frames a
  // second, and the two polls that see the clip's end.
  const std::string frames_file = e2e::read_file(d.file("frames.dat"));
  ASSERT_EQ(frames_file.size(), 5u) << out;
  int frames = 0;
  for (int i = 4; i >= 1; i--) frames = frames << 8 | static_cast<uint8_t>(frames_file[static_cast<size_t>(i)]);
  EXPECT_GE(frames, static_cast<int>(kVoiceSeconds * 40) - 2);
  EXPECT_LE(frames, static_cast<int>(kVoiceSeconds * 40) + 6);

  const std::vector<int16_t> heard = e2e::captured_left_channel(e2e::read_file(d.file("capture.wav")));
  ASSERT_GT(heard.size(), static_cast<size_t>(kVoiceSeconds * 44100)) << out;
  // Somewhere in the run a second of the voice is heard, and a fifth of a
  // second of the effect beside it.
  EXPECT_GT(testkit::loudest_tone_level(heard, 44100, 660, 44100), 1000) << "the voice is heard";
  EXPECT_GT(testkit::loudest_tone_level(heard, 44100, 1000, 8820), 1000) << "the effect is heard";
}

}  // namespace
