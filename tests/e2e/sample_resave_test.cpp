// The sample's playthrough stopped at many points and saved there; each save
// is restored in a fresh engine and saved again before anything runs on it
// (the test builds' QAV_TEST_RESAVE_SLOT), and the two files are the same
// byte for byte outside the fields a restore rewrites: the replay stamp of
// the running program and what the room's reload sets (the background-frame
// delay and the room-load count). The restored game then plays on.
//
// The playthrough is driven by its own input timeline
// (sample/playthrough/input.txt): its events up to the stop point, then F5,
// a name and Enter. The restoring run presses F7 and Enter.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/save_file_layout.h"
#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

std::string source_dir() {
  if (const char* s = std::getenv("QAV_SOURCE_DIR")) return s;
  const std::string here = __FILE__;  // <source>/tests/e2e/this file
  return here.substr(0, here.rfind("/tests/e2e/"));
}

std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

int run(const std::string& dir, const std::string& env, int frames) {
  const std::string cmd = "cd '" + dir + "' && env " + env + " QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=" +
                          std::to_string(frames) + " timeout 100 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                          "' mw2game.qav </dev/null >engine.out 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The playthrough's events due before frame `stop` (comments dropped).
std::string timeline_before(const std::string& timeline, long stop) {
  std::istringstream in(timeline);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (std::strtol(line.c_str(), nullptr, 10) < stop) out += line + "\n";
  }
  return out;
}

struct Point {
  long stop = 0;
  int saving_exit = 0, restoring_exit = 0;
  std::string saved, resaved, log, out;
};

void play_to(Point& p, const std::string& game, const std::string& timeline, const std::string& root) {
  const std::string a = root + "/save", b = root + "/restore";
  const std::string copy = "mkdir -p '" + root + "' && cp -r '" + game + "' '" + a + "' && cp -r '" + game + "' '" + b + "'";
  if (std::system(copy.c_str()) != 0) return;
  // F5 at the stop; the name and Enter then come again every 20 frames, for
  // a save dialog that opens only once a blocking action has ended (the
  // dialog's passes count as frames of the timeline, the game's own frames
  // do not end the run while it waits).
  const std::string t = std::to_string(p.stop);
  std::string keys = t + " key 51 0\n";
  for (long k = 0; k < 6; k++) {
    const std::string at = std::to_string(p.stop + 1 + 20 * k);
    keys += at + " key 23 119\n" + at + " key 67 13\n";
  }
  testkit::write_file(a + "/timeline.txt", testkit::to_bytes(timeline_before(timeline, p.stop) + keys));
  p.saving_exit = run(a, "", static_cast<int>(p.stop) + 160);
  p.saved = e2e::read_file(a + "/qavsave.001");
  if (p.saved.empty()) return;
  testkit::write_file(b + "/qavsave.001", testkit::to_bytes(p.saved));
  // The intro has ended by frame 60; the restored game plays on 200 frames.
  testkit::write_file(b + "/timeline.txt", testkit::to_bytes("60 key 53 0\n60 key 67 13\n"));
  p.restoring_exit = run(b, "QAV_TEST_RESAVE_SLOT=2", 260);
  p.resaved = e2e::read_file(b + "/qavsave.002");
  p.log = e2e::read_file(b + "/mw.log");
  p.out = e2e::read_file(b + "/engine.out");
}

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(SampleResaveE2E, SavesAlongThePlaythroughRestoreAndSaveAgainTheSame) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  ASSERT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/mwsetup.cfg", testkit::to_bytes("[misc]\nscreenres=1\n[sound]\ndigiid=0\nmidiid=0\n"));
  const std::string timeline = e2e::read_file(source_dir() + "/sample/playthrough/input.txt");
  ASSERT_FALSE(timeline.empty());

  // Every 50 frames (a second and a quarter of game time) along the way.
  std::vector<Point> points;
  for (long stop = 50; stop <= 600; stop += 50) {
    points.emplace_back();
    points.back().stop = stop;
  }
  std::vector<std::thread> runs;
  for (size_t i = 0; i < points.size(); i++)
    runs.emplace_back(play_to, std::ref(points[i]), game, timeline, d.file("point" + std::to_string(i)));
  for (std::thread& t : runs) t.join();

  int compared = 0;
  for (const Point& p : points) {
    SCOPED_TRACE("stopped at frame " + std::to_string(p.stop));
    // A stop where the game takes no F5 saves nothing: a blocking action
    // eats the key, or conversation options wait for a choice the timeline
    // never makes (the run is then ended from outside). The others must all
    // compare.
    if (p.saved.empty()) {
      EXPECT_TRUE(p.saving_exit == 91 || p.saving_exit == 124) << p.saving_exit;
      continue;
    }
    EXPECT_EQ(p.saving_exit, 91);
    EXPECT_EQ(p.restoring_exit, 91) << p.out;
    EXPECT_EQ(p.log.find("Unable to load game"), std::string::npos) << p.log;
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
      EXPECT_EQ(p.out.find(report), std::string::npos) << p.out;
    ASSERT_EQ(p.resaved.size(), p.saved.size()) << p.log;
    const savefile::Layout L = savefile::read_layout(bytes_of(p.saved), savefile::GameShape{});
    ASSERT_TRUE(L.ok) << L.error;
    std::string a = p.saved, b = p.resaved;
    // What the restore rewrites: the replay stamp (2 bytes at 0x200 of the
    // game state record) is the running program's; the room's reload sets
    // the background-frame delay (0x218) and counts itself (0x1544).
    for (auto [offset, width] : {std::pair<size_t, size_t>{0x200, 2}, {0x218, 4}, {0x1544, 4}}) {
      std::memset(&a[L.play_state + offset], 0, width);
      std::memset(&b[L.play_state + offset], 0, width);
    }
    size_t first = 0;
    while (first < a.size() && a[first] == b[first]) first++;
    EXPECT_EQ(first, a.size()) << "the saves differ first at byte " << first;
    compared++;
  }
  std::printf("%d of %zu stops saved, restored and saved again\n", compared, points.size());
  EXPECT_GE(compared, static_cast<int>(points.size()) / 3) << "a third of the stops save at least";
}

}  // namespace
