// Saving and restoring in the real engine: a game saves slot 1, changes its
// state and goes to another room, restores slot 1 and finds the state of the
// save again; RestartGame goes back to the restart point; a damaged slot is
// refused and the game goes on.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/audio_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/sound_file_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

// Writes global int 5, the script's step and whether room 2 was visited
// into the file named by the string `name`.
std::string write_state(const std::string& name) {
  return "$mov bx, @str " + name + "\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov bx, 5\nfarcall GetGlobalInt, bx\nfarcall FileWriteInt, cx, ax\n"
         "$mov mar, @data step\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
         "$mov bx, 2\nfarcall HasPlayerBeenInRoom, bx\nfarcall FileWriteInt, cx, ax\n"
         "farcall FileClose, cx\n";
}

// on_event 9 (a game was restored) runs `body`.
std::string on_restored(const std::string& body) {
  return ".func on_event$2\n"
         "sourceline 30\n"
         "arg 0, ax\n$mov bx, 9\n$$cmp ax, bx\njz not_restored\n" +
         body +
         "not_restored:\n"
         "ret\n";
}

// Frame 1: step 1, `before_save`, slot 1 saved, `after_save` and on to room
// 2. In room 2: step 2 and the restore of slot 1.
std::string save_then_restore(const std::string& before_save, const std::string& after_save) {
  return ".func repeatedly_execute$0\n"
         "sourceline 1\n"
         "$mov mar, @data step\n$memread ax\njz first\n"
         "$mov bx, 1\n$$cmp ax, bx\njz done\n"
         "$mov mar, @data step\n$mov ax, 2\n$memwrite ax\n"
         "$mov bx, 1\nfarcall RestoreGameSlot, bx\n"
         "ret\n"
         "first:\n"
         "$mov mar, @data step\n$mov ax, 1\n$memwrite ax\n" +
         before_save + "$mov bx, 1\n$mov cx, @str desc\nfarcall SaveGameSlot, bx, cx\n" + after_save +
         "$mov bx, 2\nfarcall NewRoom, bx\n"
         "done:\n"
         "ret\n";
}

const std::string kStrings =
    ".data\n"
    "step: .int 0\n"
    "frames: .int 0\n"
    ".strings\n"
    "ab: .asciz \"ab\"\n"
    "saved: .asciz \"saved.dat\"\n"
    "restored: .asciz \"restored.dat\"\n"
    "other: .asciz \"other.dat\"\n"
    "desc: .asciz \"before the change\"\n"
    ".code\n";

// on_event 9 (a game was restored): the state goes to restored.dat and the
// game ends.
const std::string kOnEvent = on_restored(write_state("restored") + "$mov bx, 0\nfarcall QuitGame, bx\n");

// Frame 1: step 1, global int 5 := 11, save slot 1, then global int 5 := 99
// and on to room 2. In room 2: the restore of slot 1.
const std::string kSaveScript =
    kStrings +
    save_then_restore("$mov bx, 5\n$mov cx, 11\nfarcall SetGlobalInt, bx, cx\n" + write_state("saved"),
                      "$mov bx, 5\n$mov cx, 99\nfarcall SetGlobalInt, bx, cx\n") +
    kOnEvent;

// game_start: global int 5 := 7 (the restart point follows it). Frame 5:
// global int 5 := 50, step 1, RestartGame.
const std::string kRestartScript = kStrings +
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, 5\n$mov cx, 7\nfarcall SetGlobalInt, bx, cx\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 10\n"
    "$mov mar, @data step\n$memread ax\njz first\nret\n"
    "first:\n"
    // The restart point is saved once the first room's entry frames ran.
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 5\n$$cmp ax, bx\njz wait\n"
    "$mov mar, @data step\n$mov ax, 1\n$memwrite ax\n"
    "$mov bx, 5\n$mov cx, 50\nfarcall SetGlobalInt, bx, cx\n" +
    write_state("saved") +
    "farcall RestartGame\n"
    "wait:\n"
    "ret\n" + kOnEvent;

// Frame 1 restores slot 3, which is damaged; frame 2 writes the state and
// quits, so the game went on.
const std::string kDamagedScript = kStrings +
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data step\n$memread ax\njz first\n" +
    write_state("other") +
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n"
    "first:\n"
    "$mov mar, @data step\n$mov ax, 1\n$memwrite ax\n"
    "$mov bx, 3\nfarcall RestoreGameSlot, bx\n"
    "ret\n" + kOnEvent;

// Whether the ambient channel (1) plays, into the file named by `name`.
std::string write_ambient(const std::string& name) {
  return "$mov bx, @str " + name + "\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov bx, 1\nfarcall IsChannelPlaying, bx\nfarcall FileWriteInt, cx, ax\n"
         "farcall FileClose, cx\n";
}

// Frame 1: the ambient sound 2 starts on channel 1, slot 1 is saved, the
// sound stops and the game goes to room 2, which restores slot 1. After the
// restore the ambient sound plays again.
const std::string kAmbientScript =
    kStrings +
    save_then_restore(
        "$mov ax, 0\n$farpush ax\n$farpush ax\n$mov ax, 200\n$farpush ax\n$mov ax, 2\n$farpush ax\n"
        "$mov ax, 1\n$farpush ax\nsetfuncargs 5\n$mov ax, @import PlayAmbientSound\n$farcall ax\nfarsubsp 5\n" +
            write_ambient("saved"),
        "$mov bx, 1\nfarcall StopAmbientSound, bx\n" + write_ambient("other")) +
    on_restored(write_ambient("restored") + "$mov bx, 0\nfarcall QuitGame, bx\n");

// The player's x and y into the file named by the string `name`.
std::string write_position(const std::string& name) {
  return "$mov bx, @str " + name + "\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov mar, @import player\n$add mar, 20\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
         "$mov mar, @import player\n$add mar, 24\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
         "farcall FileClose, cx\n";
}

// The player walks to (200, 150) (blocking); with `again` it then sets off
// back to (60, 150). Five frames later the game saves slot 1 (its position
// into saved.dat) and goes to room 2, which restores slot 1; on_event 9
// writes the position into restored.dat and the game plays on from the save:
// 150 frames later the position goes into final.dat and the game ends.
std::string walk_script(bool again) {
  return ".import player\n" + kStrings.substr(0, kStrings.rfind(".code\n")) +
         "final: .asciz \"final.dat\"\n.code\n"
         ".func repeatedly_execute$0\n"
         "sourceline 1\n"
         "$mov mar, @data step\n$memread ax\njz first\n"
         "$mov bx, 1\n$$cmp ax, bx\njz not_walking\njmp walking\n"
         "not_walking:\n"
         "$mov mar, @data step\n$memread ax\n$mov bx, 2\n$$cmp ax, bx\njz done\n"
         "$mov mar, @data step\n$mov ax, 3\n$memwrite ax\n"
         "$mov bx, 1\nfarcall RestoreGameSlot, bx\n"
         "done:\n"
         "ret\n"
         "first:\n"
         "$mov mar, @data step\n$mov ax, 1\n$memwrite ax\n"
         "$mov ax, 0\n$mov bx, 200\n$mov cx, 150\nfarcall MoveCharacterBlocking, ax, bx, cx, ax\n" +
         (again ? "$mov ax, 0\n$mov bx, 60\n$mov cx, 150\nfarcall MoveCharacter, ax, bx, cx\n" : "") +
         "ret\n"
         "walking:\n"
         "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
         "$mov bx, 5\n$$cmp ax, bx\njz not_5\n" +
         write_position("saved") +
         "$mov bx, 1\n$mov cx, @str desc\nfarcall SaveGameSlot, bx, cx\n"
         "$mov mar, @data step\n$mov ax, 2\n$memwrite ax\n"
         "$mov bx, 2\nfarcall NewRoom, bx\n"
         "ret\n"
         "not_5:\n"
         "$mov mar, @data frames\n$memread ax\n$mov bx, 155\n$$cmp ax, bx\njz not_155\n" +
         write_position("final") +
         "$mov bx, 0\nfarcall QuitGame, bx\n"
         "not_155:\n"
         "ret\n" +
         on_restored(write_position("restored"));
}

// The repeat flags of the game state record (the current tune's, at 0x1554,
// and the one for tunes started later, at 0xA08) into restored.dat.
const std::string kWriteRepeatFlags =
    "$mov bx, @str restored\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov mar, @import game\n$add mar, 5460\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import game\n$add mar, 2568\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "farcall IsMusicPlaying\nfarcall FileWriteInt, cx, ax\n"
    "farcall FileClose, cx\n";

// Frame 1: tune 1 starts once (SetMusicRepeat 0), then SetMusicRepeat 1,
// slot 1 is saved and the game goes to room 2, which restores slot 1.
const std::string kMusicScript = ".import game\n" + kStrings +
                                 save_then_restore("$mov bx, 0\nfarcall SetMusicRepeat, bx\n"
                                                   "$mov bx, 1\nfarcall PlayMusic, bx\n"
                                                   "$mov bx, 1\nfarcall SetMusicRepeat, bx\n",
                                                   "") +
    on_restored(kWriteRepeatFlags + "$mov bx, 0\nfarcall QuitGame, bx\n");

// `sound` adds the capture sound driver and sound 2, a looping tone.
void write_game(const testkit::TempDir& d, const std::string& script, bool sound = false) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(script);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 1, 60, 150);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room1.zol", testkit::write_room_file(testkit::minimal_room()));
  archive.add("room2.zol", testkit::write_room_file(testkit::minimal_room()));
  if (sound) archive.add("sound2.wav", testkit::wav_file(testkit::tone_pcm(500, 1.0, 22050, 1), 22050, 1));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  const char* digital = sound ? "1128353876" : "0";  // the capture driver, or none
  testkit::write_file(d.file("mwsetup.cfg"),
                      testkit::to_bytes(std::string("[sound]\ndigiid=") + digital + "\nmidiid=0\n"));
}

std::string state(int global5, int step, int visited2) {
  testkit::ScriptDataWriter w;
  w.integer(global5).integer(step).integer(visited2);
  return w.text();
}

TEST(SaveRestoreEndToEnd, RestoringSlotOneBringsBackTheStateOfTheSave) {
  testkit::TempDir d;
  write_game(d, kSaveScript);
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=600"), 91) << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(e2e::read_file(d.file("saved.dat")), state(11, 1, 0));
  EXPECT_EQ(e2e::read_file(d.file("restored.dat")), e2e::read_file(d.file("saved.dat")))
      << e2e::read_file(d.file("engine.out"));
  const std::string slot = e2e::read_file(d.file("qavsave.001"));
  EXPECT_EQ(slot.substr(0, 50), std::string("Talewick Story Engine saved gamebefore the change") + '\0');
}

TEST(SaveRestoreEndToEnd, AGameSavedAfterAWalkOrDuringOneRestoresAndWalksOn) {
  for (bool again : {false, true}) {
    testkit::TempDir d;
    write_game(d, walk_script(again));
    EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=900"), 91) << e2e::read_file(d.file("engine.out"));
    const std::vector<int> saved = e2e::written_ints(d.file("saved.dat"));
    ASSERT_EQ(saved.size(), 2u) << e2e::read_file(d.file("engine.out"));
    EXPECT_EQ(e2e::written_ints(d.file("restored.dat")), saved) << e2e::read_file(d.file("mw.log"));
    const std::vector<int> final = e2e::written_ints(d.file("final.dat"));
    ASSERT_EQ(final.size(), 2u) << e2e::read_file(d.file("mw.log"));
    EXPECT_EQ(final[1], 150);
    if (again) {
      EXPECT_LT(saved[0], 190) << "saved while walking back";
      EXPECT_NEAR(final[0], 60, 3) << "the walk went on after the restore";
    } else {
      EXPECT_NEAR(saved[0], 200, 3) << "saved after the walk";
      EXPECT_EQ(final[0], saved[0]);
    }
  }
}

TEST(SaveRestoreEndToEnd, TheAmbientSoundPlaysAgainAfterARestore) {
  testkit::TempDir d;
  write_game(d, kAmbientScript, true);
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=600"), 91) << e2e::read_file(d.file("engine.out"));
  const auto playing = [](int on) { return testkit::ScriptDataWriter().integer(on).text(); };
  EXPECT_EQ(e2e::read_file(d.file("saved.dat")), playing(1)) << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(e2e::read_file(d.file("other.dat")), playing(0));
  EXPECT_EQ(e2e::read_file(d.file("restored.dat")), playing(1)) << e2e::read_file(d.file("engine.out"));
}

TEST(SaveRestoreEndToEnd, RestoredMusicRepeatsAsTheTuneWasStarted) {
  testkit::TempDir d;
  write_game(d, kMusicScript, true);
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=1128353876\nmidiid=-1\n"));
  testkit::write_file(d.file("music1.ogg"), testkit::ogg_tone(440, 3));
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=600"), 91) << e2e::read_file(d.file("engine.out"));
  // The tune plays again, once as it was started; tunes started later repeat.
  EXPECT_EQ(e2e::written_ints(d.file("restored.dat")), (std::vector<int>{0, 1, 1})) << e2e::read_file(d.file("engine.out"));
}

TEST(SaveRestoreEndToEnd, RestartGameReturnsToTheRestartPoint) {
  testkit::TempDir d;
  write_game(d, kRestartScript);
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=600"), 91) << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(e2e::read_file(d.file("saved.dat")), state(50, 1, 0));
  EXPECT_EQ(e2e::read_file(d.file("restored.dat")), state(7, 0, 0)) << e2e::read_file(d.file("engine.out"));
  // The shutdown removes the restart point.
  EXPECT_EQ(e2e::read_file(d.file("qavsave.999")), "");
}

TEST(SaveRestoreEndToEnd, ADamagedSlotIsRefusedAndTheGameGoesOn) {
  for (const std::string& damage : {std::string("Talewick Story Engine saved game"), std::string("garbage")}) {
    testkit::TempDir d;
    write_game(d, kDamagedScript);
    // A file cut inside its state, and a file that is no saved game.
    std::string bytes = damage;
    if (bytes.size() == 32) bytes += std::string("cut\0", 4) + std::string("\x08\0\0\0\0\0\0\0" "2.61.747", 16);
    testkit::write_file(d.file("qavsave.003"), testkit::to_bytes(bytes));
    // Keys for the message that tells of the refusal.
    std::string timeline;
    // Two a frame: the frame's input reads the first, the message the second.
    for (int frame = 1; frame < 30; frame++) timeline += std::to_string(frame) + " key 67 13\n" + std::to_string(frame) + " key 67 13\n";
    testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
    EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600"), 91) << e2e::read_file(d.file("engine.out"));
    EXPECT_EQ(e2e::read_file(d.file("other.dat")), state(0, 1, 0)) << e2e::read_file(d.file("engine.out"));
    EXPECT_EQ(e2e::read_file(d.file("restored.dat")), "");
  }
}

}  // namespace
