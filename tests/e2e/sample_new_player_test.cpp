// The sample game played the way a new player plays it: every mode from the
// icon bar, everything in the meadow looked at, talked to and used, the
// signpost followed to the harbour without the key, everything there looked
// at, the way back walked (off the pier's left end), the key picked up and
// looked at in the inventory window (the save dialog it offers then is
// cancelled with Escape), the key tried on everything, then the story to its
// end, a key pressed during the final walk and a click on the ending box.
// With "screenshots.on" the sample logs each click that acts on something
// and each reply it gives, with the room and the player's position
// ("replies.dat"), and on the island the player's position every frame
// ("island.dat"). The test asserts from those logs that every look, talk and
// use gets a reply and that the player walks to each thing he acts on (the
// walk-to points of the sample's shared table), that the final walk is a walk
// and that only a key ends the ending box.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "sample/sample_paint.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

// One entry of "replies.dat": the room, x and y as FileWriteInt stores them
// ('I' and four little-endian bytes each), then the text up to CR LF. Clicks
// are logged as "@LOOK", "@INTERACT", "@TALK" or "@USE".
struct Entry {
  int room, x, y;
  std::string text;
};
std::vector<Entry> read_log(const std::string& b) {
  std::vector<Entry> out;
  size_t at = 0;
  auto int_at = [&](int& v) {
    if (at + 5 > b.size() || b[at] != 'I') return false;
    uint32_t u = 0;
    for (size_t k = 0; k < 4; k++) u |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1 + k])) << (8 * k);
    v = static_cast<int>(u);
    at += 5;
    return true;
  };
  while (at < b.size()) {
    Entry e;
    if (!int_at(e.room) || !int_at(e.x) || !int_at(e.y)) break;
    const size_t end = b.find("\r\n", at);
    if (end == std::string::npos) break;
    e.text = b.substr(at, end - at);
    at = end + 2;
    out.push_back(e);
  }
  return out;
}

// What the player does, in game pixels; the timeline is made from it.
enum Kind { kMode, kAct, kInventoryLook };
struct Step {
  Kind kind;
  int x = 0, y = 0;          // a mode: the icon bar button; an act: where the click is
  const char* what = "";     // the thing acted on
  const char* reply = "";    // a part of the reply expected ("" any)
  int walk_x = -1, walk_y = -1;  // where the player must stand for the reply (-1: anywhere)
  int frames = 110;          // till the next step
};

// The icon bar's buttons: walk, look, interact, talk, use the item, quit, inventory.
Step mode(int button) { return {kMode, 4 + button * 28 + 12, 11, "", "", -1, -1, 20}; }
Step act(const char* what, int x, int y, const char* reply, int wx = -1, int wy = -1, int frames = 110) {
  return {kAct, x, y, what, reply, wx, wy, frames};
}
constexpr int kWalk = 0, kLook = 1, kInteract = 2, kTalk = 3, kUse = 4, kInventory = 6;
using namespace sample;

std::vector<Step> new_player() {
  const int cat_x = 290 - kCatWalkDX, cat_y = 150;
  return {
      // The meadow: the player's first line, then everything looked at.
      {kMode, 0, 0, "", "", -1, -1, 60}, mode(kLook),
      act("tree", 98, 50, "OAK", kTreeWalkX, kTreeWalkY), act("bush", 228, 186, "BUSH", kBushWalkX, kBushWalkY),
      act("sky", 20, 20, "SKY"), act("sun", 240, 88, "SUN"), act("hills", 40, 110, "HILLS"),
      act("signpost", 247, 148, "HARBOUR", kSignpostWalkX, kSignpostWalkY),
      act("player", 229, 150, "ME"), act("key", 46, 181, "KEY", kKeyWalkX, kKeyWalkY, 130),
      act("cat", 290, 146, "CAT", cat_x, cat_y, 150), act("grass", 150, 160, "GRASS"),
      // Talked to.
      mode(kTalk), act("tree", 98, 50, "", kTreeWalkX, kTreeWalkY),
      act("signpost", 247, 148, "", kSignpostWalkX, kSignpostWalkY), act("key", 46, 181, "", kKeyWalkX, kKeyWalkY, 130),
      act("player", 50, 165, "MYSELF"), act("cat", 290, 146, "TALK WITH THE CAT", cat_x, cat_y, 200),
      // Used: the player, the tree, then the signpost to the harbour, no key in hand.
      mode(kInteract), act("player", 272, 126, "PINCH"), act("tree", 98, 50, "BARK", kTreeWalkX, kTreeWalkY),
      act("signpost", 247, 148, "HARBOUR", kSignpostWalkX, kSignpostWalkY, 220),
      // The harbour, looked at.
      mode(kLook), act("moon", 70, 36, "MOON"), act("sea", 20, 120, "SEA"), act("sky", 300, 20, "STARS"),
      act("crates", 90, 130, "CRATES", kCratesWalkX, kCratesWalkY), act("boat", 230, 120, "BOAT", kBoatWalkX, kBoatWalkY),
      act("lantern", 166, 156, "LANTERN", kLanternWalkX, kLanternWalkY),
      act("padlock", 228, 148, "PADLOCK", kPadlockWalkX, kPadlockWalkY), act("pier", 250, 180, "PLANKS"),
      act("player", 240, 136, "ME"),
      mode(kInteract), act("padlock", 228, 148, "WITHOUT A KEY", kPadlockWalkX, kPadlockWalkY),
      act("boat", 210, 122, "LOCKED", kBoatWalkX, kBoatWalkY),
      // The way back: walking off the pier's left end.
      mode(kWalk), {kAct, 6, 176, "", "", -1, -1, 240},
      // The meadow again: the key picked up and looked at in the window.
      mode(kInteract), act("key", 46, 181, "A KEY!", kKeyWalkX, kKeyWalkY, 150),
      mode(kInventory), {kInventoryLook, 0, 0, "key", "BRASS KEY", -1, -1, 120},
      // The key tried on everything.
      mode(kUse), act("cat", 290, 146, "SNIFFS", cat_x, cat_y, 150),
      act("signpost", 247, 148, "SIGNPOST", kSignpostWalkX, kSignpostWalkY),
      act("tree", 98, 50, "DOES NOT HELP", kTreeWalkX, kTreeWalkY), act("player", 118, 160, "NEED A KEY"),
      act("bush", 228, 186, "DOES NOT HELP", kBushWalkX, kBushWalkY),
      // To the harbour and the island.
      mode(kInteract), act("signpost", 247, 148, "HARBOUR", kSignpostWalkX, kSignpostWalkY, 220),
      mode(kUse), act("padlock", 228, 148, "FITS", kPadlockWalkX, kPadlockWalkY),
      mode(kInteract), act("boat", 210, 122, "ISLAND", kBoatWalkX, kBoatWalkY, 260),
      mode(kLook), act("rock", 70, 170, "ROCK", kRockWalkX, kRockWalkY), act("path", 200, 160, "PATH"),
      act("sea", 150, 95, "SEA"), act("sky", 150, 30, "DAWN"), act("sun", 60, 74, "SUN"),
      act("lighthouse", 236, 60, "LIGHTHOUSE", kLighthouseWalkX, kLighthouseWalkY),
      mode(kInteract), act("lighthouse", 236, 60, "HOME AT LAST", 236, kLighthouseFarY + 2, 400)};
}

// The timeline (mouse-driver units: x doubled): a mode is a visit to the
// icon bar; an act moves the mouse there and clicks, then a key takes away
// the reply's box; the inventory look opens the window's look mode, clicks
// the key, takes the box away, cancels the save dialog that follows with
// Escape and closes the window with a key.
std::string timeline(const std::vector<Step>& steps, int* end_frame) {
  std::ostringstream t;
  int f = 1;
  t << "1 move 320 150\n";
  for (const Step& s : steps) {
    if (s.kind == kMode && s.x > 0) {
      t << f << " move " << 2 * s.x << " 0\n" << f + 5 << " move " << 2 * s.x << " 11\n"
        << f + 10 << " click 0 " << 2 * s.x << " 11\n";
    } else if (s.kind == kAct) {
      t << f << " move " << 2 * s.x << " " << s.y << "\n" << f + 4 << " click 0 " << 2 * s.x << " " << s.y << "\n";
      // The conversation's first option, then a key for the box.
      if (std::string(s.reply) == "TALK WITH THE CAT") t << f + 120 << " key 28 49\n";
      if (std::string(s.what) == "lighthouse" && std::string(s.reply) != "LIGHTHOUSE") {
        // A key half-way up the path, a click on the ending box, then the key.
        t << f + 12 << " key 57 32\n" << f + 250 << " click 0 320 100\n" << f + 300 << " move 100 50\n"
          << f + 330 << " key 57 32\n";
        *end_frame = f + 330;
      } else {
        t << f + s.frames - 30 << " key 57 32\n";
      }
    } else if (s.kind == kInventoryLook) {
      t << f << " move 236 100\n" << f + 5 << " click 0 236 100\n" << f + 15 << " move 238 85\n"
        << f + 20 << " click 0 238 85\n" << f + 60 << " key 57 32\n" << f + 75 << " key 59 27\n" << f + 90
        << " key 57 32\n";
    }
    f += s.frames;
  }
  return t.str();
}

::testing::AssertionResult near(const Entry& e, int x, int y) {
  if (std::abs(e.x - x) <= 3 && std::abs(e.y - y) <= 3) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the player stood at (" << e.x << ", " << e.y << "), not at (" << x << ", "
                                       << y << ")";
}

TEST(SampleNewPlayerE2E, EveryLookTalkAndUseGetsAReplyWhereItIsDone) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  ASSERT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/screenshots.on", testkit::to_bytes(""));
  const std::vector<Step> steps = new_player();
  int end_frame = 0;
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline(steps, &end_frame)));
  const std::string cmd = "cd '" + game + "' && env QAV_TEST_FRAMES=" + std::to_string(end_frame + 200) +
                          " QAV_TEST_INPUT='" + d.file("timeline.txt") + "' timeout 400 " + e2e::xvfb_prefix() +
                          "'" + e2e::engine_path() + "' mw2game.qav </dev/null >engine.out 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(game + "/engine.out");
  EXPECT_TRUE(e2e::read_file(game + "/qavsave.001").empty()) << "the save dialog was cancelled";

  const std::vector<Entry> log = read_log(e2e::read_file(game + "/replies.dat"));
  std::ostringstream all;
  for (const Entry& e : log) all << e.room << " (" << e.x << ", " << e.y << ") " << e.text << "\n";
  SCOPED_TRACE("replies.dat:\n" + all.str());

  // Each act but a walk is a click logged, then its reply; the inventory
  // window's look a reply alone.
  size_t at = 0;
  for (const Step& s : steps) {
    if (s.kind == kMode || (s.kind == kAct && s.what[0] == 0)) continue;
    SCOPED_TRACE(std::string("the ") + s.what + ", expecting \"" + s.reply + "\"");
    if (s.kind == kAct) {
      ASSERT_LT(at, log.size()) << "no click logged";
      ASSERT_EQ(log[at].text[0], '@') << "a click logged";
      at++;
    }
    ASSERT_LT(at, log.size()) << "no reply";
    const Entry& reply = log[at++];
    ASSERT_NE(reply.text[0], '@') << "a reply, not another click";
    EXPECT_NE(reply.text.find(s.reply), std::string::npos) << reply.text;
    if (s.walk_x >= 0) {
      EXPECT_TRUE(near(reply, s.walk_x, s.walk_y));
    }
    // The conversation's lines follow the talk; the ending's box its line.
    if (std::string(s.reply) == "HOME AT LAST") {
      ASSERT_LT(at + 1, log.size());
      EXPECT_NE(log[at].text.find("THE END"), std::string::npos);
      // The click on the box left it; the key after the mouse had moved ended it.
      EXPECT_EQ(log[at + 1].text, "@END");
      EXPECT_EQ(log[at + 1].x, 50) << "the ending box went only with the key";
      at += 2;
    }
  }
  EXPECT_EQ(at, log.size()) << "nothing more was logged";

  // The final walk up the path is a walk, however the keys came: no frame
  // moves the player further than a few pixels.
  const std::vector<int> island = e2e::written_ints(game + "/island.dat");
  ASSERT_GT(island.size(), 40u);
  int largest = 0;
  for (size_t i = 2; i + 1 < island.size(); i += 2)
    largest = std::max({largest, std::abs(island[i] - island[i - 2]), std::abs(island[i + 1] - island[i - 1])});
  EXPECT_LE(largest, 4);
  EXPECT_EQ(island[island.size() - 2], 236);
}

}  // namespace
