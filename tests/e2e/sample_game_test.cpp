// The sample game, built by make_sample_game as the play script builds it,
// in the real engine: it runs past its first room change (at frame 200) and
// ends normally, and its key handling changes rooms and quits on Escape.
// With "screenshots.on" in the game folder the sample saves the screen ten
// frames into each room ("room1.bmp", "room2.bmp"); the tests compare those
// with parts of the rooms that nothing is drawn over, painted here as the
// sample's builder paints them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "sample/sample_paint.h"
#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

using sample::kRoomH;
using sample::kRoomW;
using sample::mix;
using sample::rgb;

// A room pixel as the builder paints it, for the pixels where it is known;
// nothing where the test does not look.
using RoomPixel = std::function<std::optional<uint32_t>(int x, int y)>;

// The meadow (room 1): the dusk sky above the tree's crown (rows 0..19) is
// the bare gradient all across.
std::optional<uint32_t> meadow_pixel(int, int y) {
  if (y >= 20) return std::nullopt;
  return mix(rgb(30, 40, 110), rgb(250, 150, 80), y / 124.0);
}

// The harbour (room 2): the pier's planks, below the lantern and right of
// the crates (x 172 on), left of the crates (x below 60), and below
// everything (rows 193 on).
std::optional<uint32_t> harbour_pixel(int x, int y) {
  if (y < 150 || (y < 193 && x >= 60 && x < 172)) return std::nullopt;
  const int row = 150 + (y - 150) / 8 * 8;  // the plank's top line
  const int first_joint = row / 8 % 2 * 30;
  if (y == row || (x >= first_joint && (x - first_joint) % 60 == 0)) return rgb(70, 50, 30);
  return rgb(110, 80, 50);
}

// The screenshot `name` in the game folder shows the room on the doubled
// screen: each room pixel the test knows is two by two screen pixels of its
// colour.
::testing::AssertionResult shows_room(const std::string& game, const std::string& name, const RoomPixel& room) {
  const std::optional<e2e::Picture> shot = e2e::load_screenshot(game + "/" + name);
  if (!shot) {
    return ::testing::AssertionFailure() << "no " << name << "; engine output:\n"
                                         << e2e::read_file(game + "/engine.out");
  }
  if (shot->w != 2 * kRoomW || shot->h != 2 * kRoomH)
    return ::testing::AssertionFailure() << name << " is " << shot->w << "x" << shot->h;
  int compared = 0, differing = 0;
  std::ostringstream first;
  for (int y = 0; y < shot->h; y++)
    for (int x = 0; x < shot->w; x++) {
      const std::optional<uint32_t> want = room(x / 2, y / 2);
      if (!want) continue;
      compared++;
      if (shot->at(x, y) != *want && differing++ == 0)
        first << "(" << x << ", " << y << "): expected " << std::hex << *want << ", got " << shot->at(x, y);
    }
  if (compared == 0) return ::testing::AssertionFailure() << "no pixel compared";
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing << " of " << compared
                                       << " pixels differ, the first at " << first.str();
}

// The builder beside the engine: <build>/bin/engine, <build>/sample/make_sample_game.
std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

// Builds the sample game into d/game and runs it there with `env`, asking
// for its screenshots; returns the start-up trace.
std::string run_sample(const testkit::TempDir& d, const std::string& env) {
  const std::string game = d.file("game");
  EXPECT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/screenshots.on", testkit::to_bytes(""));
  std::string cmd = "cd '" + game + "' && env " + env + " QAV_TRACE='" + d.file("trace.txt") + "' timeout 120 " +
                    e2e::xvfb_prefix() + "'" + e2e::engine_path() + "' mw2game.qav </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(game + "/engine.out");
  return e2e::read_file(d.file("trace.txt"));
}

TEST(SampleGameE2E, RunsPastItsFirstRoomChangeAndEndsNormally) {
  testkit::TempDir d;
  const std::string trace = run_sample(d, "QAV_TEST_FRAMES=230");
  EXPECT_NE(trace.find("graphics mode 640x400 32-bit\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("new game in room 1\nmain loop\nshutdown |bye!\n"), std::string::npos) << trace;
  // Frame 10 in the meadow, then frame 10 in the harbour after the change.
  EXPECT_TRUE(shows_room(d.file("game"), "room1.bmp", meadow_pixel));
  EXPECT_TRUE(shows_room(d.file("game"), "room2.bmp", harbour_pixel));
}

TEST(SampleGameE2E, SpaceChangesTheRoomAndEscapeQuits) {
  testkit::TempDir d;
  // Key indices of the 4.0 numbering: space 75, Escape 59. The first space
  // comes before the meadow's tenth frame, so the meadow's screenshot is
  // only taken after the second space has brought the player back.
  testkit::write_file(d.file("keys.txt"), testkit::to_bytes("5 key 75 32\n40 key 75 32\n70 key 59 27\n"));
  const std::string trace = run_sample(d, "QAV_TEST_FRAMES=400 QAV_TEST_INPUT='" + d.file("keys.txt") + "'");
  EXPECT_NE(trace.find("main loop\nshutdown |You have exited.\n"), std::string::npos) << trace;
  EXPECT_TRUE(shows_room(d.file("game"), "room2.bmp", harbour_pixel));
  EXPECT_TRUE(shows_room(d.file("game"), "room1.bmp", meadow_pixel));
}

}  // namespace
