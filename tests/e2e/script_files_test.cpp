// A whole run whose game script writes a script data file: the file is how
// later end-to-end tests watch a running game.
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

// "game_start" writes out.dat with each write command, then quits.
const char* const kGlobalScript =
    ".strings\n"
    "name: .asciz \"out.dat\"\n"
    "wb: .asciz \"wb\"\n"
    "text: .asciz \"written by game_start\"\n"
    "line: .asciz \"end\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str name\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, @str text\nfarcall FileWrite, cx, bx\n"
    "$mov bx, 42\nfarcall FileWriteInt, cx, bx\n"
    "$mov bx, @str line\nfarcall FileWriteRawLine, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n";

TEST(ScriptFilesEndToEnd, GameStartWritesAFileAndQuits) {
  testkit::TempDir d;
  // Id 0 for both the digital and the MIDI driver means no sound driver, so the run needs no audio
  // hardware.
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kGlobalScript);
  testkit::write_game_archive(d.path(), game);

  // The cd makes the engine find its game and leave out.dat and engine.out in the temporary
  // folder. A run that hangs is ended by timeout after 60 seconds with status 124, which fails the
  // check for 91 below.
  std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' --test </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  // system() returns a wait status, not an exit code; WEXITSTATUS has a meaning only once
  // WIFEXITED holds, hence the ASSERT.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(d.file("engine.out"));

  // The calls must follow the order of the script's writes, string, 42, raw line, since the whole
  // file is compared.
  testkit::ScriptDataWriter want;
  want.string("written by game_start").integer(42).raw_line("end");
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text());
}

}  // namespace
