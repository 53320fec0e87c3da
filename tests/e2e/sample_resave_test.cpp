// The sample's playthrough stopped at many points and saved there; each save
// is restored in a fresh engine and saved again before anything runs on it
// (the test builds' QAV_TEST_RESAVE_SLOT), and the two files are the same
// byte for byte outside the fields a restore rewrites: the replay stamp of
// the running program, what the room's reload sets (the background-frame
// delay and the room-load count), and the conversations running with the
// state of a "dialog_request" call, which belong to the running program too.
// The restored game then plays on: the player walks (the icon bar's walk
// button, then a click on the ground) and F5 saves once more, with the
// player elsewhere.
//
// The playthrough is driven by its own input timeline
// (sample/playthrough/input.txt): its events up to the stop point, then F5,
// a name and Enter. Besides the stops every 50 frames, four stops save in
// the states that need a way of their own: in the middle of a walk (the
// periodic stops fall where the playthrough's walks block), with the icon
// bar (a popup GUI,
// which pauses the game) open, from the cat's conversation (its save option
// runs "dialog_request", which opens the save dialog), and from the
// inventory window (looking at the key there opens the save dialog). The
// restoring run presses F7 and Enter.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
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

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Where the player is in a saved game: the room, and x and y of the
// player's Character record.
struct Place {
  int room = 0, x = 0, y = 0;
};

struct Point {
  long stop = 0;
  std::string name;  // the state a named stop saves in; empty for the stops every 50 frames
  std::string tail;  // its own events from the stop on; empty: F5, a name and Enter
  int saving_exit = 0, restoring_exit = 0;
  std::string saved, resaved, played_on, log, out;
};

Place place_of(const savefile::Layout& L) {
  Place p;
  p.room = L.displayed_room;
  if (!L.characters.empty()) p.x = L.characters[0].x, p.y = L.characters[0].y;
  return p;
}

// The restored game's events, due after the saved loop counter (the
// timeline's clock is the game's loop counter, which the restore sets): the
// icon bar's walk button, a click on open ground of the room, and F5 with a
// further name once the walk is over. From the conversation the player uses
// the signpost instead and walks on to the harbour.
std::string played_on_events(const savefile::Layout& L, bool to_the_harbour) {
  auto at = [&L](long k) { return std::to_string(L.loop_counter + k); };
  // Mouse-driver units: x doubled. The walk button is the bar's first, the
  // interact button its third; the signpost's board, or open ground of the
  // room the player is in (the meadow, the pier, the island's sand).
  const std::string button = to_the_harbour ? "144" : "32";
  static const char* const kGround[] = {"320 175", "300 145", "320 170"};
  const int room = L.displayed_room >= 1 && L.displayed_room <= 3 ? L.displayed_room : 1;
  const std::string target = to_the_harbour ? "494 148" : kGround[room - 1];
  std::string events = at(40) + " move " + button + " 0\n" + at(45) + " move " + button + " 11\n" + at(50) +
                       " click 0 " + button + " 11\n" + at(55) + " move " + target + "\n" + at(60) + " click 0 " +
                       target + "\n" + at(200) + " key 51 0\n";
  for (long k = 0; k < 3; k++) events += at(201 + 20 * k) + " key 24 120\n" + at(201 + 20 * k) + " key 67 13\n";
  return events;
}

void play_to(Point& p, const std::string& game, const std::string& timeline, const std::string& root) {
  const std::string a = root + "/save", b = root + "/restore";
  const std::string copy = "mkdir -p '" + root + "' && cp -r '" + game + "' '" + a + "' && cp -r '" + game + "' '" + b + "'";
  if (std::system(copy.c_str()) != 0) return;
  // F5 at the stop; the name and Enter then come again every 20 frames, for
  // a save dialog that opens only once a blocking action has ended (the
  // dialog's passes count as frames of the timeline, the game's own frames
  // do not end the run while it waits).
  std::string keys = p.tail;
  if (keys.empty()) {
    keys = std::to_string(p.stop) + " key 51 0\n";
    for (long k = 0; k < 6; k++) {
      const std::string at = std::to_string(p.stop + 1 + 20 * k);
      keys += at + " key 23 119\n" + at + " key 67 13\n";
    }
  }
  testkit::write_file(a + "/timeline.txt", testkit::to_bytes(timeline_before(timeline, p.stop) + keys));
  p.saving_exit = run(a, "", static_cast<int>(p.stop) + 160);
  p.saved = e2e::read_file(a + "/qavsave.001");
  if (p.saved.empty()) return;
  const savefile::Layout L = savefile::read_layout(bytes_of(p.saved), savefile::GameShape{});
  if (!L.ok) return;
  testkit::write_file(b + "/qavsave.001", testkit::to_bytes(p.saved));
  // The intro has ended by frame 60; the restored game plays on 240 frames.
  // The resave is slot 2, the save after the walk slot 3.
  testkit::write_file(b + "/timeline.txt",
                      testkit::to_bytes("60 key 53 0\n60 key 67 13\n" + played_on_events(L, p.name == "conversation")));
  p.restoring_exit = run(b, "QAV_TEST_RESAVE_SLOT=2", 300);
  p.resaved = e2e::read_file(b + "/qavsave.002");
  p.played_on = e2e::read_file(b + "/qavsave.003");
  p.log = e2e::read_file(b + "/mw.log");
  p.out = e2e::read_file(b + "/engine.out");
}

// The named stops' own events (mouse-driver units, x doubled; keys: "3" is
// 30, "4" 31, "w" 23, Enter 67, Space 75, F5 51).
const char* const kPopupStop =  // the icon bar opened at 160; F5 over it
    "167 key 51 0\n168 key 23 119\n168 key 67 13\n188 key 23 119\n188 key 67 13\n";
const char* const kConversationStop =  // the options wait; "3" saves, then "4" says goodbye
    "270 key 30 51\n272 key 23 119\n272 key 67 13\n292 key 23 119\n292 key 67 13\n330 key 31 52\n";
const char* const kWalkStop =  // a click sends the player across the meadow; F5 while he walks
    "45 click 0 560 180\n50 key 51 0\n51 key 23 119\n51 key 67 13\n71 key 23 119\n71 key 67 13\n";
// The inventory window is open (since 630): a right click turns it to
// looking, a click on the key shows its line, a click ends the box, the save
// dialog takes the name, and Space closes the window.
const char* const kInventoryStop =
    "645 click 1 238 85\n650 click 0 238 85\n665 click 0 238 85\n670 key 23 119\n670 key 67 13\n"
    "690 key 23 119\n690 key 67 13\n720 key 75 32\n";

TEST(SampleResaveE2E, SavesAlongThePlaythroughRestoreAndSaveAgainTheSame) {
  testkit::TempDir d;
  const std::string game = d.file("game");
  ASSERT_EQ(std::system(("'" + sample_builder() + "' '" + game + "' >/dev/null").c_str()), 0);
  testkit::write_file(game + "/mwsetup.cfg", testkit::to_bytes("[misc]\nscreenres=1\n[sound]\ndigiid=0\nmidiid=0\n"));
  const std::string timeline = e2e::read_file(source_dir() + "/sample/playthrough/input.txt");
  ASSERT_FALSE(timeline.empty());

  // Every 50 frames (a second and a quarter of game time) along the way,
  // then the named stops.
  std::vector<Point> points;
  for (long stop = 50; stop <= 600; stop += 50) {
    points.emplace_back();
    points.back().stop = stop;
  }
  for (auto [stop, name, tail] : {std::tuple<long, const char*, const char*>{45, "walk", kWalkStop},
                                  {167, "popup", kPopupStop},
                                  {270, "conversation", kConversationStop},
                                  {645, "inventory window", kInventoryStop}}) {
    points.emplace_back();
    points.back().stop = stop;
    points.back().name = name;
    points.back().tail = tail;
  }
  std::vector<std::thread> runs;
  for (size_t i = 0; i < points.size(); i++)
    runs.emplace_back(play_to, std::ref(points[i]), game, timeline, d.file("point" + std::to_string(i)));
  for (std::thread& t : runs) t.join();

  int compared = 0, periodic = 0, periodic_compared = 0;
  for (const Point& p : points) {
    SCOPED_TRACE("stopped at frame " + std::to_string(p.stop) + (p.name.empty() ? "" : " (" + p.name + ")"));
    if (p.name.empty()) periodic++;
    // A periodic stop where the game takes no F5 saves nothing: a blocking
    // action eats the key, or conversation options wait for a choice the
    // timeline never makes (the run is then ended from outside). The named
    // stops must save, and every save must compare.
    if (p.saved.empty()) {
      std::printf("stop %ld: no save\n", p.stop);
      EXPECT_TRUE(p.name.empty()) << "the game saved nothing";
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
    const std::vector<uint8_t> saved = bytes_of(p.saved);
    std::printf("stop %ld%s: saved in room %d, the player %s, the cat %s\n", p.stop,
                p.name.empty() ? "" : (" (" + p.name + ")").c_str(), L.displayed_room,
                !L.characters.empty() && L.characters[0].walking ? "walking" : "standing",
                L.characters.size() > 1 && L.characters[1].following >= 0 ? "following" : "not following");
    // The named stops saved in their state: the icon bar (GUI 0) open and
    // the game paused; one conversation running and its "dialog_request"
    // (0x1474 and 0x1400 of the game state record); the inventory window's
    // look pointer (cursor 1) in the interact mode.
    if (p.name == "walk") {
      ASSERT_FALSE(L.characters.empty());
      EXPECT_NE(L.characters[0].walking, 0) << "saved with the player walking";
    } else if (p.name == "popup") {
      EXPECT_EQ(L.popup_gui, 0);
      EXPECT_GT(L.pause_level, 0);
    } else if (p.name == "conversation") {
      EXPECT_EQ(L.play_state_int(saved, 0x1474), 1);
      EXPECT_EQ(L.play_state_int(saved, 0x1400), 1);
    } else if (p.name == "inventory window") {
      EXPECT_EQ(L.cursor, 1);
      EXPECT_EQ(L.cursor_mode, 2);
    }
    std::string a = p.saved, b = p.resaved;
    // What the restore rewrites: the replay stamp (2 bytes at 0x200 of the
    // game state record) and the conversations running with the state of a
    // "dialog_request" call (0x1474, 0x1400) are the running program's; the
    // room's reload sets the background-frame delay (0x218) and counts
    // itself (0x1544).
    for (auto [offset, width] :
         {std::pair<size_t, size_t>{0x200, 2}, {0x218, 4}, {0x1400, 4}, {0x1474, 4}, {0x1544, 4}}) {
      std::memset(&a[L.play_state + offset], 0, width);
      std::memset(&b[L.play_state + offset], 0, width);
    }
    size_t first = 0;
    while (first < a.size() && a[first] == b[first]) first++;
    EXPECT_EQ(first, a.size()) << "the saves differ first at byte " << first;
    // The restored game played on: the player walked, from the conversation
    // on to the harbour.
    const savefile::Layout R = savefile::read_layout(bytes_of(p.resaved), savefile::GameShape{});
    const savefile::Layout M = savefile::read_layout(bytes_of(p.played_on), savefile::GameShape{});
    ASSERT_TRUE(R.ok) << R.error;
    ASSERT_TRUE(M.ok) << "no save after the walk: " << M.error;
    const Place from = place_of(R), to = place_of(M);
    EXPECT_TRUE(from.room != to.room || from.x != to.x || from.y != to.y)
        << "the player stayed at (" << from.x << ", " << from.y << ") in room " << from.room;
    if (p.name == "conversation") {
      EXPECT_EQ(to.room, 2);
    }
    compared++;
    if (p.name.empty()) periodic_compared++;
  }
  std::printf("%d of %zu stops saved, restored and saved again\n", compared, points.size());
  EXPECT_GE(periodic_compared, periodic / 3) << "a third of the periodic stops save at least";
}

}  // namespace
