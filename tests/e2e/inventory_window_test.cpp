// The inventory window in a real run: the player starts with three items; the
// global script asks for the window (InventoryScreen) on its third frame.
// The input timeline, which counts the window's passes while it waits,
// moves the mouse onto the second item, clicks it and presses a key, which
// closes the window with that item picked. On the next frame the script
// writes the player's active item and the cursor mode to "inv.dat" and
// quits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

const char* const kGlobalScript =
    ".data\n"
    "frames: .int 0\n"
    "handle: .int 0\n"
    ".strings\n"
    "out: .asciz \"inv.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 3\n$$cmp ax, bx\njz not3\n"
    "farcall InventoryScreen\n"
    "ret\n"
    "not3:\n"
    "$mov mar, @data frames\n$memread ax\n"
    "$mov bx, 4\n$$cmp ax, bx\njz done\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n"
    "$mov mar, @data handle\n$memwrite ax\n"
    "$mov mar, @import player\n$add mar, 52\n$memread bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileWriteInt, cx, bx\n"
    "farcall GetCursorMode\n$$mov ax, bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "done:\n"
    "ret\n";

void write_game(const testkit::TempDir& d) {
  testkit::GameSpec game = testkit::minimal_game();
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.views.push_back(testkit::make_view(4, 1, 4));
  data::Character player = testkit::make_character("Player", "cPlayer", 2, 280, 190);
  game.characters[0] = player;
  game.items = {testkit::make_item("", 0), testkit::make_item("Key", 1), testkit::make_item("Coin", 2),
                testkit::make_item("Rope", 3)};
  for (size_t i = 1; i < game.items.size(); i++) game.items[i].flags = data::kInventoryStartsWithPlayer;
  data::MouseCursor cursor{};
  cursor.picture = 5;
  cursor.view = -1;
  game.cursors.assign(8, cursor);
  testkit::SpriteFileSpec sprites;
  sprites.slots.resize(2044);
  sprites.slots[0] = testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, 0x606060)};
  for (int i = 1; i <= 3; i++) sprites.slots[static_cast<size_t>(i)] = testkit::SpriteImage{4, 16, 10, e2e::solid_pixels(16, 10, 0x203040u * i)};
  sprites.slots[4] = testkit::SpriteImage{4, 4, 8, e2e::solid_pixels(4, 8, 0x303030)};
  sprites.slots[5] = testkit::SpriteImage{4, 3, 3, e2e::solid_pixels(3, 3, 0xFFFFFF)};
  for (int s = 2041; s <= 2043; s++) sprites.slots[static_cast<size_t>(s)] = testkit::SpriteImage{4, 20, 12, e2e::solid_pixels(20, 12, 0x808000)};
  game.sprite_flags.assign(2044, 0);
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = e2e::solid_pixels(320, 200, 0x606060);
  e2e::write_one_room_game(d, game, sprites, room);
}

TEST(InventoryWindowE2E, AnItemPickedInTheWindowBecomesTheActiveItem) {
  testkit::TempDir d;
  write_game(d);
  // Three pictures of 16 x 10 give cells of 20 x 14 in a window of the least
  // width, 105, centred: left 108, top 76. The second cell's middle is at
  // (140, 85); x in mouse-driver units is doubled on a 320-wide screen.
  const std::string at = std::to_string(140 * 2) + " 85";
  testkit::write_file(d.file("timeline.txt"),
                      testkit::to_bytes("40 move " + at + "\n60 click 0 " + at + "\n80 key 67 13\n"));
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=400"), 91)
      << e2e::read_file(d.file("engine.out"));
  // Item 2 is active, in the use-inventory mode.
  EXPECT_EQ(e2e::written_ints(d.file("inv.dat")), (std::vector<int>{2, 4})) << e2e::read_file(d.file("engine.out"));
}

}  // namespace
