// An icon bar in the real engine: a game with a GUI across the top of the
// screen (a bar picture and a button with its own and its mouse-over
// picture). The global script saves a screenshot on its fifth frame, which
// must show the bar and the button over the room; the input timeline then
// clicks the button, whose "interface_click" handler writes the GUI and
// control numbers to "click.dat" and quits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "e2e/screenshot.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/gui_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr uint32_t kRoom = 0x606060, kBar = 0x2040A0, kButton = 0xC02020, kButtonOver = 0x20C020;
// The button, in game pixels on the 320 x 200 screen.
constexpr int kButtonX = 40, kButtonY = 4, kButtonW = 24, kButtonH = 12;

const char* const kGlobalScript =
    ".data\n"
    "frames: .int 0\n"
    "handle: .int 0\n"
    "gui: .int 0\n"
    "control: .int 0\n"
    ".strings\n"
    "shot: .asciz \"shot.bmp\"\n"
    "click: .asciz \"click.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 5\n$$cmp ax, bx\njz wait\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "wait:\n"
    "ret\n"
    ".func interface_click$2\n"
    "sourceline 2\n"
    "arg 0, ax\n$mov mar, @data gui\n$memwrite ax\n"
    "arg 1, ax\n$mov mar, @data control\n$memwrite ax\n"
    "$mov bx, @str click\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n"
    "$mov mar, @data handle\n$memwrite ax\n"
    "$mov mar, @data handle\n$memread cx\n$mov mar, @data gui\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data handle\n$memread cx\n$mov mar, @data control\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
    "$mov mar, @data handle\n$memread cx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n";

void write_game(const testkit::TempDir& d) {
  testkit::GameSpec game = testkit::minimal_game();
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.views.push_back(testkit::make_view(4, 1, 4));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 280, 190);
  game.sprite_flags.assign(5, 0);
  // A hidden GUI under the bar that the click must not reach, and the bar.
  data::GUIMain under = testkit::make_gui("gUnder", 0, 0, 320, 40);
  under.on = 0;
  data::GUIMain bar = testkit::make_gui("gIconBar", 0, 0, 320, 20);
  bar.background_sprite = 3;
  bar.z_order = 1;
  testkit::add_control(bar, data::kGuiButton, 0);
  testkit::ButtonSpec button;
  button.x = kButtonX, button.y = kButtonY, button.width = kButtonW, button.height = kButtonH;
  button.picture = button.current_picture = 1;
  button.mouse_over_picture = 2;
  button.left_click_action = 2;  // runs interface_click
  game.gui.version = 105;
  game.gui.guis = {under, bar};
  game.gui.buttons = {button};
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, kRoom)},
                   testkit::SpriteImage{4, kButtonW, kButtonH, e2e::solid_pixels(kButtonW, kButtonH, kButton)},
                   testkit::SpriteImage{4, kButtonW, kButtonH, e2e::solid_pixels(kButtonW, kButtonH, kButtonOver)},
                   testkit::SpriteImage{4, 320, 20, e2e::solid_pixels(320, 20, kBar)},
                   testkit::SpriteImage{4, 4, 8, e2e::solid_pixels(4, 8, 0x303030)}};
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = e2e::solid_pixels(320, 200, kRoom);
  e2e::write_one_room_game(d, game, sprites, room);
}

TEST(GuiClickE2E, TheIconBarShowsOverTheRoomAndAClickOnItsButtonRunsTheHandler) {
  testkit::TempDir d;
  write_game(d);
  // Mouse-driver units: x is doubled on a 320-wide screen.
  const std::string at = std::to_string((kButtonX + 5) * 2) + " " + std::to_string(kButtonY + 5);
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes("30 move " + at + "\n40 click 0 " + at + "\n"));
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=400"), 91)
      << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(e2e::written_ints(d.file("click.dat")), (std::vector<int>{1, 0})) << "interface_click(1, 0) ran\n"
                                                                      << e2e::read_file(d.file("engine.out"));
  const std::optional<e2e::Picture> shot = e2e::load_screenshot(d.file("shot.bmp"));
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->w, 320);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint32_t want = y < 20 ? kBar : kRoom;
      if (x >= kButtonX && x < kButtonX + kButtonW && y >= kButtonY && y < kButtonY + kButtonH) want = kButton;
      if (x >= 270) continue;  // the player stands at the right
      ASSERT_EQ(shot->at(x, y), want) << x << "," << y;
    }
}

}  // namespace
