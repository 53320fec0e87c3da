// Real runs of games whose player goes from room to room, with screenshots
// the script saves on given frames:
// - an 8-bit game whose two rooms each have a dark region and their own
//   palette: the player in the second room is darkened through a light
//   table of the second room's colours;
// - a follower left behind in room 2, still waiting to reappear when its
//   leader goes back to room 1, comes back in room 1 with it;
// - an 8-bit game with anti-aliasing whose scaled player enters a room
//   under the fade of the room change: it is drawn in the game's colours.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/game_records.h"
#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

// What repeatedly_execute does on one frame (counted from 1).
struct Step {
  int frame;
  std::string body;  // assembler lines
};

std::string new_room(int room) { return "$mov bx, " + std::to_string(room) + "\nfarcall NewRoom, bx\n"; }
std::string shot(const std::string& label) { return "$mov bx, @str " + label + "\nfarcall SaveScreenShot, bx\n"; }
const std::string kQuit = "$mov bx, 0\nfarcall QuitGame, bx\n";
// Character 1 follows the player at distance 10 with eagerness 1: it
// follows into other rooms at once and, standing within 40 pixels of the
// player, does not walk.
const std::string kFollow =
    "$mov bx, 1\n$farpush bx\n$mov bx, 10\n$farpush bx\n$mov bx, 0\n$farpush bx\n$mov bx, 1\n$farpush bx\n"
    "setfuncargs 4\n$mov ax, @import FollowCharacterEx\n$farcall ax\nfarsubsp 4\n";

// A global script that counts its frames and runs each step on its frame;
// `shots` are the screenshot names, labelled s0, s1 and so on.
std::vector<uint8_t> frame_script(const std::vector<std::string>& shots, const std::vector<Step>& steps) {
  std::string s = ".data\nframes: .int 0\n.strings\n";
  for (size_t i = 0; i < shots.size(); i++) s += "s" + std::to_string(i) + ": .asciz \"" + shots[i] + "\"\n";
  s += ".code\n.func repeatedly_execute$0\nsourceline 1\n";
  s += "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n";
  for (size_t i = 0; i < steps.size(); i++) {
    const std::string skip = "skip" + std::to_string(i);
    s += "$mov mar, @data frames\n$memread ax\n$mov bx, " + std::to_string(steps[i].frame) + "\n$$cmp ax, bx\njz " + skip +
         "\n" + steps[i].body + "ret\n" + skip + ":\n";
  }
  s += "ret\n";
  return testkit::assemble_scom(s);
}

struct Colour {
  uint8_t r, g, b;  // 0..63
};
uint32_t shown(Colour c) {
  return static_cast<uint32_t>(_rgb_scale_6[c.r]) << 16 | static_cast<uint32_t>(_rgb_scale_6[c.g]) << 8 |
         static_cast<uint32_t>(_rgb_scale_6[c.b]);
}

void write_palette(std::vector<uint8_t>& out, const PALETTE pal) {
  out.assign(1024, 0);
  for (int i = 0; i < 256; i++) {
    out[static_cast<size_t>(4 * i)] = pal[i].r;
    out[static_cast<size_t>(4 * i + 1)] = pal[i].g;
    out[static_cast<size_t>(4 * i + 2)] = pal[i].b;
  }
}

// The game's palette `pal`: entries below `own` are the game's, the others
// are left to the rooms.
void set_game_palette(testkit::GameSpec& game, const PALETTE pal, int own) {
  for (int i = 0; i < 256; i++) {
    game.header.palette_uses[i] = i < own ? 0 : 2;
    game.header.default_palette[i][0] = pal[i].r;
    game.header.default_palette[i][1] = pal[i].g;
    game.header.default_palette[i][2] = pal[i].b;
  }
}

testkit::SpriteImage solid_sprite8(int w, int h, uint8_t colour) {
  return testkit::SpriteImage{1, w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), colour)};
}

// The game folder: the game and its rooms 1 and 2.
void write_game(const testkit::TempDir& d, const testkit::GameSpec& game, const testkit::SpriteFileSpec& sprites,
                const testkit::RoomSpec& room1, const testkit::RoomSpec& room2, const std::string& setup_extra = "") {
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n" + setup_extra));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room1.zol", testkit::write_room_file(room1));
  archive.add("room2.zol", testkit::write_room_file(room2));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
}

// Every pixel of the rectangle has colour `want`; the first one that does
// not is reported.
::testing::AssertionResult rect_is(const std::optional<e2e::Picture>& shot, int x1, int y1, int x2, int y2,
                                   uint32_t want) {
  if (!shot) return ::testing::AssertionFailure() << "no screenshot";
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++)
      if (shot->at(x, y) != want)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): expected " << std::hex << want
                                             << ", got " << shot->at(x, y);
  return ::testing::AssertionSuccess();
}

constexpr int kPlayerX = 160, kFeetY = 150;
constexpr uint8_t kPlayerColour = 200;

// ---- The light table of each room.

// The game keeps colours 0 to 15; the rooms supply the others. Room 1's are
// greys, room 2's a ramp from blue to red. Both rooms are dark (-50) all over.
TEST(RoomEntryPicturesE2E, TheSecondDarkRoomDarkensThroughItsOwnColours) {
  PALETTE room1_pal, room2_pal, game_pal;
  for (int i = 0; i < 256; i++) {
    const auto v = static_cast<unsigned char>(i / 4);
    room1_pal[i] = RGB{v, v, v, 0};
    room2_pal[i] = RGB{v, static_cast<unsigned char>((i * 7) % 64), static_cast<unsigned char>(63 - v), 0};
    game_pal[i] = RGB{static_cast<unsigned char>(i * 4 % 64), 10, 10, 0};
  }
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 1;
  set_game_palette(game, game_pal, 16);
  game.global_script = frame_script({"dark2.bmp"}, {{3, new_room(2)}, {12, shot("s0")}, {13, kQuit}});
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 1, kPlayerX, kFeetY);
  game.sprite_flags.assign(2, 0);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {solid_sprite8(4, 4, 1), solid_sprite8(20, 40, kPlayerColour)};

  auto dark_room = [](const PALETTE pal) {
    testkit::RoomSpec room = testkit::minimal_room();
    write_palette(room.palette, pal);
    room.regions.resize(2);
    room.regions[1].light = -50;
    room.region_mask.pixels.assign(kWidth * kHeight, 1);
    return room;
  };
  testkit::TempDir d;
  write_game(d, game, sprites, dark_room(room1_pal), dark_room(room2_pal));
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));

  // The palette in room 2: the game's first 16 colours, then room 2's; the
  // library's light table of it at level 250 - 50 x 5 / 2.
  PALETTE now;
  for (int i = 0; i < 256; i++) now[i] = i < 16 ? game_pal[i] : room2_pal[i];
  testkit::start_allegro_headless();
  static COLOR_MAP table;
  create_light_table(&table, now, 0, 0, 0, nullptr);
  const int darkened = table.data[250 - 50 * 5 / 2][kPlayerColour];
  const RGB c = now[darkened];
  const std::optional<e2e::Picture> pic = e2e::load_screenshot(d.file("dark2.bmp"));
  EXPECT_TRUE(rect_is(pic, kPlayerX - 8, kFeetY - 38, kPlayerX + 7, kFeetY - 2, shown({c.r, c.g, c.b})))
      << e2e::read_file(d.file("engine.out"));
}

// ---- A follower across rooms 1, 2 and 1.

uint32_t rgb32(uint32_t c) { return c & 0xFFFFFF; }

TEST(RoomEntryPicturesE2E, AFollowerStillWaitingComesBackWithItsLeader) {
  const uint32_t room1 = 0x204060, room2 = 0x602040, player = 0xD0A060, follower = 0x40C0E0;
  const int follower_x = 190;
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  // Frame 2 the follower starts following; frame 3 the player goes to room
  // 2, where the follower is left waiting (150 frames) to reappear; frame
  // 10 back to room 1; frame 16 the screenshot.
  game.global_script = frame_script(
      {"back.bmp"}, {{2, kFollow}, {3, new_room(2)}, {10, new_room(1)}, {16, shot("s0")}, {17, kQuit}});
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.views.push_back(testkit::make_view(1, 1, 2));
  game.characters.resize(2);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 1, kPlayerX, kFeetY);
  game.characters[1] = testkit::make_character("Dog", "cDog", 1, follower_x, kFeetY);
  game.characters[1].view = game.characters[1].normal_view = 1;
  game.sprite_flags.assign(3, 0);
  testkit::SpriteFileSpec sprites;
  auto solid32 = [](int w, int h, uint32_t c) { return testkit::SpriteImage{4, w, h, e2e::solid_pixels(w, h, c)}; };
  sprites.slots = {solid32(4, 4, 0x808080), solid32(20, 40, player), solid32(20, 20, follower)};
  testkit::RoomSpec r1 = testkit::minimal_room(), r2 = testkit::minimal_room();
  r1.color_depth = r2.color_depth = 4;
  r1.background.pixels = e2e::solid_pixels(kWidth, kHeight, room1);
  r2.background.pixels = e2e::solid_pixels(kWidth, kHeight, room2);

  testkit::TempDir d;
  write_game(d, game, sprites, r1, r2);
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
  const std::optional<e2e::Picture> pic = e2e::load_screenshot(d.file("back.bmp"));
  ASSERT_TRUE(pic) << e2e::read_file(d.file("engine.out"));
  EXPECT_TRUE(rect_is(pic, 0, 0, 20, 20, rgb32(room1))) << "room 1";
  EXPECT_TRUE(rect_is(pic, kPlayerX - 8, kFeetY - 38, kPlayerX + 7, kFeetY - 2, rgb32(player)));
  EXPECT_TRUE(rect_is(pic, follower_x - 8, kFeetY - 18, follower_x + 7, kFeetY - 2, rgb32(follower)))
      << "the follower is back in room 1";
}

// ---- An anti-aliased scaled character entering a room.

// Room 2 draws everyone at half size. The fade of the room change leaves the
// screen black while the entry frame is made; the solid player, scaled by
// averaging its colour with itself, keeps its colour.
TEST(RoomEntryPicturesE2E, AnAntiAliasedScaledPlayerEntersInItsColours) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 1;
  game.header.options[data::kOptionStartTransition] = 0;  // fade out and in
  PALETTE pal;
  for (int i = 0; i < 256; i++) pal[i] = RGB{0, 0, static_cast<unsigned char>(i / 4), 0};
  pal[kPlayerColour] = RGB{60, 40, 20, 0};
  set_game_palette(game, pal, 256);
  game.global_script = frame_script({"entered.bmp"}, {{3, new_room(2)}, {20, shot("s0")}, {21, kQuit}});
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 1, kPlayerX, kFeetY);
  game.sprite_flags.assign(2, 0);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {solid_sprite8(4, 4, 1), solid_sprite8(40, 60, kPlayerColour)};
  testkit::RoomSpec r1 = testkit::minimal_room(), r2 = testkit::minimal_room();
  r2.walkable_areas[1].zoom = -50;            // 50 percent
  r2.walkable_areas[1].bottom_zoom = -10000;  // the same everywhere

  testkit::TempDir d;
  write_game(d, game, sprites, r1, r2, "[misc]\nantialias=1\n");
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
  const std::optional<e2e::Picture> pic = e2e::load_screenshot(d.file("entered.bmp"));
  // The 20 x 30 image stands at (150, 120); its inside, off the smoothed edges.
  EXPECT_TRUE(rect_is(pic, kPlayerX - 7, kFeetY - 27, kPlayerX + 6, kFeetY - 3, shown({60, 40, 20})))
      << e2e::read_file(d.file("engine.out"));
}

}  // namespace
