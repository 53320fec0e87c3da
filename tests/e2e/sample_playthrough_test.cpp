// The sample game played from start to end by a replay kept beside its
// sources (sample/playthrough/): the engine plays the replay back with the
// capture sound driver, the game reaches its ending and quits normally, the
// sanitizers report nothing, and the screenshots its script takes on the
// way (with "screenshots.on" in the game folder) match the stored pictures;
// the sound it made holds an effect and a spoken line.
//
// The replay was recorded with the engine's own -record from the input
// timeline "input.txt". "game.hash" holds a hash of the built game files and
// the timeline as they were when it was recorded. When the sample (or the
// timeline) has changed since, the test records the replay again into the
// source folder, with the stored pictures and the hash, says so, and plays
// the new one back; QAV_REBUILD_SAMPLE_REPLAY=1 forces that
// (scripts/rebuild-sample-replay.sh).
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/sound_probe.h"
#include "testkit/tempdir.h"

namespace {

// The moments the game's script saves, in the order of the story.
const char* const kShots[] = {"said.bmp", "room1.bmp", "room2.bmp", "unlocked.bmp", "room3.bmp", "ending.bmp"};
constexpr int kCaptureDriver = 1128353876;

std::string source_dir() {
  if (const char* s = std::getenv("QAV_SOURCE_DIR")) return s;
  const std::string here = __FILE__;  // <source>/tests/e2e/this file
  return here.substr(0, here.rfind("/tests/e2e/"));
}
std::string stored(const std::string& name) { return source_dir() + "/sample/playthrough/" + name; }

std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

// 64-bit FNV-1a over the texts, in order, as 16 hex digits.
std::string fnv_hash(const std::vector<std::string>& parts) {
  uint64_t h = 1469598103934665603ull;
  for (const std::string& p : parts)
    for (unsigned char c : p) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// Builds the sample into `game`, with the screenshot switch and a setup file
// for the doubled screen, the capture sound driver and (when given) the
// replay to play back.
void build_game(const std::string& game, const std::string& replay = "") {
  ASSERT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/screenshots.on", testkit::to_bytes(""));
  std::string cfg = "[misc]\nscreenres=1\n";
  if (!replay.empty()) cfg += "replay=" + replay + "\n";
  cfg += "[sound]\ndigiid=" + std::to_string(kCaptureDriver) + "\nmidiid=0\n";
  testkit::write_file(game + "/mwsetup.cfg", testkit::to_bytes(cfg));
}

// The engine in `game` with `env` and `args`, on a private display; the exit
// code, -1 when it did not exit.
int run_engine(const std::string& game, const std::string& env, const std::string& args) {
  const std::string cmd = "cd '" + game + "' && env " + env + " QAV_TRACE=trace.txt timeout 100 " + e2e::xvfb_prefix() +
                          "'" + e2e::engine_path() + "' mw2game.qav " + args + " </dev/null >engine.out 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A screenshot of the doubled screen kept at the game's size: every other
// pixel of every other row, as a 24-bit PCX.
bool store_half(const e2e::Picture& shot, const std::string& path) {
  testkit::start_allegro_headless();
  BITMAP* b = create_bitmap_ex(24, shot.w / 2, shot.h / 2);
  if (!b) return false;
  for (int y = 0; y < b->h; y++)
    for (int x = 0; x < b->w; x++) {
      const uint32_t c = shot.at(2 * x, 2 * y);
      putpixel(b, x, y, makecol_depth(24, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF));
    }
  const bool ok = save_bitmap(path.c_str(), b, nullptr) == 0;
  destroy_bitmap(b);
  return ok;
}

// Records the playthrough from the timeline and keeps the replay, the
// pictures and the hash in the source folder.
void rebuild(const std::string& hash) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  build_game(game);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(run_engine(game, "QAV_TEST_INPUT='" + stored("input.txt") + "'", "-record"), 91)
      << e2e::read_file(game + "/engine.out");
  ASSERT_NE(e2e::read_file(game + "/trace.txt").find("shutdown |You have exited.\n"), std::string::npos)
      << "the recorded run did not reach the ending:\n" << e2e::read_file(game + "/trace.txt");
  const std::string replay = e2e::read_file(game + "/Untitled.qvr");
  ASSERT_FALSE(replay.empty()) << e2e::read_file(game + "/engine.out");
  for (const char* name : kShots) {
    const std::optional<e2e::Picture> shot = e2e::load_screenshot(game + "/" + name);
    ASSERT_TRUE(shot) << "the recorded run saved no " << name;
    const std::string pcx = std::string(name).substr(0, std::string(name).size() - 4) + ".pcx";
    ASSERT_TRUE(store_half(*shot, stored(pcx))) << stored(pcx);
  }
  testkit::write_file(stored("playthrough.qvr"), testkit::to_bytes(replay));
  testkit::write_file(stored("game.hash"), testkit::to_bytes(hash + "\n"));
  std::printf("The sample changed: the playthrough was recorded again into %s; commit it.\n",
              stored("").c_str());
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST(SamplePlaythroughE2E, TheReplayPlaysTheGameToItsEndingAndItsPicturesMatch) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  build_game(game, "playthrough.qvr");
  ASSERT_FALSE(HasFatalFailure());

  // The game files as built (the setup file without the replay line, as the
  // recording run has it) and the timeline.
  std::string cfg = e2e::read_file(game + "/mwsetup.cfg");
  cfg.erase(cfg.find("replay=playthrough.qvr\n"), sizeof "replay=playthrough.qvr\n" - 1);
  const std::string timeline = e2e::read_file(stored("input.txt"));
  ASSERT_FALSE(timeline.empty()) << stored("input.txt");
  const std::string hash = fnv_hash({e2e::read_file(game + "/mw2game.qav"), cfg, timeline});
  const char* force = std::getenv("QAV_REBUILD_SAMPLE_REPLAY");
  if ((force && std::string(force) == "1") || trimmed(e2e::read_file(stored("game.hash"))) != hash) {
    rebuild(hash);
    ASSERT_FALSE(HasFatalFailure());
  }

  const std::string replay = e2e::read_file(stored("playthrough.qvr"));
  ASSERT_FALSE(replay.empty());
  testkit::write_file(game + "/playthrough.qvr", testkit::to_bytes(replay));
  // An empty timeline: nothing but the replay drives the game.
  testkit::write_file(d.file("none.txt"), testkit::to_bytes(""));
  EXPECT_EQ(run_engine(game, "QAV_TEST_INPUT='" + d.file("none.txt") + "'", ""), 91)
      << e2e::read_file(game + "/engine.out");
  // The game quit by its script (debug builds trace how it ended; in every
  // build "ending.bmp" below is saved just before the end).
  const std::string trace = e2e::read_file(game + "/trace.txt");
  if (!trace.empty()) {
    EXPECT_NE(trace.find("main loop\nshutdown |You have exited.\n"), std::string::npos) << trace;
  }
  const std::string out = e2e::read_file(game + "/engine.out");
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    EXPECT_EQ(out.find(report), std::string::npos) << out;

  // What the capture driver heard: the padlock's clunk (90 Hz, when the key
  // opens it) and the player's last line spoken (its voice hums at 660 Hz).
  const std::vector<int16_t> heard = e2e::captured_left_channel(e2e::read_file(game + "/capture.wav"));
  ASSERT_GT(heard.size(), 44100u * 10) << out;
  EXPECT_GT(testkit::loudest_tone_level(heard, 44100, 90, 8820), 1000) << "the padlock is heard";
  EXPECT_GT(testkit::loudest_tone_level(heard, 44100, 660, 44100), 1000) << "the last line's voice is heard";

  for (const char* name : kShots) {
    const std::string pcx = std::string(name).substr(0, std::string(name).size() - 4) + ".pcx";
    const std::optional<e2e::Picture> want = e2e::load_screenshot(stored(pcx));
    const std::optional<e2e::Picture> got = e2e::load_screenshot(game + "/" + name);
    ASSERT_TRUE(want) << stored(pcx);
    ASSERT_TRUE(got) << "the playback saved no " << name << "; engine output:\n" << out;
    ASSERT_EQ(got->w, 2 * want->w);
    ASSERT_EQ(got->h, 2 * want->h);
    int differing = 0;
    std::ostringstream first;
    for (int y = 0; y < want->h; y++)
      for (int x = 0; x < want->w; x++)
        if (got->at(2 * x, 2 * y) != want->at(x, y) && differing++ == 0)
          first << "(" << x << ", " << y << "): expected " << std::hex << want->at(x, y) << ", got "
                << got->at(2 * x, 2 * y);
    EXPECT_EQ(differing, 0) << name << ": the first differing pixel at " << first.str();
  }
}

}  // namespace
