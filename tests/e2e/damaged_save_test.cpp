// Damaged saved games restored in real runs of the engine: a game saves
// slot 1; the file is damaged in one way or another and put in slot 3; a
// second run of the same game restores slot 3 on its first frame. Every
// damage is refused with the message that says why, and the game goes on
// exactly as if nothing had been restored: it saves slot 1 again, and that
// save is the first run's save byte for byte (outside the random seed the
// clock gives), then ends by its script. Never a signal, a hang or a lost game.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/save_file_layout.h"
#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/gui_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

// Frame 1 restores slot 3; frame 2 saves slot 1, writes "went on" into
// other.dat and quits. on_event 9 (a restore) writes restored.dat and quits.
const char* const kScript =
    ".data\n"
    "step: .int 0\n"
    ".strings\n"
    "ab: .asciz \"ab\"\n"
    "other: .asciz \"other.dat\"\n"
    "restored: .asciz \"restored.dat\"\n"
    "desc: .asciz \"slot one\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data step\n$memread ax\njz first\n"
    "$mov bx, 1\n$mov cx, @str desc\nfarcall SaveGameSlot, bx, cx\n"
    "$mov bx, @str other\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, 1\nfarcall FileWriteInt, cx, bx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n"
    "first:\n"
    "$mov mar, @data step\n$mov ax, 1\n$memwrite ax\n"
    "$mov bx, 3\nfarcall RestoreGameSlot, bx\n"
    "ret\n"
    ".func on_event$2\n"
    "sourceline 30\n"
    "arg 0, ax\n$mov bx, 9\n$$cmp ax, bx\njz not_restored\n"
    "$mov bx, @str restored\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, 1\nfarcall FileWriteInt, cx, bx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "not_restored:\n"
    "ret\n";

// Room 1 has a script with 8 bytes of data, so its saved state carries them.
const char* const kRoomScript =
    ".data\n"
    "a: .int 5\n"
    "b: .int 6\n"
    ".code\n"
    ".func room_a$0\n"
    "sourceline 1\n"
    "ret\n";

// The game: one view of three frames, one GUI, two rooms.
void write_game(const testkit::TempDir& d) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kScript);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 1, 60, 150);
  game.views = {testkit::make_view(1, 3)};
  game.gui.guis = {testkit::make_gui("gBar", 0, 0, 320, 10, 0)};
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  testkit::RoomSpec room = testkit::minimal_room();
  room.compiled_script = testkit::assemble_scom(kRoomScript);
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room1.zol", testkit::write_room_file(room));
  archive.add("room2.zol", testkit::write_room_file(testkit::minimal_room()));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  // Enter for the message of a refused restore, twice a frame: the frame's
  // input takes the first, the message the second.
  std::string timeline;
  for (int frame = 1; frame < 30; frame++)
    timeline += std::to_string(frame) + " key 67 13\n" + std::to_string(frame) + " key 67 13\n";
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
}

int run(const testkit::TempDir& d) {
  return e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600");
}

void put32(std::string& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The save with the clock's random seed (in the game state record) cleared.
std::string without_seed(std::string save, const savefile::Layout& L) {
  if (L.ok) put32(save, L.play_state + 0x204, 0);
  return save;
}

TEST(DamagedSaveE2E, EveryDamagedSaveIsRefusedWithItsReasonAndTheGameGoesOn) {
  testkit::TempDir first;
  write_game(first);
  ASSERT_EQ(run(first), 91) << e2e::read_file(first.file("engine.out"));
  const std::string good = e2e::read_file(first.file("qavsave.001"));
  const savefile::GameShape shape{3, 0};
  const savefile::Layout L = savefile::read_layout(bytes_of(good), shape);
  ASSERT_TRUE(L.ok) << L.error;
  ASSERT_EQ(L.displayed_room, 1);
  ASSERT_EQ(L.visited_rooms, (std::vector<int>{1}));
  ASSERT_EQ(L.room_script_sizes, (std::vector<int32_t>{8}));
  auto end_of = [&](int item) { return L.items[static_cast<size_t>(item - 1)].offset + L.items[static_cast<size_t>(item - 1)].size; };
  auto start_of = [&](int item) { return L.items[static_cast<size_t>(item - 1)].offset; };

  struct Case {
    std::string what;
    std::function<void(std::string&)> damage;
    std::string message;
  };
  std::vector<Case> cases;
  for (int item : {4, 5, 14, 16, 17, 18, 19, 26, 35, 36, 44, 47, 49, 50})
    cases.push_back({"cut behind item " + std::to_string(item), [&, item](std::string& b) { b.resize(end_of(item)); },
                     "Saved game is damaged"});
  cases.push_back({"cut inside the GUI block", [&](std::string& b) { b.resize(start_of(35) + 20); }, "Saved game is damaged"});
  cases.push_back({"11 overlays", [&](std::string& b) { put32(b, start_of(44), 11); }, "screen overlay"});
  cases.push_back({"a character at x 0x7ffffff0",
                   [&](std::string& b) { put32(b, L.characters_offset + 20, 0x7ffffff0); }, "character x"});
  cases.push_back({"a character on loop 99", [&](std::string& b) {
                     const int16_t loop = 99;
                     std::memcpy(&b[L.characters_offset + 100], &loop, 2);
                   }, "character loop"});
  cases.push_back({"a walk on stage 39 of 3",
                   [&](std::string& b) {
                     put32(b, start_of(18) + 21 * 512 + 160, 3);
                     put32(b, start_of(18) + 21 * 512 + 492, 39);
                   },
                   "move list 21"});
  cases.push_back({"a missing room", [&](std::string& b) { put32(b, start_of(27), 7); }, "room 7 cannot be loaded"});
  cases.push_back({"a changed room script size",
                   [&](std::string& b) {
                     const size_t room = L.room_offsets[0];
                     put32(b, room + 1000, 12);
                     b.insert(room + 22224 + 8, std::string(4, '\0'));
                   },
                   "room script data segment size has changed"});
  cases.push_back({"another game, which is not there", [&](std::string& b) { b[start_of(5)] = 'n'; },
                   "Saved under a different game"});
  cases.push_back({"a button animation on frame -5",
                   [&](std::string& b) {
                     put32(b, start_of(36), 1);
                     const int16_t row[9] = {0, 0, 0, 0, 0, -5, 0, 1, 0};
                     b.insert(start_of(36) + 4, std::string(reinterpret_cast<const char*>(row), sizeof row));
                   },
                   "animating button's frame"});
  cases.push_back({"a button animation on frame 32767",
                   [&](std::string& b) {
                     put32(b, start_of(36), 1);
                     const int16_t row[9] = {0, 0, 0, 0, 0, 32767, 0, 1, 0};
                     b.insert(start_of(36) + 4, std::string(reinterpret_cast<const char*>(row), sizeof row));
                   },
                   "animating button's frame"});
  cases.push_back({"the end marker", [&](std::string& b) { put32(b, start_of(50), 0); }, "(GV03)"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir d;
    write_game(d);
    std::string damaged = good;
    c.damage(damaged);
    testkit::write_file(d.file("qavsave.003"), testkit::to_bytes(damaged));
    ASSERT_EQ(run(d), 91) << e2e::read_file(d.file("engine.out"));
    const std::string log = e2e::read_file(d.file("mw.log"));
    EXPECT_NE(log.find("Unable to load game (error: "), std::string::npos) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(e2e::read_file(d.file("restored.dat")), "");
    EXPECT_EQ(e2e::written_ints(d.file("other.dat")), std::vector<int>{1}) << "the game went on";
    const std::string out = e2e::read_file(d.file("engine.out"));
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:"}) EXPECT_EQ(out.find(report), std::string::npos) << out;
    const std::string again = e2e::read_file(d.file("qavsave.001"));
    EXPECT_EQ(without_seed(again, L), without_seed(good, L)) << "the game went on unchanged";
  }
}

}  // namespace
