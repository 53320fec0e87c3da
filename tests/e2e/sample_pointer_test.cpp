// The sample game's pointer is drawn in every state a player meets: the
// walk, look, interact, talk and use-the-item modes in the meadow, the wait
// while the player walks up to the cat, and the inventory window's select,
// look and use states. The engine runs on a
// private X display and the test reads its window back while each state is
// held (a few seconds each, by the input timeline), with the mouse parked on
// plain ground: in the meadow on the bare sky, whose rows are one colour
// each, in the window on its black item area. Each state's pointer shows in
// its own colours there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/window_grab.h"
#include "sample/sample_paint.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

using sample::rgb;

// The sample's select pointer of the inventory window (cursor mode 6) and
// its wait pointer (mode 7) come with their own change; until the sample has
// them, the select and the wait states are grabbed and reported but not
// required (any pointer counts there, in colours of its own).
constexpr bool kSampleHasPointerCursor = true;

std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

bool wait_for_file(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

constexpr int kW = 640, kH = 400;  // the doubled screen
constexpr int kSkyX = 290, kSkyY = 50;      // game pixels: the meadow's bare sky
constexpr int kWindowX = 170, kWindowY = 82;  // the inventory window's black item area

struct State {
  const char* name;
  int frame;  // the middle of the time the state is held
  bool in_window;
  std::vector<uint32_t> colours;  // any of them shows the pointer; empty: anything
  bool required;
};

// Around the parked mouse (game x, y): how many pixels show a pointer. In
// the meadow those that differ from their row's sky 60 pixels to the left
// and have one of `colours`; in the window those not black that have one of
// them (any not black when `colours` is empty), in the black area only.
int pointer_pixels(const std::vector<uint32_t>& shot, const State& s) {
  int n = 0;
  const int px = 2 * (s.in_window ? kWindowX : kSkyX), py = 2 * (s.in_window ? kWindowY : kSkyY);
  for (int y = py - 24; y < py + 24; y++)
    for (int x = px - 24; x < px + 24; x++) {
      if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
      if (s.in_window && (y < 2 * 81 || y >= 2 * 90)) continue;
      const uint32_t c = shot[static_cast<size_t>(y * kW + x)] & 0xFFFFFF;
      const uint32_t plain = s.in_window ? 0 : shot[static_cast<size_t>(y * kW + x - 120)] & 0xFFFFFF;
      if (c == plain) continue;
      bool listed = s.colours.empty();
      for (uint32_t want : s.colours) listed = listed || c == want;
      if (listed) n++;
    }
  return n;
}

TEST(SamplePointerE2E, APointerIsDrawnInEveryModeAndInTheInventoryWindow) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  ASSERT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/screenshots.on", testkit::to_bytes(""));
  // Mouse-driver units: x doubled. The icon bar's buttons at game x 16
  // (walk) + 28 each; the window's look button at (118, 100), its select
  // button at (144, 100), the key in it at (119, 85).
  const std::string sky = std::to_string(2 * kSkyX) + " " + std::to_string(kSkyY);
  const std::string in_window = std::to_string(2 * kWindowX) + " " + std::to_string(kWindowY);
  auto bar = [](int frame, int button) {
    const std::string x = std::to_string(2 * (4 + button * 28 + 12));
    return std::to_string(frame) + " move " + x + " 0\n" + std::to_string(frame + 5) + " move " + x + " 11\n" +
           std::to_string(frame + 10) + " click 0 " + x + " 11\n";
  };
  const std::string timeline = "1 move " + sky + "\n"
                               "200 click 1 " + sky + "\n"
                               "360 click 1 " + sky + "\n" +
                               bar(520, 3) + "535 move " + sky + "\n" +
                               bar(700, 2) + "715 move 92 181\n720 click 0 92 181\n" +
                               bar(820, 4) + "835 move " + sky + "\n" +
                               // The key on the cat: the walk up to it waits, the mouse on the sky.
                               "1000 move 580 146\n1002 click 0 580 146\n1006 move " + sky + "\n1150 key 57 32\n" +
                               bar(1200, 6) + "1215 move " + in_window + "\n"
                               "1350 move 236 100\n1355 click 0 236 100\n1360 move " + in_window + "\n"
                               "1500 move 288 100\n1505 click 0 288 100\n1510 move 238 85\n1515 click 0 238 85\n"
                               "1520 move " + in_window + "\n"
                               "1650 key 57 32\n";
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
  const std::vector<State> states = {
      {"walk", 130, false, {rgb(250, 250, 250)}, true},
      {"look", 280, false, {rgb(120, 220, 255)}, true},
      {"interact", 440, false, {rgb(255, 210, 80)}, true},
      {"talk", 620, false, {rgb(250, 250, 250)}, true},
      {"use the key", 920, false, {rgb(230, 190, 60)}, true},
      {"the wait (walking up to the cat)", 1040, false, {}, kSampleHasPointerCursor},
      {"the window's select", 1280, true, {}, kSampleHasPointerCursor},
      {"the window's look", 1430, true, {rgb(120, 220, 255)}, true},
      {"the window's use of the key", 1580, true, {rgb(230, 190, 60)}, true}};

  e2e::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no virtual display";
  const std::string cmd = "cd '" + game + "' && (DISPLAY=" + display.name() + " QAV_TEST_INPUT='" +
                          d.file("timeline.txt") + "' QAV_TEST_FRAMES=1700 timeout 120 '" + e2e::engine_path() +
                          "' mw2game.qav </dev/null >engine.out 2>&1; echo $? >rc.txt) &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The game's script opens "walk.dat" when the game starts, after the intro.
  ASSERT_TRUE(wait_for_file(game + "/walk.dat", 60)) << e2e::read_file(game + "/engine.out");
  const auto start = std::chrono::steady_clock::now();
  std::vector<int> best(states.size(), 0);
  for (size_t i = 0; i < states.size(); i++) {
    // Three looks a second apart about the middle of the state's time (40
    // frames a second).
    for (int k = -1; k <= 1; k++) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(states[i].frame * 25 + k * 1000));
      const std::vector<uint32_t> shot = e2e::grab_window(display.name(), kW, kH);
      if (shot.size() == static_cast<size_t>(kW * kH)) best[i] = std::max(best[i], pointer_pixels(shot, states[i]));
    }
  }
  ASSERT_TRUE(wait_for_file(game + "/rc.txt", 120));
  EXPECT_EQ(e2e::read_file(game + "/rc.txt"), "91\n") << e2e::read_file(game + "/engine.out");
  for (size_t i = 0; i < states.size(); i++) {
    if (states[i].required) {
      EXPECT_GE(best[i], 8) << "a pointer in the " << states[i].name << " state";
    } else {
      std::printf("%s state: %d pointer pixels (not required yet)\n", states[i].name, best[i]);
    }
  }
}

}  // namespace
