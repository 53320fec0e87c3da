// The general commands in a real run: speeds, waits (which run frames) and
// timers and a formatted string, written out by the game script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/tempdir.h"

namespace {

// Waits run frames, so the commands run from the first frame in the room.
const char* const kGlobalScript =
    ".data\n"
    "done: .int 0\n"
    "buf: .zero 200\n"
    ".strings\n"
    "fmt: .asciz \"%03d|%s|%%\"\n"
    "out: .asciz \"out.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data done\n$memread ax\njz start\nret\nstart:\n$mov ax, 1\n$memwrite ax\n"
    "$mov bx, @data buf\n$mov cx, @str fmt\n$mov ax, @str out\n$farpush ax\n$mov ax, 7\n$farpush ax\n$farpush cx\n"
    "$farpush bx\nsetfuncargs 4\n$mov ax, @import StrFormat\n$farcall ax\nfarsubsp 4\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, 5\nfarcall SetGameSpeed, bx\nfarcall GetGameSpeed\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, 2000\nfarcall SetGameSpeed, bx\nfarcall GetGameSpeed\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, 40\nfarcall SetGameSpeed, bx\n"
    "$mov bx, 40000\nfarcall Wait, bx\n"
    "$mov bx, 3\nfarcall WaitKey, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, 2\nfarcall SetTimer, bx, bx\n"
    "$mov bx, 2\nfarcall IsTimerExpired, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, 1\nfarcall Wait, bx\n"
    "$mov bx, 2\nfarcall IsTimerExpired, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, 2\nfarcall IsTimerExpired, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, @data buf\nfarcall FileWrite, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n";

TEST(GeneralCommandsEndToEnd, SpeedsWaitsAndTimers) {
  testkit::TempDir d;
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  e2e::write_one_room_game(d, game, sprites, testkit::minimal_room());
  std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' --test </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(d.file("engine.out"));
  testkit::ScriptDataWriter want;
  // 10 and 1000 frames a second; a wait run to its end; the timer of 2
  // expires after a frame's countdown, then reads 0.
  want.integer(10).integer(1000).integer(0).integer(0).integer(1).integer(0).string("007|out.dat|%");
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text());
}

}  // namespace
