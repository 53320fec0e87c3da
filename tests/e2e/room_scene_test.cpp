// The engine on a test game whose script, frame by frame, holds the first
// background frame, then moves an object across the room, darkens the
// region the player stands on and switches to the second background frame.
// Screenshots before and after must match the pictures painted here: the
// frame shown, the object where it stands, the player as the light makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "e2e/screenshot.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr uint32_t kMask = 0xFF00FF;

using e2e::Picture;

// Frame 1 holds background frame 0; frame 3 saves "before.bmp"; frame 4
// moves object 0 straight to (200, 150) at 5 a frame, sets region 1's light
// level to -50 and shows background frame 1; frame 60 saves "after.bmp";
// frame 61 quits.
const char* const kSceneScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "before: .asciz \"before.bmp\"\n"
    "after: .asciz \"after.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov mar, @data frames\n$memread ax\n$mov bx, 1\n$$cmp ax, bx\njz not1\n"
    "$mov bx, 0\nfarcall SetBackgroundFrame, bx\nret\n"
    "not1:\n"
    "$mov mar, @data frames\n$memread ax\n$mov bx, 3\n$$cmp ax, bx\njz not3\n"
    "$mov bx, @str before\nfarcall SaveScreenShot, bx\nret\n"
    "not3:\n"
    "$mov mar, @data frames\n$memread ax\n$mov bx, 4\n$$cmp ax, bx\njz not4\n"
    "$mov bx, 5\n$farpush bx\n$mov bx, 150\n$farpush bx\n$mov bx, 200\n$farpush bx\n$mov bx, 0\n$farpush bx\n"
    "setfuncargs 4\n$mov ax, @import MoveObjectDirect\n$farcall ax\nfarsubsp 4\n"
    "$mov bx, 1\n$mov cx, -50\nfarcall SetAreaLightLevel, bx, cx\n"
    "$mov bx, 1\nfarcall SetBackgroundFrame, bx\nret\n"
    "not4:\n"
    "$mov mar, @data frames\n$memread ax\n$mov bx, 60\n$$cmp ax, bx\njz not60\n"
    "$mov bx, @str after\nfarcall SaveScreenShot, bx\nret\n"
    "not60:\n"
    "$mov mar, @data frames\n$memread ax\n$mov bx, 61\n$$cmp ax, bx\njz done\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "done:\n"
    "ret\n";

Picture sprite_picture(int w, int h, uint32_t colour) {
  Picture p{w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), colour)};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) p.at(x, y) = kMask;
      else if ((x + 2 * y) % 7 == 0) p.at(x, y) = colour ^ 0xFFFFFF;
    }
  return p;
}

Picture gradient(int seed) {
  Picture p{kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight)};
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      p.at(x, y) = static_cast<uint32_t>((x * 3 + seed) & 0xFF) << 16 | static_cast<uint32_t>((y + seed) & 0xFF) << 8 |
                   static_cast<uint32_t>(seed & 0xFF);
  return p;
}

std::vector<uint8_t> le_pixels(const Picture& p) {
  std::vector<uint8_t> out;
  for (uint32_t v : p.px)
    for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  return out;
}

// One channel moved from y towards x at level n (n + 1 of 256).
int blend(int x, int y, int n) { return y + (x - y) * (n + 1) / 256; }

// A region's negative light level draws a character towards (8, 8, 8) at
// level |light| x 2.
uint32_t darkened(uint32_t p, int light) {
  const int n = -light * 2;
  return static_cast<uint32_t>(blend(8, (p >> 16) & 0xFF, n)) << 16 | static_cast<uint32_t>(blend(8, (p >> 8) & 0xFF, n)) << 8 |
         static_cast<uint32_t>(blend(8, p & 0xFF, n));
}

void paint(Picture& on, const Picture& s, int left, int top, int light) {
  for (int j = 0; j < s.h; j++)
    for (int i = 0; i < s.w; i++) {
      const int x = left + i, y = top + j;
      if (x < 0 || y < 0 || x >= on.w || y >= on.h || s.at(i, j) == kMask) continue;
      on.at(x, y) = light < 0 ? darkened(s.at(i, j), light) : s.at(i, j);
    }
}

::testing::AssertionResult matches(const testkit::TempDir& d, const char* name, const Picture& expected) {
  const std::optional<Picture> shot = e2e::load_screenshot(d.file(name));
  if (!shot) return ::testing::AssertionFailure() << "no " << name << "; engine output:\n" << e2e::read_file(d.file("engine.out"));
  if (shot->w != expected.w || shot->h != expected.h) return ::testing::AssertionFailure() << name << " has another size";
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < expected.h; y++)
    for (int x = 0; x < expected.w; x++)
      if (shot->at(x, y) != expected.at(x, y) && differing++ == 0)
        first << "(" << x << ", " << y << "): expected " << std::hex << expected.at(x, y) << ", got " << shot->at(x, y);
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at " << first.str();
}

TEST(RoomSceneE2E, AnObjectMovesARegionDarkensThePlayerAndTheBackgroundFrameChanges) {
  const Picture frame0 = gradient(0x20), frame1 = gradient(0x90);
  const Picture player = sprite_picture(24, 40, 0xD0A060);  // sprite 1
  const Picture thing = sprite_picture(30, 20, 0x40C0E0);   // sprite 2
  const int player_x = 100, feet_y = 150;
  const int thing_from = 20, thing_to = 200, thing_y = 150;

  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kSceneScript);
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, player_x, feet_y);
  game.sprite_flags.assign(3, 0);

  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = le_pixels(frame0);
  room.extra_frames.push_back({kWidth, kHeight, le_pixels(frame1)});
  room.frame_speed = 200;  // the script holds the frames itself
  // Region 1 under the player.
  room.regions.resize(2);
  room.region_mask.pixels.assign(kWidth * kHeight, 0);
  for (int y = 100; y < kHeight; y++)
    for (int x = 60; x < 140; x++) room.region_mask.pixels[static_cast<size_t>(y * kWidth + x)] = 1;
  testkit::RoomObjectSpec object;
  object.sprite = 2, object.x = thing_from;
  object.y = static_cast<int16_t>(thing_y - thing.h);  // the room file gives the top edge
  room.objects.push_back(object);

  testkit::SpriteFileSpec sprites;
  auto image = [](const Picture& p) { return testkit::SpriteImage{4, p.w, p.h, le_pixels(p)}; };
  sprites.slots = {image(sprite_picture(4, 4, 0x808080)), image(player), image(thing)};

  testkit::TempDir d;
  e2e::write_one_room_game(d, game, sprites, room);
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));

  Picture before = frame0;
  paint(before, thing, thing_from, thing_y - thing.h, 0);
  paint(before, player, player_x - player.w / 2, feet_y - player.h, 0);
  EXPECT_TRUE(matches(d, "before.bmp", before));

  Picture after = frame1;
  paint(after, thing, thing_to, thing_y - thing.h, 0);  // objects take no light
  paint(after, player, player_x - player.w / 2, feet_y - player.h, -50);
  EXPECT_TRUE(matches(d, "after.bmp", after));
}

}  // namespace
