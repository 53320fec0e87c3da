// The engine on a test game whose global script counts frames in
// "repeatedly_execute", saves a screenshot after a few of them and quits; the
// screenshot must match the picture the room renderer's painter expects.
#include <gtest/gtest.h>

namespace {

TEST(RenderScreenshotE2E, ScreenshotAfterAFewFramesMatchesTheExpectedPicture) {
  // Waiting for start-up's new-game and main-loop steps to be bound to the
  // new game start and the game frame: until then the engine ends before its
  // first frame. The test then builds the game with testkit (an archive with
  // the game data, a sprite file, a room with a walk-behind and an object,
  // and the global script in the assembler's form), runs the engine under
  // xvfb-run with a timeout, expects exit code 91 and compares the saved
  // screenshot with the painter's picture.
  GTEST_SKIP() << "needs the new game start and the main loop bound to the game frame";
}

}  // namespace
