// A whole run whose game script writes a script data file: the file is how
// later end-to-end tests watch a running game.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/e2e_support.h"
#include "script/script_api.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/tempdir.h"

namespace {

bool command_registered(const char* name) {
  size_t n = 0;
  const ScriptCommand* table = script_commands(&n);
  for (size_t i = 0; i < n; i++) {
    if (std::strcmp(table[i].name, name) == 0) return true;
  }
  return false;
}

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
  // RestartGame comes with the new game start, which runs game_start.
  if (!command_registered("QuitGame") || !command_registered("RestartGame")) {
    GTEST_SKIP() << "needs a new game that runs game_start and QuitGame to end the run; neither is in this build yet";
  }
  testkit::TempDir d;
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kGlobalScript);
  testkit::write_archive(d.path(), "mw2game.qav", testkit::ArchiveSpec().add("mw2game.dta", testkit::write_game_file(game)));

  std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' --test </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91);

  std::ifstream f(d.file("out.dat"), std::ios::binary);
  std::stringstream got;
  got << f.rdbuf();
  testkit::ScriptDataWriter want;
  want.string("written by game_start").integer(42).raw_line("end");
  EXPECT_EQ(got.str(), want.text());
}

}  // namespace
