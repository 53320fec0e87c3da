// The engine on a test game whose global script counts frames in
// "repeatedly_execute", saves a screenshot after a few of them and quits; the
// screenshot must match the picture painted here from the game's own parts:
// the room background, the object and the player by baseline, and the
// walk-behind that hides the player but not the object in front of it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "e2e/screenshot.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr uint32_t kMask = 0xFF00FF;  // the 32-bit mask colour

const char* const kGlobalScript = e2e::kShotOnFifthFrameScript;

using e2e::Picture;

// A sprite with a clear border of mask colour and a diagonal stripe.
Picture sprite_picture(int w, int h, uint32_t colour) {
  Picture p{w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), colour)};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) p.at(x, y) = kMask;
      else if ((x + y) % 5 == 0) p.at(x, y) = colour ^ 0xFFFFFF;
    }
  return p;
}

std::vector<uint8_t> le_pixels(const Picture& p) {
  std::vector<uint8_t> out;
  for (uint32_t v : p.px)
    for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  return out;
}

testkit::SpriteImage sprite_image(const Picture& p) { return {4, p.w, p.h, le_pixels(p)}; }

// Runs the engine in the game folder; it ends with its normal exit code.
void run_engine(const testkit::TempDir& d) {
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
}

// "shot.bmp" in the game folder against the expected picture, pixel for pixel.
::testing::AssertionResult screenshot_matches(const testkit::TempDir& d, const Picture& expected) {
  const std::optional<Picture> shot = e2e::load_screenshot(d.file("shot.bmp"));
  if (!shot) {
    return ::testing::AssertionFailure() << "no screenshot; engine output:\n" << e2e::read_file(d.file("engine.out"));
  }
  if (shot->w != expected.w || shot->h != expected.h) {
    return ::testing::AssertionFailure() << "the screenshot is " << shot->w << "x" << shot->h;
  }
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < expected.h; y++)
    for (int x = 0; x < expected.w; x++) {
      const uint32_t got = shot->at(x, y);
      if (got != expected.at(x, y) && differing++ == 0)
        first << "(" << x << ", " << y << "): expected " << std::hex << expected.at(x, y) << ", got " << got;
    }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first.str();
}

TEST(RenderScreenshotE2E, ScreenshotAfterAFewFramesMatchesTheExpectedPicture) {
  // The room: a gradient, a walk-behind area over a band on the right with a
  // baseline between the player's and the object's. The player stands
  // half behind it; the object stands in front of it.
  Picture background{kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight)};
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      background.at(x, y) = static_cast<uint32_t>(x * 255 / (kWidth - 1)) << 16 |
                            static_cast<uint32_t>(y * 255 / (kHeight - 1)) << 8 | 0x40;
  std::vector<uint8_t> walkbehind(kWidth * kHeight, 0);
  for (int y = 110; y < kHeight; y++)
    for (int x = 150; x < 230; x++) walkbehind[static_cast<size_t>(y * kWidth + x)] = 1;
  const int16_t area_baseline = 170;

  const Picture player = sprite_picture(24, 40, 0x2050E0);  // sprite 1
  const Picture thing = sprite_picture(30, 20, 0xE0C020);   // sprite 2
  const int player_x = 150, player_y = 150;                 // feet, baseline 150
  const int thing_x = 200, thing_y = 190;                   // bottom-left, baseline 190

  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, player_x, player_y);
  game.sprite_flags.assign(3, 0);

  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = le_pixels(background);
  room.walkbehind_mask.pixels = walkbehind;
  room.walkbehind_baselines = {0, area_baseline};
  testkit::RoomObjectSpec object;
  object.sprite = 2, object.x = thing_x;
  object.y = static_cast<int16_t>(thing_y - thing.h);  // the room file gives the top edge
  room.objects.push_back(object);

  testkit::SpriteFileSpec sprites;
  sprites.slots = {sprite_image(sprite_picture(4, 4, 0x808080)), sprite_image(player), sprite_image(thing)};

  testkit::TempDir d;
  e2e::write_one_room_game(d, game, sprites, room);

  run_engine(d);

  // The expected frame: the player first (lower baseline), cut where the
  // walk-behind's baseline is above its own, then the object whole.
  Picture expected = background;
  auto paint = [&](const Picture& s, int left, int top, int baseline) {
    for (int j = 0; j < s.h; j++)
      for (int i = 0; i < s.w; i++) {
        const int x = left + i, y = top + j;
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || s.at(i, j) == kMask) continue;
        if (walkbehind[static_cast<size_t>(y * kWidth + x)] == 1 && baseline < area_baseline) continue;
        expected.at(x, y) = s.at(i, j);
      }
  };
  paint(player, player_x - player.w / 2, player_y - player.h, player_y);
  paint(thing, thing_x, thing_y - thing.h, thing_y);

  EXPECT_TRUE(screenshot_matches(d, expected));
}

// The third run of "repeatedly_execute" moves the player to x 220 through
// the script's "player" record (x is its word at offset 20), the sixth saves
// "shot.bmp" and quits.
const char* const kMovePlayerScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "shot: .asciz \"shot.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n$$mov ax, cx\n"
    "$mov bx, 3\n$$cmp ax, bx\njz not_three\n"
    "$mov mar, @import player\n$add mar, 20\n$mov bx, 220\n$memwrite bx\nret\n"
    "not_three:\n"
    "$$mov cx, ax\n$mov bx, 6\n$$cmp ax, bx\njz wait\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "wait:\n"
    "ret\n";

// Only the first frame of a room redraws the whole background; later frames
// restore it where the last frame drew. A player moved away after that first
// frame must leave no trace where it stood: the frames after the move show
// the room and the player at its new place only.
TEST(RenderScreenshotE2E, APlayerMovedAfterTheFirstFrameLeavesNoTraceWhereItStood) {
  Picture background{kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight)};
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      background.at(x, y) = static_cast<uint32_t>((x * 5 + y) & 0xFF) << 16 |
                            static_cast<uint32_t>(y * 255 / (kHeight - 1)) << 8 | 0x80;
  const Picture player = sprite_picture(24, 40, 0x20C050);  // sprite 1
  const int old_x = 100, new_x = 220, feet_y = 150;

  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kMovePlayerScript);
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, old_x, feet_y);
  game.sprite_flags.assign(2, 0);
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = le_pixels(background);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {sprite_image(sprite_picture(4, 4, 0x808080)), sprite_image(player)};

  testkit::TempDir d;
  e2e::write_one_room_game(d, game, sprites, room);
  run_engine(d);

  // The place it left is the bare room again, pixel for pixel, and so is
  // every other pixel but those of the player where it stands now.
  Picture expected = background;
  for (int j = 0; j < player.h; j++)
    for (int i = 0; i < player.w; i++)
      if (player.at(i, j) != kMask) expected.at(new_x - player.w / 2 + i, feet_y - player.h + j) = player.at(i, j);
  EXPECT_TRUE(screenshot_matches(d, expected));
}

// The third run of "repeatedly_execute" changes to room 3, the eighth saves
// "shot.bmp" and quits.
const char* const kRoomChangeScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "shot: .asciz \"shot.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n$$mov ax, cx\n"
    "$mov bx, 3\n$$cmp ax, bx\njz not_three\n"
    "$mov bx, 3\nfarcall NewRoom, bx\nret\n"
    "not_three:\n"
    "$$mov cx, ax\n$mov bx, 8\n$$cmp ax, bx\njz wait\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "wait:\n"
    "ret\n";

// A low-resolution game on the doubled screen: after a room change the whole
// frame is the new room's background, each game pixel two by two screen
// pixels; nothing of the old room stays.
TEST(RenderScreenshotE2E, AfterARoomChangeTheDoubledScreenShowsOnlyTheNewRoom) {
  auto room_picture = [](int room) {
    Picture p{kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight)};
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++)
        p.at(x, y) = room == 2 ? 0xC03010u : static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 8 |
                                                 static_cast<uint32_t>((x ^ y) & 0xFF);
    return p;
  };
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kRoomChangeScript);
  game.characters[0].room = 2;  // the player has no view: it is not drawn
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::minimal_sprite_file(4));
  for (int room : {2, 3}) {
    testkit::RoomSpec spec = testkit::minimal_room();
    spec.color_depth = 4;
    spec.background.pixels = le_pixels(room_picture(room));
    archive.add("room" + std::to_string(room) + ".zol", testkit::write_room_file(spec));
  }
  testkit::TempDir d;
  testkit::write_file(d.file("mwsetup.cfg"),
                      testkit::to_bytes("[misc]\nscreenres=1\n[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  run_engine(d);

  const Picture room3 = room_picture(3);
  Picture expected{2 * kWidth, 2 * kHeight, std::vector<uint32_t>(4 * kWidth * kHeight)};
  for (int y = 0; y < expected.h; y++)
    for (int x = 0; x < expected.w; x++) expected.at(x, y) = room3.at(x / 2, y / 2);
  EXPECT_TRUE(screenshot_matches(d, expected));
}

}  // namespace
