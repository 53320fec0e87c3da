// RawPrintMessageWrapped in a real run: a global message is split into lines
// for its width and drawn on the room's background, where it stays.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

const char* const kGlobalScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "before: .asciz \"before.bmp\"\n"
    "after: .asciz \"after.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 2\n$$cmp ax, bx\njz not2\n"
    "$mov bx, @str before\nfarcall SaveScreenShot, bx\n"
    "$mov ax, 255\nfarcall RawSetColorRGB, ax, ax, ax\n"
    // RawPrintMessageWrapped(10, 10, 40, 0, 500)
    "$mov ax, 500\n$farpush ax\n$mov ax, 0\n$farpush ax\n$mov ax, 40\n$farpush ax\n$mov ax, 10\n$farpush ax\n"
    "$farpush ax\nsetfuncargs 5\n$mov ax, @import RawPrintMessageWrapped\n$farcall ax\nfarsubsp 5\n"
    "ret\n"
    "not2:\n"
    "$mov mar, @data frames\n$memread ax\n"
    "$mov bx, 4\n$$cmp ax, bx\njz not4\n"
    "$mov bx, @str after\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "not4:\n"
    "ret\n";

// The rows of the rectangle in which some pixel differs between the two.
int rows_changed(const e2e::Picture& a, const e2e::Picture& b, int x0, int y0, int x1, int y1) {
  int rows = 0;
  for (int y = y0; y < y1; y++) {
    bool changed = false;
    for (int x = x0; x < x1; x++) changed = changed || a.at(x, y) != b.at(x, y);
    rows += changed;
  }
  return rows;
}

TEST(RawPrintWrappedEndToEnd, AMessageIsWrappedOntoTheBackground) {
  testkit::TempDir d;
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 300, 190);
  game.messages[500] = "ONE TWO THREE FOUR FIVE";
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  // A 32-bit room, grey, so that what is drawn on it shows as it is.
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels.assign(static_cast<size_t>(room.background.width) * room.background.height * 4, 0x40);
  archive.add("room2.zol", testkit::write_room_file(room));
  archive.add("qavfnt0.wfn", testkit::build_wfn(testkit::patterned_wfn(4, 6)));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  ASSERT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
  auto before = e2e::load_screenshot(d.file("before.bmp"));
  auto after = e2e::load_screenshot(d.file("after.bmp"));
  ASSERT_TRUE(before && after);
  const int m = after->w / 320;
  // Five words of 4-pixel letters in 40 pixels: several lines, one below the
  // other, none wider than the width.
  EXPECT_GE(rows_changed(*before, *after, 0, 10 * m, after->w, 60 * m), 12 * m);
  EXPECT_EQ(rows_changed(*before, *after, 52 * m, 0, after->w, after->h), 0) << "nothing beyond the width";
  EXPECT_EQ(rows_changed(*before, *after, 0, 0, after->w, 9 * m), 0) << "nothing above y";
}

}  // namespace
