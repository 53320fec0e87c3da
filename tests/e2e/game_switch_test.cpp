// RunQAVGame: a game switches to a second game file in its folder, which
// starts with the global ints the first one left (mode 1) or with none.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

// The first game, on its first frame in the room: global int 5 := 123, then
// the switch, prepared inside the running script.
std::string first_script(int mode, const std::string& file) {
  // The `done` flag lets the block run on one frame only: it reads 0 at first, so `jz start`
  // jumps, and later frames return at once. The log is opened with "ab" and closed before the
  // switch, so the second game can append to the same file. `file` is pasted into the assembly
  // unescaped, so it must not contain a quote.
  return ".data\n"
         "done: .int 0\n"
         ".strings\n"
         "log: .asciz \"log.dat\"\n"
         "ab: .asciz \"ab\"\n"
         "first: .asciz \"first game\"\n"
         "other: .asciz \"" + file + "\"\n"
         ".code\n"
         ".func repeatedly_execute$0\n"
         "sourceline 1\n"
         "$mov mar, @data done\n$memread ax\njz start\nret\nstart:\n$mov ax, 1\n$memwrite ax\n"
         "$mov bx, @str log\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov bx, @str first\nfarcall FileWrite, cx, bx\nfarcall FileClose, cx\n"
         "$mov bx, 5\n$mov cx, 123\nfarcall SetGlobalInt, bx, cx\n"
         "$mov bx, @str other\n$mov cx, " + std::to_string(mode) + "\n$mov ax, 77\nfarcall RunQAVGame, bx, cx, ax\n"
         "ret\n";
}

// The second game writes what it was given and quits.
const char* const kSecondScript =
    ".strings\n"
    "log: .asciz \"log.dat\"\n"
    "ab: .asciz \"ab\"\n"
    "second: .asciz \"second game\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str log\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, @str second\nfarcall FileWrite, cx, bx\n"
    "$mov bx, 5\nfarcall GetGlobalInt, bx\nfarcall FileWriteInt, cx, ax\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n";

// Packs a complete game, with its own data, sprites and room, into one archive, so two calls with
// different archive names put two games side by side in `d`.
void write_game(const testkit::TempDir& d, const std::string& archive_name, const std::string& script) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(script);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  testkit::SpriteFileSpec sprites;
  // One byte per pixel, so a 4 x 4 sprite needs exactly 16 bytes.
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room2.zol", testkit::write_room_file(testkit::minimal_room()));
  testkit::write_archive(d.path(), archive_name, archive);
}

// Starts mw2game.qav by name, as the folder may hold a second archive. A wrong exit is recorded
// without stopping the test, and the engine's output is returned either way for the caller to
// search.
std::string run(const testkit::TempDir& d) {
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' mw2game.qav --test </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 91) << e2e::read_file(d.file("engine.out"));
  return e2e::read_file(d.file("engine.out"));
}

TEST(GameSwitchEndToEnd, TheSecondGameStartsWithTheGlobalsKeptOrCleared) {
  for (int mode : {1, 0}) {
    // A fresh folder for each mode, because both scripts append to log.dat and a second pass would
    // otherwise add to the first one's records.
    testkit::TempDir d;
    write_game(d, "mw2game.qav", first_script(mode, "second.qav"));
    write_game(d, "second.qav", kSecondScript);
    run(d);
    testkit::ScriptDataWriter want;
    // The order of the records proves the order of the games. The 123 set by the first game
    // survives with mode 1 and reads 0 with mode 0.
    want.string("first game").string("second game").integer(mode == 1 ? 123 : 0);
    EXPECT_EQ(e2e::read_file(d.file("log.dat")), want.text()) << "mode " << mode;
  }
}

// `run` expects exit code 91 here too, so only the message in the output shows that the switch was
// refused.
TEST(GameSwitchEndToEnd, RefusesGamesOutsideTheFolderAndUnknownModes) {
  struct Case {
    int mode;
    const char* file;
    const char* message;
  } cases[] = {
      {0, "../second.qav", "the game file must be in the game's folder"},
      {2, "second.qav", "RunQAVGame: mode value unknown"},
  };
  // Only mw2game.qav is written, so the mode 2 case must get its message about the mode although
  // second.qav does not exist.
  for (const Case& c : cases) {
    testkit::TempDir d;
    write_game(d, "mw2game.qav", first_script(c.mode, c.file));
    const std::string out = run(d);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

}  // namespace
