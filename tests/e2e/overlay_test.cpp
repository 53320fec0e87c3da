// Script overlays in a real run: a text overlay and a picture are placed,
// show in the screenshot, and the text goes again when removed; ids are the
// lowest free ones from 101.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "e2e/screenshot.h"
#include "testkit/assembler.h"
#include "testkit/script_data_writer.h"

namespace {

// Drives the overlay check over five frames and leaves two screenshots and four integers for the
// test to compare. Frame 1 creates the text and then the picture, and writes the text's id and
// whether 102 is valid. Frame 3 saves "with.bmp" before removing the text, so the text is still in
// that shot. Frame 5 saves "without.bmp" before placing a second picture at (0, 0), which
// therefore appears in neither shot. It reopens "out.dat" with "ab" so that frame 1's two values
// stay in front, then quits. Arguments are pushed last to first, and "jz" jumps when the
// comparison before it was false.
const char* const kGlobalScript =
    ".data\n"
    "frames: .int 0\n"
    "text_id: .int 0\n"
    ".strings\n"
    "out: .asciz \"out.dat\"\n"
    "wb: .asciz \"wb\"\n"
    "hello: .asciz \"HELLO %d%%\"\n"
    "with: .asciz \"with.bmp\"\n"
    "without: .asciz \"without.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 1\n$$cmp ax, bx\njz not1\n"
    // CreateTextOverlay(10, 10, 120, 0, 15, "HELLO %d%%", 42)
    "$mov ax, 42\n$farpush ax\n$mov ax, @str hello\n$farpush ax\n$mov ax, 15\n$farpush ax\n$mov ax, 0\n$farpush ax\n"
    "$mov ax, 120\n$farpush ax\n$mov ax, 10\n$farpush ax\n$farpush ax\n"
    "setfuncargs 7\n$mov ax, @import CreateTextOverlay\n$farcall ax\nfarsubsp 7\n"
    "$mov mar, @data text_id\n$memwrite ax\n"
    "$mov bx, 200\n$mov cx, 100\n$mov ax, 0\n$farpush ax\n$farpush ax\n$farpush cx\n$farpush bx\n"
    "setfuncargs 4\n$mov ax, @import CreateGraphicOverlay\n$farcall ax\nfarsubsp 4\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov mar, @data text_id\n$memread ax\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, 102\nfarcall IsOverlayValid, bx\nfarcall FileWriteInt, cx, ax\n"
    "farcall FileClose, cx\n"
    "ret\n"
    "not1:\n"
    "$mov mar, @data frames\n$memread ax\n"
    "$mov bx, 3\n$$cmp ax, bx\njz not3\n"
    "$mov bx, @str with\nfarcall SaveScreenShot, bx\n"
    "$mov mar, @data text_id\n$memread bx\nfarcall RemoveOverlay, bx\n"
    "ret\n"
    "not3:\n"
    "$mov mar, @data frames\n$memread ax\n"
    "$mov bx, 5\n$$cmp ax, bx\njz not5\n"
    "$mov bx, @str without\nfarcall SaveScreenShot, bx\n"
    "$mov bx, @str out\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, 101\nfarcall IsOverlayValid, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, 0\n$mov ax, 0\n$farpush ax\n$farpush bx\n$farpush ax\n$farpush ax\n"
    "setfuncargs 4\n$mov ax, @import CreateGraphicOverlay\n$farcall ax\nfarsubsp 4\n"
    "farcall FileWriteInt, cx, ax\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "not5:\n"
    "ret\n"
    ".strings\n"
    "ab: .asciz \"ab\"\n";

// How many pixels of the rectangle differ between the two pictures.
int differing(const e2e::Picture& a, const e2e::Picture& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  // The right and bottom edges are excluded: x 10 to 130 and y 10 to 40 cover 120 x 30 = 3600
  // pixels. The rectangle must lie inside both pictures, as it is not clipped here.
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n += a.at(x, y) != b.at(x, y);
  return n;
}

TEST(OverlayEndToEnd, ATextOverlayShowsAndIsRemoved) {
  testkit::TempDir d;
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;  // 32-bit: the screenshot's colours are the pixels
  game.global_script = testkit::assemble_scom(kGlobalScript);
  // The player must be in room 2, the one room write_one_room_game puts in the archive.
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  testkit::SpriteFileSpec sprites;
  // Slot 0 is the picture both CreateGraphicOverlay calls ask for. Its 8 x 8 size fixes the
  // rectangle compared at (200, 100) below.
  sprites.slots = {testkit::SpriteImage{1, 8, 8, std::vector<uint8_t>(64, 7)}};
  // Stored as font 0, the font number the script passes to CreateTextOverlay.
  const testkit::WfnSpec font = testkit::patterned_wfn(4, 6);
  e2e::write_one_room_game(d, game, sprites, testkit::minimal_room(), &font);
  // The cd comes first, so engine.out and the script's files land in the temporary folder. If the
  // script never reaches QuitGame, timeout ends the run with a status other than 91.
  std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' --test </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  // std::system returns a wait status, whose exit code means something only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(d.file("engine.out"));

  // The values stand in the order the script writes them: two from frame 1, then two from frame 5.
  testkit::ScriptDataWriter want;
  // The text takes 101, the picture 102; after the removal 101 is free and
  // taken again.
  want.integer(101).integer(1).integer(0).integer(101);
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text());

  auto with = e2e::load_screenshot(d.file("with.bmp"));
  auto without = e2e::load_screenshot(d.file("without.bmp"));
  ASSERT_TRUE(with && without);
  ASSERT_EQ(with->w, without->w);
  // Screen pixels per game pixel: 1 for a shot 320 wide, 2 for one 640 wide. The rectangles below
  // are in game coordinates and scaled by it.
  const int m = with->w / 320;
  // The text starts at x 10 and is 120 wide, hence the right edge at 130.
  EXPECT_GT(differing(*with, *without, 10 * m, 10 * m, 130 * m, 40 * m), 20) << "the text box shows, then goes";
  EXPECT_EQ(differing(*with, *without, 200 * m, 100 * m, 208 * m, 108 * m), 0) << "the picture stays";
  // This full-width band lies below both overlays, as the picture ends at row 108.
  EXPECT_EQ(differing(*with, *without, 0, 150 * m, with->w, 180 * m), 0) << "the rest of the room is unchanged";
}

}  // namespace
