// The engine on a test game whose room has a wall with one gap: the global
// script sends the player through it to the far side with
// MoveCharacterBlocking, logging the player's position every frame from
// "repeatedly_execute_always" (FileWriteInt), then writes the final position
// and quits. Every logged position must lie on a walkable pixel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kWallLeft = 150, kWallRight = 158, kGapTop = 60, kGapBottom = 80;

// "repeatedly_execute" opens "walk.dat" and walks (blocking: the frames of
// the walk run inside it); "repeatedly_execute_always", which runs also
// while the global script waits, logs x and y once the file is open. After
// the walk the final position is written after a -1 marker and the game quits.
// The registers are ax, bx and cx: a far call returns in ax (FileOpen's
// handle, kept in "handle"), "$$cmp a, b" leaves a == b in a and jz jumps
// when ax is 0. The player's x and y are the words at 20 and 24 of "player".
const char* const kGlobalScript =
    ".import player\n"
    ".data\n"
    "handle: .int 0\n"
    ".strings\n"
    "name: .asciz \"walk.dat\"\n"
    "mode: .asciz \"wb\"\n"
    ".code\n"
    ".func repeatedly_execute_always$0\n"
    "sourceline 1\n"
    "$mov mar, @data handle\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz log\n"
    "ret\n"
    "log:\n"
    "$mov mar, @data handle\n$memread cx\n"
    "$mov mar, @import player\n$add mar, 20\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import player\n$add mar, 24\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 2\n"
    "$mov mar, @data handle\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz done\n"
    "$mov bx, @str name\n$mov cx, @str mode\nfarcall FileOpen, bx, cx\n"
    "$mov mar, @data handle\n$memwrite ax\n"
    // MoveCharacterBlocking(0, 260, 150, 0): ax is both the character and
    // "direct" (pushed before the call loads ax with the import).
    "$mov ax, 0\n$mov bx, 260\n$mov cx, 150\nfarcall MoveCharacterBlocking, ax, bx, cx, ax\n"
    "$mov mar, @data handle\n$memread cx\n"
    "$mov bx, -1\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import player\n$add mar, 20\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import player\n$add mar, 24\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "done:\n"
    "ret\n";

bool walkable(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
  if (x >= kWallLeft && x < kWallRight) return y >= kGapTop && y < kGapBottom;
  return true;
}

// The ints of "walk.dat", each stored by FileWriteInt as 'I' and four
// little-endian bytes; empty when a record is malformed.
std::vector<int32_t> read_ints(const std::string& bytes) {
  std::vector<int32_t> out;
  if (bytes.size() % 5 != 0) return out;
  for (size_t i = 0; i < bytes.size(); i += 5) {
    if (bytes[i] != 'I') return {};
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1 + k])) << (8 * k);
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

// The player starts left of the wall and walks to the right of it: the walk
// takes the gap, every logged frame stands on a walkable pixel and moves at
// most a few pixels from the one before, and the walk ends at the destination.
TEST(WalkE2E, BlockingWalkThroughTheGapStaysOnWalkablePixels) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 1;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.views.push_back(testkit::make_view(8, 3, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  game.characters[0].walk_speed = 3;
  game.sprite_flags.assign(2, 0);

  testkit::RoomSpec room = testkit::minimal_room();
  room.walkable_mask.pixels.assign(kWidth * kHeight, 0);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      if (walkable(x, y)) room.walkable_mask.pixels[static_cast<size_t>(y * kWidth + x)] = 1;

  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)},
                   testkit::SpriteImage{1, 8, 20, std::vector<uint8_t>(160, 9)}};

  testkit::TempDir d;
  e2e::write_one_room_game(d, game, sprites, room);
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=400"), 91) << e2e::read_file(d.file("engine.out"));

  const std::vector<int32_t> ints = read_ints(e2e::read_file(d.file("walk.dat")));
  size_t marker = 0;
  while (marker < ints.size() && ints[marker] != -1) marker++;
  ASSERT_EQ(marker + 3, ints.size()) << "the log ends with -1 and the final position";
  ASSERT_EQ(marker % 2, 0u) << "the log holds (x, y) pairs";
  ASSERT_GE(marker, 2u * 40) << "the walk of some 200 pixels takes many frames";
  bool through_the_gap = false;
  for (size_t i = 0; i + 1 < marker; i += 2) {
    const int x = ints[i], y = ints[i + 1];
    EXPECT_TRUE(walkable(x, y)) << "(" << x << ", " << y << ")";
    if (x >= kWallLeft && x < kWallRight) through_the_gap = true;
    if (i >= 2) {
      EXPECT_LE(std::abs(x - ints[i - 2]), 4) << "a jump at (" << x << ", " << y << ")";
      EXPECT_LE(std::abs(y - ints[i - 1]), 4) << "a jump at (" << x << ", " << y << ")";
    }
  }
  EXPECT_TRUE(through_the_gap);
  EXPECT_EQ(ints[0], 60) << "the first frame logged is at the start";
  EXPECT_NEAR(ints[marker + 1], 260, 1);
  EXPECT_NEAR(ints[marker + 2], 150, 3);
}

}  // namespace
