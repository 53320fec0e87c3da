// The sample game, built by make_sample_game as the play script builds it,
// runs in the real engine past its first room change (at frame 200) and ends
// normally: its rooms, sprites, font and scripts all load and run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/e2e_support.h"
#include "testkit/tempdir.h"

namespace {

// The builder beside the engine: <build>/bin/engine, <build>/sample/make_sample_game.
std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

TEST(SampleGameE2E, RunsPastItsFirstRoomChangeAndEndsNormally) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  ASSERT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);

  std::string cmd = "cd '" + game + "' && env QAV_TEST_FRAMES=230 QAV_TRACE='" + d.file("trace.txt") +
                    "' timeout 120 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' mw2game.qav </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(game + "/engine.out");
  const std::string trace = e2e::read_file(d.file("trace.txt"));
  EXPECT_NE(trace.find("graphics mode 640x400 32-bit\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("new game in room 1\nmain loop\nshutdown |bye!\n"), std::string::npos) << trace;
}

}  // namespace
