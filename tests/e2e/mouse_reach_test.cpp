// A 400x300 game shown at two and three times its size: clicks from the
// input timeline near each corner of the screen reach the game's script at
// the corners of the game. The global script writes the mouse position
// (game units) of each click to "clicks.dat" and quits after the fourth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/assembler.h"

namespace {

const char* const kGlobalScript =
    ".import mouse\n"
    ".data\n"
    "handle: .int 0\n"
    "count: .int 0\n"
    ".strings\n"
    "name: .asciz \"clicks.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str name\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n"
    "$mov mar, @data handle\n$memwrite ax\n"
    "ret\n"
    ".func on_mouse_click$1\n"
    "sourceline 2\n"
    "$mov mar, @import mouse\n$memread bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @import mouse\n$add mar, 4\n$memread bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data count\n$memread ax\n$add ax, 1\n$mov mar, @data count\n$memwrite ax\n"
    "$mov bx, 4\n$$cmp ax, bx\njz more\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "more:\n"
    "ret\n";

TEST(MouseReachE2E, ClicksNearEachCornerOfA400x300GameAtTwoAndThreeTimesItsSize) {
  struct Case {
    int screenres, width, height;
  };
  for (const Case c : {Case{1, 800, 600}, Case{2, 1200, 900}}) {
    SCOPED_TRACE(c.width);
    testkit::TempDir d;
    testkit::GameSpec game = testkit::minimal_game();
    game.header.resolution = 5;  // the 400x300 base size
    game.header.color_depth = 4;
    game.global_script = testkit::assemble_scom(kGlobalScript);
    game.views.push_back(testkit::make_view(4, 1, 4));
    game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 200, 290);
    testkit::SpriteFileSpec sprites;
    sprites.slots = {testkit::SpriteImage{4, 4, 8, e2e::solid_pixels(4, 8, 0x303030)}};
    testkit::RoomSpec room = testkit::minimal_room();
    room.color_depth = 4;
    room.width = 400;
    room.height = 300;
    for (testkit::RoomImageSpec* image : {&room.background, &room.walkable_mask}) {
      image->width = 400;
      image->height = 300;
    }
    room.background.pixels = e2e::solid_pixels(400, 300, 0x808080);
    room.walkable_mask.pixels.assign(400 * 300, 1);
    e2e::write_one_room_game(d, game, sprites, room);
    testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n[misc]\nscreenres=" +
                                                                  std::to_string(c.screenres) + "\n"));
    // Positions in driver units, which for this base size are screen pixels:
    // one pixel in from each corner.
    const int right = c.width - 2, bottom = c.height - 2;
    std::string timeline;
    int frame = 20;
    for (const auto& p : std::vector<std::pair<int, int>>{{1, 1}, {right, 1}, {1, bottom}, {right, bottom}}) {
      timeline += std::to_string(frame) + " move " + std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
      timeline += std::to_string(frame + 2) + " click 0 " + std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
      frame += 10;
    }
    testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
    EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=400"), 91)
        << e2e::read_file(d.file("engine.out"));
    const int m = c.screenres + 1;
    const std::vector<int> want = {1 / m, 1 / m, right / m, 1 / m, 1 / m, bottom / m, right / m, bottom / m};
    EXPECT_EQ(e2e::written_ints(d.file("clicks.dat")), want) << e2e::read_file(d.file("engine.out"));
  }
}

}  // namespace
