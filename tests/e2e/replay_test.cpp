// Record a game driven by scripted input, play the replay back, and compare
// what the game's scripts logged in both runs.
//
// The game's global script logs to a script data file: at "game_start" two
// draws of Random(1000), then for every "on_key_press" the key code and the
// frame count, and for every "on_mouse_click" the button, the mouse position
// and the frame count; Q quits. The recording run gets its keys and clicks
// from an input timeline (QAV_TEST_INPUT); the playback run gets an empty one,
// so all it sees comes from the replay file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/stream.h"
#include "e2e/e2e_support.h"
#include "platform/random.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/replay_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"
#include "ui/replay_file.h"

namespace {

constexpr int kTagStart = 1, kTagKey = 2, kTagClick = 3;

// Each handler opens the log for appending, writes its record of ints
// (FileWriteInt) and closes it again.
const char* const kGlobalScript =
    ".data\n"
    "frames: .int 0\n"
    "value: .int 0\n"
    ".strings\n"
    "log: .asciz \"log.dat\"\n"
    "ab: .asciz \"ab\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str log\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, 1\nfarcall FileWriteInt, cx, bx\n"
    "$mov bx, 1000\nfarcall Random, bx\n$$mov ax, bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov bx, 1000\nfarcall Random, bx\n$$mov ax, bx\nfarcall FileWriteInt, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 2\nfarcall NewRoom, bx\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 10\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "ret\n"
    ".func on_key_press$1\n"
    "sourceline 20\n"
    "arg 0, bx\n$mov mar, @data value\n$memwrite bx\n"
    "$mov bx, @str log\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, 2\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data value\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data frames\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov mar, @data value\n$memread ax\n$mov bx, 81\n$$cmp ax, bx\njz not_q\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "not_q:\n"
    "ret\n"
    ".func on_mouse_click$1\n"
    "sourceline 40\n"
    "arg 0, bx\n$mov mar, @data value\n$memwrite bx\n"
    "$mov bx, @str log\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, 3\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data value\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import mouse\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import mouse\n$add mar, 4\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data frames\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "farcall FileClose, cx\n"
    "ret\n";

// Driver units of a 320x200 game: x = cx / 2, y = dy. Key indices are the
// 4.0 numbering (A is 1, Q is 17).
const char* const kTimeline =
    "# frame event ...\n"
    "20 move 200 100\n"
    "30 click 0 100 50\n"
    "40 key 1 97\n"
    "45 click 1 300 150\n"
    "48 key 2 98\n"
    "50 key 17 113\n";

// The log's ints, each written as 'I' and four little-endian bytes; empty
// when the log is malformed.
std::vector<int> log_ints(const std::string& log) {
  std::vector<int> out;
  if (log.size() % 5 != 0) return {};
  for (size_t at = 0; at < log.size(); at += 5) {
    if (log[at] != 'I') return {};
    uint32_t v = 0;
    for (int i = 4; i >= 1; i--) v = v << 8 | static_cast<uint8_t>(log[at + static_cast<size_t>(i)]);
    out.push_back(static_cast<int>(v));
  }
  return out;
}

// Runs the engine headless: on a virtual display, stdin from /dev/null (so the
// end-of-recording prompts take their defaults), with a timeout. A run whose
// Q never arrives ends after 400 frames, without Q in its log.
int run_engine(const std::string& dir, const std::string& env, const std::string& args) {
  std::string cmd = "cd '" + dir + "' && env QAV_TEST_FRAMES=400 " + env + " timeout 60 " + e2e::xvfb_prefix() + "'" +
                    e2e::engine_path() + "' " + args + " </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What Random(1000) gives twice after seeding the generator with `seed`.
std::vector<int> two_draws(int32_t seed) {
  platform::random_seed(seed);
  std::vector<int> out;
  for (int i = 0; i < 2; i++) out.push_back(static_cast<int>(platform::random_next() % 1001));
  return out;
}

// A replay file the engine wrote: its header, records and start-state flag.
struct Replay {
  bool read = false;
  ui::ReplayHeader header;
  std::vector<int16_t> words;
  int start_state = 0;
};
Replay read_replay(const std::string& path) {
  Replay r;
  const std::string bytes = e2e::read_file(path);
  if (bytes.empty()) return r;
  data::DataReader in(bytes.data(), bytes.size());
  ui::ReplayReader reader(in);
  if (!reader.signature()) return r;
  reader.version(r.header);
  reader.format(r.header);
  reader.game(r.header);
  reader.seed(r.header);
  r.words = reader.records(r.header);
  r.start_state = reader.has_start_state(r.header);
  r.read = true;
  return r;
}

// The game of the tests, written into `dir`: the logging global script and
// room 2, which game_start goes to.
testkit::GameSpec write_game(const testkit::TempDir& dir) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kGlobalScript);
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  testkit::RoomSpec room = testkit::minimal_room();
  room.compiled_script = testkit::assemble_scom(".code\n.func room_idle$0\nret\n");
  archive.add("room2.zol", testkit::write_room_file(room));
  testkit::write_archive(dir.path(), "mw2game.qav", archive);
  return game;
}

TEST(ReplayEndToEnd, RecordThenPlayBackLogsTheSame) {
  testkit::TempDir dir;
  const testkit::GameSpec game = write_game(dir);
  testkit::write_file(dir.file("timeline.txt"), testkit::to_bytes(kTimeline));
  testkit::write_file(dir.file("empty.txt"), testkit::to_bytes(""));
  const std::string sound = "[sound]\ndigiid=0\nmidiid=0\n";

  // 1. Record. Q ends the game; the replay is written as "Untitled.qvr"
  //    because nobody can answer the prompts.
  testkit::write_file(dir.file("mwsetup.cfg"), testkit::to_bytes(sound));
  ASSERT_EQ(run_engine(dir.path(), "QAV_TEST_INPUT=timeline.txt", "-record"), 91)
      << e2e::read_file(dir.file("engine.out"));
  const std::string recorded = e2e::read_file(dir.file("log.dat"));
  std::vector<int> rec = log_ints(recorded);
  ASSERT_FALSE(rec.empty()) << "malformed log of " << recorded.size() << " bytes";

  // The scripts saw the input as it was given: left (1) at (50, 50), A,
  // right (2) at (150, 150), B, then Q, with growing frame counts.
  ASSERT_EQ(rec.size(), 3u + 3 * 3 + 2 * 5) << recorded.size();
  EXPECT_EQ(rec[0], kTagStart);
  const std::vector<int> events(rec.begin() + 3, rec.end());
  const std::vector<std::vector<int>> expected = {
      {kTagClick, 1, 50, 50}, {kTagKey, 'A'}, {kTagClick, 2, 150, 150}, {kTagKey, 'B'}, {kTagKey, 'Q'}};
  size_t at = 0;
  int last_frame = 0;
  for (const auto& e : expected) {
    ASSERT_LE(at + e.size() + 1, events.size());
    for (size_t i = 0; i < e.size(); i++) EXPECT_EQ(events[at + i], e[i]) << "event field " << at + i;
    int frame = events[at + e.size()];
    EXPECT_GT(frame, last_frame) << "frame of the event at " << at;
    last_frame = frame;
    at += e.size() + 1;
  }

  // The replay holds the seed the recorded game drew its numbers from.
  const Replay replay = read_replay(dir.file("Untitled.qvr"));
  ASSERT_TRUE(replay.read) << "no replay written";
  const ui::ReplayHeader& h = replay.header;
  const std::vector<int16_t>& words = replay.words;
  EXPECT_EQ(h.format, 2);
  EXPECT_EQ(h.game_name, std::string(game.header.game_name));
  EXPECT_EQ(std::vector<int>(rec.begin() + 1, rec.begin() + 3), two_draws(h.seed));

  // 2. Play back the replay as written: the same log, byte for byte.
  testkit::write_file(dir.file("mwsetup.cfg"), testkit::to_bytes(sound + "[misc]\nreplay=Untitled.qvr\n"));
  std::remove(dir.file("log.dat").c_str());
  ASSERT_EQ(run_engine(dir.path(), "QAV_TEST_INPUT=empty.txt", ""), 91) << e2e::read_file(dir.file("engine.out"));
  EXPECT_EQ(e2e::read_file(dir.file("log.dat")), recorded);

  // 3. The same records under another seed: playback seeds the generator
  //    from the file, so only the two draws change.
  testkit::ReplaySpec other;
  other.version = h.version;
  other.format = h.format;
  other.game_name = h.game_name;
  other.game_id = h.game_id;
  other.length = h.length;
  other.description = h.description;
  other.seed = h.seed ^ 0x5a5a5a;
  other.words = words;
  testkit::write_file(dir.file("other.qvr"), testkit::build_replay(other));
  testkit::write_file(dir.file("mwsetup.cfg"), testkit::to_bytes(sound + "[misc]\nreplay=other.qvr\n"));
  std::remove(dir.file("log.dat").c_str());
  ASSERT_EQ(run_engine(dir.path(), "QAV_TEST_INPUT=empty.txt", ""), 91) << e2e::read_file(dir.file("engine.out"));
  std::vector<int> replayed = log_ints(e2e::read_file(dir.file("log.dat")));
  ASSERT_EQ(replayed.size(), rec.size());
  EXPECT_EQ(std::vector<int>(replayed.begin() + 1, replayed.begin() + 3), two_draws(other.seed));
  EXPECT_EQ(std::vector<int>(replayed.begin() + 3, replayed.end()), events);
}

// A recording started in the middle of a game (the replay hotkey, code 318:
// key 18 without a character) carries the game's state at that moment; it
// stops at the hotkey again. Playing it back restores that state and then
// replays what followed: the events between the two hotkeys come again with
// the same frame counts, which the restored script data carry on from.
TEST(ReplayEndToEnd, ARecordingStartedMidGamePlaysBackFromItsStartState) {
  testkit::TempDir dir;
  write_game(dir);
  testkit::write_file(dir.file("timeline.txt"), testkit::to_bytes("20 move 200 100\n"
                                                                  "30 key 1 97\n"
                                                                  "40 key 18 0\n"
                                                                  "50 click 0 100 50\n"
                                                                  "60 key 2 98\n"
                                                                  "70 key 18 0\n"
                                                                  "80 key 17 113\n"));
  testkit::write_file(dir.file("empty.txt"), testkit::to_bytes(""));
  const std::string sound = "[sound]\ndigiid=0\nmidiid=0\n";

  testkit::write_file(dir.file("mwsetup.cfg"), testkit::to_bytes(sound));
  ASSERT_EQ(run_engine(dir.path(), "QAV_TEST_INPUT=timeline.txt", ""), 91) << e2e::read_file(dir.file("engine.out"));
  const std::vector<int> rec = log_ints(e2e::read_file(dir.file("log.dat")));
  // The start, A, the hotkey, the click, B, the hotkey, Q.
  ASSERT_EQ(rec.size(), 3u + 5 * 3 + 5) << e2e::read_file(dir.file("engine.out"));
  const size_t after_start = 3 + 3 + 3;  // the start, A and the first hotkey
  EXPECT_EQ(rec[3 + 3], kTagKey);
  EXPECT_EQ(rec[3 + 3 + 1], 318);
  const std::vector<int> recorded(rec.begin() + static_cast<long>(after_start), rec.end() - 3 - 3);
  ASSERT_EQ(recorded.size(), 5u + 3) << "the click and B";
  EXPECT_EQ(recorded[0], kTagClick);
  EXPECT_EQ(recorded[5], kTagKey);
  EXPECT_EQ(recorded[6], 'B');

  const Replay replay = read_replay(dir.file("Untitled.qvr"));
  ASSERT_TRUE(replay.read) << "no replay written";
  EXPECT_EQ(replay.start_state, 1) << "the replay carries the game's state";

  testkit::write_file(dir.file("mwsetup.cfg"), testkit::to_bytes(sound + "[misc]\nreplay=Untitled.qvr\n"));
  std::remove(dir.file("log.dat").c_str());
  run_engine(dir.path(), "QAV_TEST_INPUT=empty.txt", "");
  const std::vector<int> played = log_ints(e2e::read_file(dir.file("log.dat")));
  // The game does not start anew (game_start writes nothing): it goes on from
  // the restored state with what the replay holds, the click and B at the
  // frames they came at when recorded (and the hotkey that ended it).
  ASSERT_GE(played.size(), recorded.size()) << e2e::read_file(dir.file("engine.out"));
  EXPECT_EQ(std::vector<int>(played.begin(), played.begin() + static_cast<long>(recorded.size())), recorded);
}

}  // namespace
