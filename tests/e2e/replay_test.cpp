// Record a game driven by scripted input, play the replay back, and compare
// what the game's scripts logged in both runs.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

#include <cstdlib>
#include <string>

#include "testkit/tempdir.h"

namespace {

// Runs the engine headless: on a virtual display, stdin from /dev/null (so the
// end-of-recording prompts take their defaults), with a timeout.
int run_engine(const std::string& dir, const std::string& args) {
  std::string cmd = "cd '" + dir + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() + "' " + args +
                    " </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplayEndToEnd, RecordThenPlayBackLogsTheSame) {
  // The run needs a game that starts and runs frames: the game data file,
  // script runs with their registered commands ("on_key_press",
  // "on_mouse_click", FileWrite for the log), the game frame with its
  // event queue, and start-up's "-record" and replay steps. None of them is
  // in this build yet.
  GTEST_SKIP() << "needs the game frame, script runs and start-up to run a game";

  testkit::TempDir dir;
  // 1. Build the game with testkit: a room, scripts that write every key and
  //    click they see to a script data file, and "Q" to quit.
  // 2. Record: scripted keys and clicks, then Q; the replay is written as
  //    "Untitled.qvr" because stdin is not a terminal.
  ASSERT_EQ(run_engine(dir.path(), "-record"), 91);
  // 3. Play back with the setup file's "replay = Untitled.qvr" and compare
  //    the two logs byte for byte.
  ASSERT_EQ(run_engine(dir.path(), ""), 91);
}

}  // namespace
