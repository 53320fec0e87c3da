// Whole runs whose "game_start" reads the "system" record and writes what it
// finds to a script data file: the graphics mode start-up chose, the screen
// in game units, the machine and the engine's version, for games of both
// base sizes on the plain and the doubled screen and letterboxed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/tempdir.h"

namespace {

// system.dat: mode width, mode height, colour depth, os, vsync, viewport
// width, viewport height (offsets 0, 4, 8, 12, 20, 24, 28) with FileWriteInt,
// then the version text at offset 32 with FileWrite.
const char* const kGlobalScript =
    ".import system\n"
    ".strings\n"
    "name: .asciz \"system.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str name\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov mar, @import system\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import system\n$add mar, 4\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import system\n$add mar, 8\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import system\n$add mar, 12\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import system\n$add mar, 20\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import system\n$add mar, 24\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import system\n$add mar, 28\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov bx, @import system\n$add bx, 32\nfarcall FileWrite, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n";

TEST(SystemRecordEndToEnd, AScriptReadsTheScreenStartUpChose) {
  struct Case {
    const char* what;
    int resolution;  // the game's resolution code
    const char* misc;  // the setup file's [misc] lines
    int mode_w, mode_h, view_w, view_h;
  };
  const Case cases[] = {
      {"320x200 game", 1, "", 320, 200, 320, 200},
      {"320x200 game, doubled", 1, "screenres=1\n", 640, 400, 320, 200},
      {"320x200 game, letterboxed", 1, "forceletterbox=1\n", 320, 240, 320, 200},
      {"400x300 game, doubled", 5, "screenres=1\n", 800, 600, 400, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir d;
    testkit::write_file(d.file("mwsetup.cfg"),
                        testkit::to_bytes(std::string("[sound]\ndigiid=0\nmidiid=0\n[misc]\n") + c.misc));
    testkit::GameSpec game = testkit::minimal_game(26);
    game.header.resolution = c.resolution;
    game.global_script = testkit::assemble_scom(kGlobalScript);
    testkit::write_game_archive(d.path(), game);

    std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                      "' </dev/null >engine.out 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(d.file("engine.out"));

    testkit::ScriptDataWriter want;
    want.integer(c.mode_w).integer(c.mode_h).integer(8).integer(1).integer(0).integer(c.view_w).integer(c.view_h);
    want.string("2.61.747");
    EXPECT_EQ(e2e::read_file(d.file("system.dat")), want.text()) << e2e::read_file(d.file("engine.out"));
  }
}

}  // namespace
