// The road of a click in the real engine: a game whose global script hands
// left clicks to ProcessClick in the current cursor mode and cycles the mode
// on a right click. The input timeline right-clicks away from everything
// (walk becomes look: the pointer changes to the look cursor's picture,
// which a grab of the engine's window on the private display shows), then
// left-clicks on hotspot 1, whose look event holds a "Run script" command:
// the room script's "hotspot1_a" writes "look.dat" and changes to room 3,
// where the global script writes "room3.dat" and quits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/window_grab.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_blocks.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr uint32_t kBackground = 0x808080, kWalkColour = 0xE00000, kLookColour = 0x00E000, kUseColour = 0x0000E0;
// The hotspot covers x 100..199, y 50..149 of the room.
constexpr int kHotspotLeft = 100, kHotspotTop = 50, kHotspotSize = 100;
// Where the right click happens (game pixels), away from the hotspot and the
// player.
constexpr int kRightClickX = 40, kRightClickY = 30;

// on_mouse_click(button): 2 (right) cycles the mode and writes the new mode
// to "cycled.dat"; 1 (left) runs ProcessClick at the mouse in the mode. In
// room 3 "repeatedly_execute" writes the room to "room3.dat" and quits.
// The player's room is the word at 12 of "player"; "mouse" holds x and y.
const char* const kGlobalScript =
    ".import player\n"
    ".import mouse\n"
    ".data\n"
    "handle: .int 0\n"
    "mode: .int 0\n"
    ".strings\n"
    "cycled: .asciz \"cycled.dat\"\n"
    "room3: .asciz \"room3.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func on_mouse_click$1\n"
    "sourceline 1\n"
    "arg 0, ax\n"
    "$mov bx, 2\n$$cmp ax, bx\njz left\n"
    "farcall SetNextCursorMode\n"
    "farcall GetCursorMode\n"
    "$mov mar, @data mode\n$memwrite ax\n"
    "$mov bx, @str cycled\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n"
    "$mov mar, @data handle\n$memwrite ax\n"
    "$mov mar, @data handle\n$memread cx\n$mov mar, @data mode\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileClose, cx\n"
    "ret\n"
    "left:\n"
    "farcall GetCursorMode\n"
    "$mov mar, @data mode\n$memwrite ax\n"
    "$mov mar, @import mouse\n$memread bx\n"
    "$mov mar, @import mouse\n$add mar, 4\n$memread cx\n"
    "$mov mar, @data mode\n$memread ax\n"
    "farcall ProcessClick, bx, cx, ax\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 2\n"
    "$mov mar, @import player\n$add mar, 12\n$memread ax\n"
    "$mov bx, 3\n$$cmp ax, bx\njz stay\n"
    "$mov bx, @str room3\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n"
    "$mov mar, @data handle\n$memwrite ax\n"
    "$mov mar, @data handle\n$memread cx\n$mov bx, 3\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "stay:\n"
    "ret\n";

// Room 2's handler of hotspot 1's first "Run script" command: writes the
// used cursor mode (the word at 4 of "game") to "look.dat", then NewRoom(3).
const char* const kRoomScript =
    ".import game\n"
    ".data\n"
    "handle: .int 0\n"
    ".strings\n"
    "look: .asciz \"look.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func hotspot1_a$0\n"
    "sourceline 1\n"
    "$mov bx, @str look\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n"
    "$mov mar, @data handle\n$memwrite ax\n"
    "$mov mar, @import game\n$add mar, 4\n$memread bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileClose, cx\n"
    "$mov bx, 3\nfarcall NewRoom, bx\n"
    "ret\n";

data::MouseCursor cursor(int picture) {
  data::MouseCursor c{};
  c.picture = picture;
  c.view = -1;
  c.flags = 4;  // in the standard mode cycle
  return c;
}

testkit::RoomSpec room(bool with_hotspot) {
  testkit::RoomSpec r = testkit::minimal_room();
  r.color_depth = 4;
  r.background.pixels = e2e::solid_pixels(320, 200, kBackground);
  if (!with_hotspot) return r;
  r.hotspot_mask.pixels.assign(320 * 200, 0);
  for (int y = kHotspotTop; y < kHotspotTop + kHotspotSize; y++)
    for (int x = kHotspotLeft; x < kHotspotLeft + kHotspotSize; x++) r.hotspot_mask.pixels[static_cast<size_t>(y * 320 + x)] = 1;
  r.hotspots.resize(2);
  r.hotspots[1].name = "Crate";
  // The look event (1) of a hotspot: one "Run script" command, letter a.
  testkit::CommandListSpec look;
  testkit::CommandSpec run_script;
  run_script.type = 1;
  look.commands.push_back(run_script);
  r.hotspots[1].interaction.event_types = {0, 1};
  r.hotspots[1].interaction.responses = {nullptr, std::make_shared<testkit::CommandListSpec>(look)};
  r.compiled_script = testkit::assemble_scom(kRoomScript);
  return r;
}

void write_game(const testkit::TempDir& d) {
  testkit::GameSpec game = testkit::minimal_game();
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.views.push_back(testkit::make_view(4, 1, 4));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 280, 190);
  game.cursors = {cursor(1), cursor(2), cursor(3)};
  game.sprite_flags.assign(5, 0);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, kBackground)},
                   testkit::SpriteImage{4, 6, 6, e2e::solid_pixels(6, 6, kWalkColour)},
                   testkit::SpriteImage{4, 6, 6, e2e::solid_pixels(6, 6, kLookColour)},
                   testkit::SpriteImage{4, 6, 6, e2e::solid_pixels(6, 6, kUseColour)},
                   testkit::SpriteImage{4, 4, 8, e2e::solid_pixels(4, 8, 0x303030)}};
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room2.zol", testkit::write_room_file(room(true)));
  archive.add("room3.zol", testkit::write_room_file(room(false)));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
}

bool wait_for_file(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The one int of a file FileWriteInt wrote ('I' and four little-endian
// bytes); -1 when the file is not that.
int read_int(const std::string& path) {
  const std::string b = e2e::read_file(path);
  if (b.size() != 5 || b[0] != 'I') return -1;
  uint32_t v = 0;
  for (int k = 0; k < 4; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[1 + static_cast<size_t>(k)])) << (8 * k);
  return static_cast<int>(v);
}

TEST(ClickE2E, RightClickCyclesTheModeAndALookClickOnAHotspotRunsItsScript) {
  testkit::TempDir d;
  write_game(d);
  // The right click early; the left click on the hotspot late enough for the
  // window to be read in between.
  testkit::write_file(d.file("timeline.txt"),
                      testkit::to_bytes("5 move " + std::to_string(kRightClickX * 2) + " " + std::to_string(kRightClickY) +
                                        "\n10 click 1 " + std::to_string(kRightClickX * 2) + " " +
                                        std::to_string(kRightClickY) + "\n200 move 300 100\n240 click 0 300 100\n"));
  e2e::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no virtual display";
  const std::string cmd = "cd '" + d.path() + "' && (DISPLAY=" + display.name() +
                          " QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600 timeout 60 '" + e2e::engine_path() +
                          "' </dev/null >engine.out 2>&1; echo $? >rc.txt) &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  ASSERT_TRUE(wait_for_file(d.file("cycled.dat"), 30)) << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(read_int(d.file("cycled.dat")), 1) << "walk cycles to look";
  // A few frames for the new pointer to be drawn.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<uint32_t> shot = e2e::grab_window(display.name(), 320, 200);
  ASSERT_EQ(shot.size(), 320u * 200u) << "the engine's window could not be read";
  auto at = [&](int x, int y) { return shot[static_cast<size_t>(y * 320 + x)]; };
  EXPECT_EQ(at(kRightClickX + 2, kRightClickY + 2), kLookColour) << "the look cursor's picture is the pointer";
  EXPECT_EQ(at(kRightClickX + 10, kRightClickY + 10), kBackground) << "the pointer covers its picture only";
  int walk_pixels = 0;
  for (uint32_t p : shot) walk_pixels += p == kWalkColour;
  EXPECT_EQ(walk_pixels, 0) << "the walk pointer is gone";

  ASSERT_TRUE(wait_for_file(d.file("rc.txt"), 60));
  EXPECT_EQ(e2e::read_file(d.file("rc.txt")), "91\n") << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(read_int(d.file("look.dat")), 1) << "hotspot1_a ran for the click in look mode\n"
                                              << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(read_int(d.file("room3.dat")), 3) << "the handler's NewRoom took the player to room 3";
}

}  // namespace
