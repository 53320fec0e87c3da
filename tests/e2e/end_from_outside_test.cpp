// A running game ended from outside: Ctrl+C and a polite kill quit it
// cleanly, with its normal end, and losing the X display ends it with its
// report, never a hang.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"

namespace {

// A game that stays in its first room until it is ended.
void write_game(const testkit::TempDir& d) {
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::GameSpec game = testkit::minimal_game(26);
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  archive.add("room1.zol", testkit::write_room_file(testkit::minimal_room()));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
}

// How the engine ended: "rc=N" or "hung".
std::string end_running_game(const testkit::TempDir& d, const std::string& how) {
  const std::string script = e2e::e2e_source_dir() + "/end-running-game.sh";
  const std::string cmd = "sh '" + script + "' '" + e2e::engine_path() + "' '" + d.path() + "' " + how;
  std::string out = e2e::command_output(cmd);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(EndFromOutside, InterruptAndTerminateQuitTheGameCleanly) {
  for (const char* how : {"INT", "TERM"}) {
    SCOPED_TRACE(how);
    testkit::TempDir d;
    write_game(d);
    EXPECT_EQ(end_running_game(d, how), "rc=91") << e2e::read_file(d.file("engine.out"));
    EXPECT_NE(e2e::read_file(d.file("trace.txt")).find("main loop\nshutdown |bye!\n"), std::string::npos)
        << e2e::read_file(d.file("trace.txt"));
  }
}

TEST(EndFromOutside, LosingTheDisplayEndsTheGameWithItsReportEveryTime) {
  testkit::TempDir d;
  write_game(d);
  for (int run = 0; run < 10; run++) {
    SCOPED_TRACE(run);
    ASSERT_EQ(end_running_game(d, "lose-display"), "rc=91") << e2e::read_file(d.file("engine.out"));
    EXPECT_NE(e2e::read_file(d.file("engine.out")).find("Error: The connection to the display was lost.\n"),
              std::string::npos)
        << e2e::read_file(d.file("engine.out"));
  }
}

}  // namespace
