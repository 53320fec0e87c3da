// The sample game saved and restored the way a player does it, from an input
// timeline of its own (tests/e2e/sample_save_timeline.txt): a click sends the
// player walking, F5 saves in the middle of the walk (a name, Enter), F7
// restores that save (Enter: the newest), the walk goes on to its end, F5
// saves again with the walk over, F7 restores that one and F5 saves a third
// time. Every restore is accepted, and the saved files, read with the tests'
// own layout reader, hold what the player did: a walk under way in the
// first, a walk that ended in the second, and in each later one the room
// reload of the restore before it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/save_file_layout.h"
#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

std::string here() {
  const std::string file = __FILE__;
  return file.substr(0, file.rfind('/'));
}

std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  const std::string s = e2e::read_file(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

constexpr size_t kRoomChanges = 0x1544;  // in the game state record

TEST(SampleSaveE2E, APlayerSavesDuringAndAfterAWalkAndRestoresBoth) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  ASSERT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/mwsetup.cfg", testkit::to_bytes("[misc]\nscreenres=1\n[sound]\ndigiid=0\nmidiid=0\n"));
  const std::string cmd = "cd '" + game + "' && env QAV_TEST_INPUT='" + here() +
                          "/sample_save_timeline.txt' QAV_TEST_FRAMES=900 timeout 100 " + e2e::xvfb_prefix() + "'" +
                          e2e::engine_path() + "' mw2game.qav </dev/null >engine.out 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string out = e2e::read_file(game + "/engine.out");
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 91) << out;
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    EXPECT_EQ(out.find(report), std::string::npos) << out;
  EXPECT_EQ(e2e::read_file(game + "/mw.log").find("Unable to load game"), std::string::npos)
      << e2e::read_file(game + "/mw.log");

  std::vector<std::vector<uint8_t>> files;
  std::vector<savefile::Layout> saves;
  for (const char* name : {"qavsave.001", "qavsave.002", "qavsave.003"}) {
    files.push_back(file_bytes(game + "/" + name));
    saves.push_back(savefile::read_layout(files.back(), savefile::GameShape{}));
    ASSERT_TRUE(saves.back().ok) << name << ": " << saves.back().error << "\n" << out;
  }
  const savefile::Layout& during = saves[0];
  const savefile::Layout& after = saves[1];
  ASSERT_GE(during.player, 0);
  ASSERT_LT(static_cast<size_t>(during.player), during.characters.size());
  const int slot = 21 + during.player;  // the player's move list
  EXPECT_EQ(during.characters[static_cast<size_t>(during.player)].walking % 1000, slot) << "saved during the walk";
  EXPECT_GT(during.move_lists[static_cast<size_t>(slot)].numstage, 0);
  EXPECT_EQ(after.characters[static_cast<size_t>(after.player)].walking, 0) << "saved after the walk";
  EXPECT_EQ(after.move_lists[static_cast<size_t>(slot)].numstage, 0);
  EXPECT_GT(after.move_lists[static_cast<size_t>(slot)].onstage, 0) << "the walk's list as the walk leaves it";
  // Each restore reloads the room once; nothing else changes the room here.
  EXPECT_EQ(saves[1].play_state_int(files[1], kRoomChanges), saves[0].play_state_int(files[0], kRoomChanges) + 1);
  EXPECT_EQ(saves[2].play_state_int(files[2], kRoomChanges), saves[1].play_state_int(files[1], kRoomChanges) + 1);
  EXPECT_EQ(saves[2].displayed_room, saves[0].displayed_room);
}

}  // namespace
