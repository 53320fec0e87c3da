// A whole game played by the real engine: the global script's "game_start"
// sends the player to room 2 (the player's stored room 1 has no file, so
// entering it would end the run), the global "repeatedly_execute" changes to
// room 3 at its third frame and back to room 2 at its sixth, and each room's
// script counts its "repeatedly_execute_always" runs and logs (room, count)
// to a script data file. The run ends after QAV_TEST_FRAMES main-loop cycles.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/tempdir.h"

namespace {

const char* const kGlobalScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "log: .asciz \"log.dat\"\n"
    "wb: .asciz \"wb\"\n"
    "started: .asciz \"game_start\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str log\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, @str started\nfarcall FileWrite, cx, bx\nfarcall FileClose, cx\n"
    "$mov bx, 2\nfarcall NewRoom, bx\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 10\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n$$mov ax, cx\n"
    "$mov bx, 3\n$$cmp ax, bx\njz not_three\n"
    "$mov bx, 3\nfarcall NewRoom, bx\nret\n"
    "not_three:\n"
    "$$mov cx, ax\n$mov bx, 6\n$$cmp ax, bx\njz done\n"
    "$mov bx, 2\nfarcall NewRoom, bx\n"
    "done:\n"
    "ret\n";

// The room script of room `room`: one (room, count) record per run.
std::string room_script(int room) {
  return ".data\n"
         "count: .int 0\n"
         ".strings\n"
         "log: .asciz \"log.dat\"\n"
         "ab: .asciz \"ab\"\n"
         ".code\n"
         ".func repeatedly_execute_always$0\n"
         "sourceline 1\n"
         "$mov mar, @data count\n$memread ax\n$add ax, 1\n$memwrite ax\n"
         "$mov bx, @str log\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov bx, " + std::to_string(room) + "\nfarcall FileWriteInt, cx, bx\n"
         "$mov mar, @data count\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
         "farcall FileClose, cx\n"
         "ret\n";
}

int32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

// The (room, count) records after the leading string; empty on a malformed log.
std::vector<std::pair<int, int>> room_records(const std::string& log, size_t from) {
  std::vector<std::pair<int, int>> out;
  for (size_t at = from; at + 10 <= log.size(); at += 10) {
    if (log[at] != 'I' || log[at + 5] != 'I') return {};
    out.emplace_back(le32(log, at + 1), le32(log, at + 6));
  }
  return out;
}

TEST(NewGameEndToEnd, GameStartRoomChangesAndReturnsKeepTheRoomScriptData) {
  testkit::TempDir d;
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kGlobalScript);
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  for (int room : {2, 3}) {
    testkit::RoomSpec spec = testkit::minimal_room();
    spec.compiled_script = testkit::assemble_scom(room_script(room));
    archive.add("room" + std::to_string(room) + ".zol", testkit::write_room_file(spec));
  }
  testkit::write_archive(d.path(), "mw2game.qav", archive);

  std::string cmd = "cd '" + d.path() + "' && env QAV_TEST_FRAMES=20 QAV_TRACE='" + d.file("trace.txt") +
                    "' timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(d.file("engine.out"));
  const std::string trace = e2e::read_file(d.file("trace.txt"));
  EXPECT_NE(trace.find("new game in room 2\nmain loop\nshutdown |bye!\n"), std::string::npos) << trace;

  const std::string log = e2e::read_file(d.file("log.dat"));
  testkit::ScriptDataWriter start;
  start.string("game_start");
  ASSERT_EQ(log.compare(0, start.text().size(), start.text()), 0) << "the log starts with game_start's record";
  std::vector<std::pair<int, int>> records = room_records(log, start.text().size());
  ASSERT_FALSE(records.empty()) << "malformed log of " << log.size() << " bytes";

  // Group the records into stays: room 2, room 3, room 2 again. Within each
  // stay the count goes up by one per frame; the return to room 2 carries on
  // from where its first stay ended, because the room kept its script data.
  std::vector<std::pair<int, std::vector<int>>> stays;
  for (const auto& [room, count] : records) {
    if (stays.empty() || stays.back().first != room) stays.push_back({room, {}});
    stays.back().second.push_back(count);
  }
  ASSERT_EQ(stays.size(), 3u) << "stays in " << stays.size() << " rooms";
  EXPECT_EQ(stays[0].first, 2);
  EXPECT_EQ(stays[1].first, 3);
  EXPECT_EQ(stays[2].first, 2);
  int expected_first[3] = {1, 1, stays[0].second.back() + 1};
  for (size_t s = 0; s < stays.size(); s++) {
    const std::vector<int>& counts = stays[s].second;
    for (size_t i = 0; i < counts.size(); i++) {
      EXPECT_EQ(counts[i], expected_first[s] + static_cast<int>(i)) << "stay " << s;
    }
  }
  EXPECT_GE(stays[2].second.size(), 5u) << "the game keeps running frames in room 2";
}

}  // namespace
