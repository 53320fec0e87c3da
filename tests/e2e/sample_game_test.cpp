// The sample game, built by make_sample_game as the play script builds it,
// in the real engine: it runs until the test stops it and ends normally,
// Escape quits, a left click walks the player there over the room's ground,
// and using the signpost leads to the harbour. With "screenshots.on" in the
// game folder the sample saves the screen ten frames into each room
// ("room1.bmp", "room2.bmp") and 190 frames in ("room1late.bmp",
// "room2late.bmp"), and logs the room and the player's position every frame
// ("walk.dat"); the tests compare the screenshots with
// parts of the rooms that nothing is drawn over, painted here as the
// sample's builder paints them, and look for the player's colours.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
// the crates (x 172 on, but not the padlock's foot), left of the crates (x
// below 60), and below everything (rows 193 on).
std::optional<uint32_t> harbour_pixel(int x, int y) {
  if (y < 150 || (y < 193 && x >= 60 && x < 172)) return std::nullopt;
  if (y < 153 && x >= 220 && x < 236) return std::nullopt;  // the padlock's foot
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
// With `archive` other than the builder's "mw2game.qav", the archive is
// renamed to it first.
std::string run_sample(const testkit::TempDir& d, const std::string& env,
                       const std::string& archive = "mw2game.qav") {
  const std::string game = d.file("game");
  EXPECT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  if (archive != "mw2game.qav") {
    EXPECT_EQ(std::rename((game + "/mw2game.qav").c_str(), (game + "/" + archive).c_str()), 0);
  }
  testkit::write_file(game + "/screenshots.on", testkit::to_bytes(""));
  std::string cmd = "cd '" + game + "' && env " + env + " QAV_TRACE='" + d.file("trace.txt") + "' timeout 120 " +
                    e2e::xvfb_prefix() + "'" + e2e::engine_path() + "' '" + archive + "' </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(game + "/engine.out");
  return e2e::read_file(d.file("trace.txt"));
}

// "walk.dat": per frame the room and the player's x and y, each int as
// FileWriteInt stores it ('I' and four little-endian bytes).
struct Step {
  int room, x, y;
};
std::vector<Step> walk_log(const std::string& bytes) {
  std::vector<int> ints;
  for (size_t at = 0; at + 5 <= bytes.size(); at += 5) {
    uint32_t v = 0;
    for (int k = 4; k >= 1; k--) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(k)]);
    ints.push_back(static_cast<int>(v));
  }
  std::vector<Step> steps;
  for (size_t i = 0; i + 3 <= ints.size(); i += 3) steps.push_back({ints[i], ints[i + 1], ints[i + 2]});
  return steps;
}

// How many pixels of the player's shirt and trousers the screenshot shows
// in the room rectangle [x0, x1) x [y0, y1).
int player_pixels(const e2e::Picture& shot, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = 2 * y0; y < 2 * y1; y++)
    for (int x = 2 * x0; x < 2 * x1; x++)
      if (shot.at(x, y) == sample::player_shirt() || shot.at(x, y) == sample::player_trousers()) n++;
  return n;
}

TEST(SampleGameE2E, RunsUntilStoppedAndEndsNormally) {
  testkit::TempDir d;
  // An empty input timeline: the scripted mouse stays where the game puts it
  // (the real pointer of a busy virtual display may be anywhere, and at the
  // top of the screen it opens the icon bar, which pauses the game). Nobody
  // plays, so the player stays in the meadow.
  testkit::write_file(d.file("none.txt"), testkit::to_bytes(""));
  const std::string trace = run_sample(d, "QAV_TEST_FRAMES=230 QAV_TEST_INPUT='" + d.file("none.txt") + "'");
  EXPECT_NE(trace.find("graphics mode 640x400 32-bit\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("new game in room 1\nmain loop\nshutdown |bye!\n"), std::string::npos) << trace;
  EXPECT_TRUE(shows_room(d.file("game"), "room1.bmp", meadow_pixel));
  EXPECT_TRUE(shows_room(d.file("game"), "room1late.bmp", meadow_pixel));
  for (const Step& s : walk_log(e2e::read_file(d.file("game") + "/walk.dat"))) EXPECT_EQ(s.room, 1);
}

// The archive's own name is longer than the 20 bytes its directory keeps
// for it; every member still opens and the game plays.
TEST(SampleGameE2E, PlaysUnderAnArchiveNameOf28Characters) {
  testkit::TempDir d;
  testkit::write_file(d.file("none.txt"), testkit::to_bytes(""));
  const std::string trace = run_sample(d, "QAV_TEST_FRAMES=230 QAV_TEST_INPUT='" + d.file("none.txt") + "'",
                                       "the_lighthouse_adventure.qav");
  EXPECT_NE(trace.find("new game in room 1\nmain loop\nshutdown |bye!\n"), std::string::npos) << trace;
  EXPECT_TRUE(shows_room(d.file("game"), "room1late.bmp", meadow_pixel));
}

TEST(SampleGameE2E, EscapeAsksAndQuits) {
  testkit::TempDir d;
  // Key indices of the 4.0 numbering: Escape 59, Enter 67. The room begins
  // with the player's line, 40 frames that the key waits out; Escape asks
  // before quitting and Enter says yes.
  testkit::write_file(d.file("keys.txt"), testkit::to_bytes("60 key 59 27\n70 key 67 13\n"));
  const std::string trace = run_sample(d, "QAV_TEST_FRAMES=400 QAV_TEST_INPUT='" + d.file("keys.txt") + "'");
  EXPECT_NE(trace.find("main loop\nshutdown |You have exited.\n"), std::string::npos) << trace;
  EXPECT_TRUE(shows_room(d.file("game"), "room1.bmp", meadow_pixel));
  EXPECT_LT(walk_log(e2e::read_file(d.file("game") + "/walk.dat")).size(), 100u);
}

// F5 saves through the save dialog (the typed description, Enter); the
// player then goes to the harbour by the signpost, and F7 with Enter
// restores the newest save: the player is back in the meadow where they
// stood at the save. (The timeline's frames count the dialogs' passes too.)
TEST(SampleGameE2E, F5SavesAndF7RestoresThroughTheirDialogs) {
  testkit::TempDir d;
  testkit::write_file(d.file("keys.txt"), testkit::to_bytes("60 key 51 0\n60 key 19 115\n60 key 67 13\n"
                                                            "200 click 1 320 60\n202 click 1 320 60\n"
                                                            "204 click 0 494 148\n"
                                                            "400 key 53 0\n400 key 67 13\n"));
  run_sample(d, "QAV_TEST_FRAMES=600 QAV_TEST_INPUT='" + d.file("keys.txt") + "'");
  const std::string game = d.file("game");
  const std::string save = e2e::read_file(game + "/qavsave.001");
  ASSERT_GT(save.size(), 34u) << e2e::read_file(game + "/engine.out");
  EXPECT_EQ(save.substr(32, 2), std::string("s\0", 2));

  const std::vector<Step> steps = walk_log(e2e::read_file(game + "/walk.dat"));
  ASSERT_GE(steps.size(), 300u);
  size_t harbour = 0;
  while (harbour < steps.size() && steps[harbour].room != 2) harbour++;
  ASSERT_LT(harbour, steps.size()) << "the signpost led to the harbour";
  ASSERT_GT(harbour, 60u);
  // The meadow at the save: where the player stood on frame 60.
  const Step saved = steps[59];
  EXPECT_EQ(saved.room, 1);
  const Step last = steps.back();
  EXPECT_EQ(last.room, 1) << "the restore brought the player back to the meadow";
  EXPECT_EQ(last.x, saved.x);
  EXPECT_EQ(last.y, saved.y);
}

// Clicks in mouse-driver units: x doubled, y as it is. In the meadow the
// player walks from the open (160, 172) past the trunk's foot to (98, 192),
// in front of it; after the late screenshot (190 frames in) two right clicks
// turn to the interact mode and a click on the signpost's board walks the
// player to it and on to the harbour, where a right click goes back to
// walking and the player walks from the harbour's entry (152, 184) round the
// crates' foot to (90, 170), behind them. The clicks come after the player's
// line at the start of each room (40 frames).
TEST(SampleGameE2E, ClicksWalkThePlayerInFrontOfTheTreeAndBehindTheCrates) {
  testkit::TempDir d;
  testkit::write_file(d.file("clicks.txt"), testkit::to_bytes("55 click 0 196 192\n260 click 1 320 60\n"
                                                              "262 click 1 320 60\n264 click 0 494 148\n"
                                                              "420 click 1 320 60\n425 click 0 180 170\n"));
  run_sample(d, "QAV_TEST_FRAMES=600 QAV_TEST_INPUT='" + d.file("clicks.txt") + "'");
  const std::string game = d.file("game");
  const std::vector<Step> steps = walk_log(e2e::read_file(game + "/walk.dat"));
  ASSERT_GE(steps.size(), 390u);

  // Every frame the player stands on the room's ground, and both walks end
  // at their clicks (within the last step).
  int moves[3] = {0, 0, 0};
  size_t last_in_meadow = 0;
  for (size_t i = 0; i < steps.size(); i++) {
    const Step& s = steps[i];
    ASSERT_TRUE(s.room == 1 || s.room == 2) << "frame " << i + 1;
    if (s.room == 1) last_in_meadow = i;
    const bool ground = s.room == 1 ? sample::meadow_walkable(s.x, s.y) : sample::harbour_walkable(s.x, s.y);
    EXPECT_TRUE(ground) << "frame " << i + 1 << ": room " << s.room << " (" << s.x << ", " << s.y << ")";
    if (i > 0 && s.room == steps[i - 1].room && (s.x != steps[i - 1].x || s.y != steps[i - 1].y)) moves[s.room]++;
  }
  EXPECT_GE(moves[1], 8) << "the walk in the meadow goes round the trunk";
  EXPECT_GE(moves[2], 20) << "the walk in the harbour goes round the crates";
  // The meadow's walk ends at its click, where the player stands until the
  // click on the signpost.
  const Step in_harbour = steps.back();
  EXPECT_EQ(steps[last_in_meadow].room, 1);
  int standing = 0;
  for (const Step& s : steps)
    if (s.room == 1 && std::abs(s.x - 98) <= 3 && std::abs(s.y - 192) <= 3) standing++;
  EXPECT_GE(standing, 100);
  EXPECT_EQ(in_harbour.room, 2);
  EXPECT_NEAR(in_harbour.x, 90, 3);
  EXPECT_NEAR(in_harbour.y, 170, 3);

  // In front of the trunk (x 90 to 105, its foot at 182) the player covers
  // it; behind the crates (x 70 to 110 up to row 191, the top crate x 78 to
  // 103 from row 122) nothing of them shows. The rest of the rooms is as
  // painted.
  const std::optional<e2e::Picture> meadow = e2e::load_screenshot(game + "/room1late.bmp");
  const std::optional<e2e::Picture> harbour = e2e::load_screenshot(game + "/room2late.bmp");
  ASSERT_TRUE(meadow && harbour) << e2e::read_file(game + "/engine.out");
  EXPECT_GT(player_pixels(*meadow, 90, 150, 106, 192), 150);
  EXPECT_EQ(player_pixels(*harbour, 70, 122, 111, 192), 0);
  EXPECT_TRUE(shows_room(game, "room1late.bmp", meadow_pixel));
  EXPECT_TRUE(shows_room(game, "room2late.bmp", harbour_pixel));
}

}  // namespace

namespace {

// Pixels of standard colour 15 (white: the player's speech and the text
// window's fill) in the room rectangle [x0, x1) x [y0, y1) of a screenshot.
int white_pixels(const e2e::Picture& shot, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = 2 * y0; y < 2 * y1; y++)
    for (int x = 2 * x0; x < 2 * x1; x++)
      if (shot.at(x, y) == 0xFFFFFF) n++;
  return n;
}

// The player's line stands above them while the meadow begins; a right click
// on the signpost shows its text in a box in the middle of the screen, which
// a key takes away (the script then saves "sign.bmp", the picture the box
// was on). Of the three keys of that frame the frame's input reads the first
// (it changes the room once the click is handled), the one frame that a box
// after a speech runs first reads the second, and the box the third.
TEST(SampleGameE2E, ThePlayerSpeaksOnEnteringAndTheSignpostShowsItsText) {
  testkit::TempDir d;
  testkit::write_file(d.file("look.txt"), testkit::to_bytes("60 click 1 494 148\n60 key 2 98\n60 key 3 99\n60 key 4 100\n"));
  run_sample(d, "QAV_TEST_FRAMES=150 QAV_TEST_INPUT='" + d.file("look.txt") + "'");
  const std::string game = d.file("game");
  const std::optional<e2e::Picture> said = e2e::load_screenshot(game + "/said.bmp");
  const std::optional<e2e::Picture> sign = e2e::load_screenshot(game + "/sign.bmp");
  const std::optional<e2e::Picture> later = e2e::load_screenshot(game + "/room1.bmp");
  ASSERT_TRUE(said && sign && later) << e2e::read_file(game + "/engine.out");
  const int x = sample::kMeadowEntryX, y = sample::kMeadowEntryY;
  EXPECT_GT(white_pixels(*said, x - 60, y - 90, x + 60, y - 40), white_pixels(*later, x - 60, y - 90, x + 60, y - 40) + 30);
  EXPECT_GT(white_pixels(*sign, 110, 90, 210, 110), 1000);
  EXPECT_EQ(white_pixels(*later, 110, 90, 210, 110), 0);
  EXPECT_TRUE(shows_room(game, "sign.bmp", meadow_pixel));
}

}  // namespace

namespace {

// Pixels of colour `colour` in the room rectangle [x0, x1) x [y0, y1) of a
// screenshot of the doubled screen.
int pixels_of(const e2e::Picture& shot, uint32_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = 2 * y0; y < 2 * y1; y++)
    for (int x = 2 * x0; x < 2 * x1; x++)
      if (shot.at(x, y) == colour) n++;
  return n;
}

// In the meadow two right clicks on the sky turn to the interact mode; a
// click on the key walks the player there and takes it (they say so), a
// click on the cat walks the player up to it and makes it follow (they say
// so too); the icon bar's walk button goes back to walking (with the key in
// hand the right button's cycle holds the use-item mode too), and a left
// click walks the player to (160, 170), the cat coming after. The late
// screenshot (190 frames of the room's own, the walks up to the key and the
// cat and the lines not counted) has no key on the grass and the cat near
// the player; the walk log passes by the key.
TEST(SampleGameE2E, TheKeyIsPickedUpAndTheCatFollows) {
  testkit::TempDir d;
  // The player's "A KEY!" (40 frames) comes between the key and the cat, and
  // "COME ALONG, CAT." (80 frames) after the walk up to the cat.
  testkit::write_file(d.file("clicks.txt"), testkit::to_bytes("50 click 1 320 60\n52 click 1 320 60\n54 click 0 92 181\n"
                                                              "140 click 0 580 145\n330 move 32 0\n"
                                                              "333 move 32 11\n336 click 0 32 11\n"
                                                              "339 move 320 170\n342 click 0 320 170\n"));
  run_sample(d, "QAV_TEST_FRAMES=520 QAV_TEST_INPUT='" + d.file("clicks.txt") + "'");
  const std::string game = d.file("game");
  const std::optional<e2e::Picture> early = e2e::load_screenshot(game + "/room1.bmp");
  const std::optional<e2e::Picture> late = e2e::load_screenshot(game + "/room1late.bmp");
  ASSERT_TRUE(early && late) << e2e::read_file(game + "/engine.out");
  const uint32_t brass = rgb(230, 190, 60), fur = rgb(60, 60, 70);
  EXPECT_GT(pixels_of(*early, brass, 40, 178, 54, 184), 40) << "the key lies on the grass";
  EXPECT_EQ(pixels_of(*late, brass, 0, 0, kRoomW, kRoomH), 0) << "the key is gone";
  EXPECT_GT(pixels_of(*early, fur, 282, 138, 298, 151), 100) << "the cat sits by the hill";
  EXPECT_EQ(pixels_of(*late, fur, 250, 120, kRoomW, kRoomH), 0) << "the cat has left its place";
  EXPECT_GT(pixels_of(*late, fur, 160 - 80, 130, 160 + 80, 199), 100) << "the cat is near the player";
  bool by_the_key = false;
  for (const Step& s : walk_log(e2e::read_file(game + "/walk.dat")))
    if (s.room == 1 && std::abs(s.x - sample::kKeyWalkX) <= 3 && std::abs(s.y - sample::kKeyWalkY) <= 3) by_the_key = true;
  EXPECT_TRUE(by_the_key);
}

}  // namespace

namespace {

// After the player's line on entering the meadow, the mouse at the top edge
// opens the icon bar, and a click on its quit button (and Enter, to say yes
// to the question) ends the game.
TEST(SampleGameE2E, TheIconBarOpensAtTheTopAndItsQuitButtonEndsTheGame) {
  testkit::TempDir d;
  // Mouse-driver units on the doubled screen: x in screen pixels, y in game
  // pixels. The quit button is the sixth, game x 144 to 167, y 2 to 19.
  testkit::write_file(d.file("bar.txt"),
                      testkit::to_bytes("150 move 312 0\n160 move 312 11\n170 click 0 312 11\n180 key 67 13\n"));
  run_sample(d, "QAV_TEST_FRAMES=400 QAV_TEST_INPUT='" + d.file("bar.txt") + "'");
  const std::vector<Step> steps = walk_log(e2e::read_file(d.file("game") + "/walk.dat"));
  EXPECT_GT(steps.size(), 100u);
  EXPECT_LT(steps.size(), 200u) << "the quit button ended the game";
  for (const Step& s : steps) EXPECT_EQ(s.room, 1);
}

}  // namespace

namespace {

// The point that stands for an unwalkable click in the meadow: the point of
// the 5-pixel lattice (x = 0, 5, ..., y = 14, 19, ...) on the ground with the
// smallest whole distance to it, the first in x-major order among equals.
std::pair<int, int> meadow_standing_point(int x, int y) {
  if (sample::meadow_walkable(x, y)) return {x, y};
  int best = 90000;
  std::pair<int, int> at{-1, -1};
  for (int px = 0; px < kRoomW; px += 5)
    for (int py = 14; py < kRoomH; py += 5) {
      if (!sample::meadow_walkable(px, py)) continue;
      const int d = static_cast<int>(std::sqrt(static_cast<double>((px - x) * (px - x) + (py - y) * (py - y))));
      if (d < best) best = d, at = {px, py};
    }
  return at;
}

// A walk to the sky takes the player to the top of the grass; one to the
// bottom-right corner of the screen ends at the edge of the ground; from
// there a click on the centre of the screen walks the player to it. The
// player never stands off the ground. (Clicks in mouse-driver units: x
// doubled, y as it is; the corner (636, 396) of the 640 x 400 screen is
// (636, 198).)
TEST(SampleGameE2E, AWalkToTheCornerLeavesThePlayerFreeToWalkOn) {
  testkit::TempDir d;
  testkit::write_file(d.file("clicks.txt"),
                      testkit::to_bytes("55 click 0 216 60\n200 click 0 636 198\n420 click 0 320 100\n"));
  run_sample(d, "QAV_TEST_FRAMES=640 QAV_TEST_INPUT='" + d.file("clicks.txt") + "'");
  const std::string game = d.file("game");
  const std::vector<Step> steps = walk_log(e2e::read_file(game + "/walk.dat"));
  ASSERT_GE(steps.size(), 620u) << e2e::read_file(game + "/engine.out");
  for (size_t i = 0; i < steps.size(); i++) {
    const Step& s = steps[i];
    ASSERT_EQ(s.room, 1) << "frame " << i + 1;
    const bool standing = i > 0 && s.x == steps[i - 1].x && s.y == steps[i - 1].y;
    if (standing) {
      EXPECT_TRUE(sample::meadow_walkable(s.x, s.y)) << "frame " << i + 1 << ": (" << s.x << ", " << s.y << ")";
    }
  }
  // Where the player stood still for 20 frames or more after leaving the
  // entry, in order: each click's point.
  std::vector<std::pair<int, int>> rests;
  for (size_t i = 0, run = 1; i < steps.size(); i++) {
    run = i > 0 && steps[i].x == steps[i - 1].x && steps[i].y == steps[i - 1].y ? run + 1 : 1;
    if (run == 20 && (steps[i].x != sample::kMeadowEntryX || steps[i].y != sample::kMeadowEntryY))
      rests.emplace_back(steps[i].x, steps[i].y);
  }
  const std::vector<std::pair<int, int>> expected = {meadow_standing_point(108, 60), meadow_standing_point(318, 198),
                                                     meadow_standing_point(160, 100)};
  ASSERT_EQ(rests.size(), expected.size());
  for (size_t k = 0; k < rests.size(); k++) {
    EXPECT_NEAR(rests[k].first, expected[k].first, 3) << "stop " << k;
    EXPECT_NEAR(rests[k].second, expected[k].second, 3) << "stop " << k;
  }
  EXPECT_EQ(rests.back(), std::make_pair(steps.back().x, steps.back().y)) << "the player walks on from the corner";
}

}  // namespace
