// Whole runs of the video player: an 8-bit game plays "flic1.flc" (in colours
// of its own) and then saves a screenshot of its room, which must show the
// room in the game's colours again; an animation is skipped by Escape or by
// a click from the input timeline, which the frames it showed tell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/flic_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

uint32_t shown(int r, int g, int b) {
  return static_cast<uint32_t>(_rgb_scale_6[r]) << 16 | static_cast<uint32_t>(_rgb_scale_6[g]) << 8 |
         static_cast<uint32_t>(_rgb_scale_6[b]);
}
int game_red(int i) { return i % 64; }

// The game: its palette entry i is (i % 64, 10, 20); room 1 in 16 bands.
void write_game(const testkit::TempDir& d, const std::string& script, const std::vector<uint8_t>& flic) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(script);
  for (int i = 0; i < 256; i++) {
    game.header.palette_uses[i] = 0;
    game.header.default_palette[i][0] = static_cast<uint8_t>(game_red(i));
    game.header.default_palette[i][1] = 10;
    game.header.default_palette[i][2] = 20;
  }
  testkit::RoomSpec room = testkit::minimal_room();
  room.palette.assign(1024, 0);
  room.background.pixels.assign(kWidth * kHeight, 0);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) room.background.pixels[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(x / 20 * 9 + 3);
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  archive.add("room1.zol", testkit::write_room_file(room));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  testkit::write_file(d.file("flic1.flc"), flic);
}

// On the second frame the animation plays (centred, nothing skips it); on
// the fifth the script saves "shot.bmp" and quits.
const char* const kPlayThenShootScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "shot: .asciz \"shot.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 2\n$$cmp ax, bx\njz later\n"
    "$mov bx, 1\n$mov cx, 10\nfarcall PlayFlic, bx, cx\n"
    "later:\n"
    "$mov mar, @data frames\n$memread ax\n"
    "$mov bx, 5\n$$cmp ax, bx\njz wait\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "wait:\n"
    "ret\n";

TEST(VideoE2E, AGamePlaysFlic1AndItsRoomComesBackInItsOwnColours) {
  testkit::TempDir d;
  write_game(d, kPlayThenShootScript, testkit::moving_block_flic(10, 20));
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
  const std::optional<e2e::Picture> shot = e2e::load_screenshot(d.file("shot.bmp"));
  ASSERT_TRUE(shot) << e2e::read_file(d.file("engine.out"));
  ASSERT_EQ(shot->w, kWidth);
  ASSERT_EQ(shot->h, kHeight);
  int differing = 0;
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3) {
      const int entry = x / 20 * 9 + 3;
      if (shot->at(x, y) != shown(game_red(entry), 10, 20) && differing++ < 3)
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << shot->at(x, y);
    }
  EXPECT_EQ(differing, 0);
}

// game_start plays a 60-frame animation that Escape (mode 1) or a click
// (mode 2) skips, and another key in mode 1 does not, and writes "shown.dat":
// the game's frame stamp (the word at 512 of "game", which each animation
// frame shown moves on by one) before and after it. The first frame of the
// room then quits.
constexpr int kSkippableFrames = 60;
std::string skippable_script(int flags) {
  return ".import game\n"
         ".data\n"
         "before: .int 0\n"
         "after: .int 0\n"
         ".strings\n"
         "name: .asciz \"shown.dat\"\n"
         "wb: .asciz \"wb\"\n"
         ".code\n"
         ".func game_start$0\n"
         "sourceline 1\n"
         "$mov mar, @import game\n$add mar, 512\n$memread.w ax\n$mov mar, @data before\n$memwrite ax\n"
         "$mov bx, 1\n$mov cx, " +
         std::to_string(flags) +
         "\nfarcall PlayFlic, bx, cx\n"
         "$mov mar, @import game\n$add mar, 512\n$memread.w ax\n$mov mar, @data after\n$memwrite ax\n"
         "$mov bx, @str name\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov mar, @data before\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
         "$mov mar, @data after\n$memread bx\nfarcall FileWriteInt, cx, bx\n"
         "farcall FileClose, cx\n"
         "ret\n"
         ".func repeatedly_execute$0\n"
         "$mov bx, 0\nfarcall QuitGame, bx\n"
         "ret\n";
}

TEST(VideoE2E, EscapeOrAClickFromTheTimelineSkipsTheAnimation) {
  struct Case {
    const char* name;
    int flags;
    const char* timeline;
    bool skipped;
  };
  const Case cases[] = {
      {"Escape", 1, "0 key 59 27\n", true},
      {"a click", 2, "0 click 0 200 200\n", true},
      {"another key", 1, "0 key 1 97\n", false},
  };
  for (const Case& c : cases) {
    testkit::TempDir d;
    write_game(d, skippable_script(c.flags), testkit::moving_block_flic(kSkippableFrames, 20));
    testkit::write_file(d.file("input.txt"), testkit::to_bytes(c.timeline));
    EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=input.txt"), 91) << c.name << "\n"
                                                                            << e2e::read_file(d.file("engine.out"));
    const std::vector<int> stamps = e2e::written_ints(d.file("shown.dat"));
    ASSERT_EQ(stamps.size(), 2u) << c.name << "\n" << e2e::read_file(d.file("engine.out"));
    const int shown_frames = stamps[1] - stamps[0];
    if (c.skipped) {
      // The input is there from the start: the first frame's check sees it.
      EXPECT_GE(shown_frames, 1) << c.name;
      EXPECT_LT(shown_frames, kSkippableFrames) << c.name << ": the animation was not skipped";
    } else {
      EXPECT_EQ(shown_frames, kSkippableFrames) << c.name << ": the animation was cut short";
    }
  }
}

}  // namespace
