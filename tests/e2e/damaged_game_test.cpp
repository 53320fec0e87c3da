// Whole runs that must not end without a word: a game whose data hold a
// value the engine cannot use as it stands plays on and names it, and a
// normal end is not followed by a crash on the way out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/gui_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"

namespace {

struct EngineRun {
  int code = -1;
  std::string out, err, trace;
};

// The game in a folder with rooms 1 and 2 and a setup file without sound,
// run for 30 cycles of the main loop.
EngineRun run_game(const testkit::GameSpec& game) {
  testkit::TempDir d;
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  archive.add("room1.zol", testkit::write_room_file(testkit::minimal_room()));
  archive.add("room2.zol", testkit::write_room_file(testkit::minimal_room()));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  const std::string cmd = "cd '" + d.path() + "' && env QAV_TEST_FRAMES=30 QAV_TRACE=trace.txt timeout 60 " +
                          e2e::xvfb_prefix() + "'" + e2e::engine_path() + "' </dev/null >out.txt 2>err.txt";
  const int status = std::system(cmd.c_str());
  EngineRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = e2e::read_file(d.file("out.txt"));
  r.err = e2e::read_file(d.file("err.txt"));
  r.trace = e2e::read_file(d.file("trace.txt"));
  return r;
}

bool ended_normally(const EngineRun& r) { return r.trace.find("main loop\nshutdown |bye!\n") != std::string::npos; }

// A cursor whose picture lies beyond the 15000 sprite slots has no image:
// the game plays on with that cursor showing none, and the engine says which
// sprite of which cursor it is. A cursor within the slots says nothing.
TEST(DamagedGame, CursorPictureBeyondTheSpriteSlotsIsNamedAndPlayGoesOn) {
  testkit::GameSpec g = testkit::minimal_game(26);
  data::MouseCursor c{};
  c.view = -1;
  c.picture = 20000;
  data::MouseCursor good = c;
  good.picture = 0;
  data::MouseCursor last = c;
  last.picture = 15000;
  g.cursors = {c, good, good, last};
  const EngineRun r = run_game(g);
  EXPECT_EQ(r.code, 91) << r.out << r.err;
  EXPECT_TRUE(ended_normally(r)) << r.trace << r.out << r.err;
  EXPECT_NE(r.err.find("Cursor 0: its picture, sprite 20000, is beyond the 15000 sprite slots; it shows none.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Cursor 3: its picture, sprite 15000, is beyond the 15000 sprite slots; it shows none.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Cursor 1:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// A game with GUIs: the renderer's cached GUI images go before the graphics
// library does, so the normal end is not followed by a crash on the way out.
TEST(WayOut, AGameWithGuisEndsWithoutACrash) {
  testkit::GameSpec g = testkit::minimal_game(26);
  g.gui.guis = {testkit::make_gui("gStatus", 0, 0, 320, 10, data::kPopupNormal)};
  const EngineRun r = run_game(g);
  EXPECT_EQ(r.code, 91) << r.out << r.err;
  EXPECT_TRUE(ended_normally(r)) << r.trace;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("signal"), std::string::npos) << r.err;
}

}  // namespace
