// The engine on a test game whose global script counts frames in
// "repeatedly_execute", saves a screenshot after a few of them and quits; the
// screenshot must match the picture the room renderer's painter expects.
#include <gtest/gtest.h>

namespace {

TEST(RenderScreenshotE2E, ScreenshotAfterAFewFramesMatchesTheExpectedPicture) {
  // Waiting for the pieces a whole run needs, none of which is on main yet:
  // the room file writer and the room change (rooms), the registration of
  // script commands so that the script can call SaveScreenShot and QuitGame
  // (script runs), and start-up's new-game and main-loop steps bound to the
  // game frame. The test then builds the game with testkit (an archive with
  // the game data, a sprite file, a room with a walk-behind and an object,
  // and the global script in the assembler's form), runs the engine under
  // xvfb-run with a timeout, expects exit code 91 and compares the saved
  // screenshot with the painter's picture.
  GTEST_SKIP() << "needs the room writer and room change, script command registration and the main loop binding";
}

}  // namespace
