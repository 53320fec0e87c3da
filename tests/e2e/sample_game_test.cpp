// The sample game, built by make_sample_game as the play script builds it,
// in the real engine: it runs past its first room change (at frame 200) and
// ends normally, and its key handling changes rooms and quits on Escape.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

// The builder beside the engine: <build>/bin/engine, <build>/sample/make_sample_game.
std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

// Builds the sample game into d/game and runs it there with `env`; returns
// the start-up trace.
std::string run_sample(const testkit::TempDir& d, const std::string& env) {
  const std::string game = d.file("game");
  EXPECT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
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
}

TEST(SampleGameE2E, SpaceChangesTheRoomAndEscapeQuits) {
  testkit::TempDir d;
  // Key indices of the 4.0 numbering: space 75, Escape 59.
  testkit::write_file(d.file("keys.txt"), testkit::to_bytes("20 key 75 32\n40 key 75 32\n60 key 59 27\n"));
  const std::string trace = run_sample(d, "QAV_TEST_FRAMES=400 QAV_TEST_INPUT='" + d.file("keys.txt") + "'");
  EXPECT_NE(trace.find("main loop\nshutdown |You have exited.\n"), std::string::npos) << trace;
}

}  // namespace
