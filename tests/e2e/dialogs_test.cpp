// The built-in dialogs in whole runs of the engine, driven by the input
// timeline. The frame's input takes one key a frame and hands it to
// "on_key_press"; the keys due in the same frame behind it are what the
// dialog the script opens reads.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/assembler.h"
#include "testkit/script_data_writer.h"

namespace {

void write_game(const testkit::TempDir& d, const char* script, const std::string& timeline) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(script);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  const testkit::WfnSpec font = testkit::patterned_wfn(4, 6);
  e2e::write_one_room_game(d, game, sprites, testkit::minimal_room(), &font);
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
}

int run(const testkit::TempDir& d) {
  return e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=400");
}

// "I" asks for a name (InputBox) and writes it to name.txt, then asks
// whether to quit; a "no" goes on to write stayed.txt. "Q" asks again; had
// that quit question returned, not_quit.txt would be written.
const char* const kInputAndQuitScript =
    ".data\n"
    "key: .int 0\n"
    "name: .zero 200\n"
    ".strings\n"
    "prompt: .asciz \"Your name?\"\n"
    "out: .asciz \"name.txt\"\n"
    "stayed: .asciz \"stayed.txt\"\n"
    "gone: .asciz \"not_quit.txt\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func on_key_press$1\n"
    "sourceline 1\n"
    "arg 0, bx\n$mov mar, @data key\n$memwrite bx\n"
    "$mov mar, @data key\n$memread ax\n$mov bx, 73\n$$cmp ax, bx\njz not_i\n"
    "$mov bx, @str prompt\n$mov cx, @data name\nfarcall InputBox, bx, cx\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, @data name\nfarcall FileWrite, cx, bx\nfarcall FileClose, cx\n"
    "$mov bx, 1\nfarcall QuitGame, bx\n"
    "$mov bx, @str stayed\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\nfarcall FileClose, cx\n"
    "not_i:\n"
    "$mov mar, @data key\n$memread ax\n$mov bx, 81\n$$cmp ax, bx\njz done\n"
    "$mov bx, 1\nfarcall QuitGame, bx\n"
    "$mov bx, @str gone\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\nfarcall FileClose, cx\n"
    "done:\n"
    "ret\n";

TEST(DialogsE2E, TheInputBoxTakesANameAndQuittingAsksFirst) {
  testkit::TempDir d;
  write_game(d, kInputAndQuitScript,
             "5 key 9 73\n"                                              // I
             "5 key 2 66\n5 key 15 111\n5 key 2 98\n5 key 63 8\n5 key 2 98\n"  // B o b, Backspace, b
             "5 key 67 13\n"                                             // Enter: the name
             "5 key 59 27\n"                                             // Escape: do not quit
             "20 key 17 81\n"                                            // Q
             "20 key 67 13\n");                                          // Enter: quit
  EXPECT_EQ(run(d), 91) << e2e::read_file(d.file("engine.out"));
  testkit::ScriptDataWriter want;
  want.string("Bob");
  EXPECT_EQ(e2e::read_file(d.file("name.txt")), want.text());
  EXPECT_TRUE(std::ifstream(d.file("stayed.txt")).good());
  EXPECT_FALSE(std::ifstream(d.file("not_quit.txt")).good());
}

// F5 opens the save dialog, F7 the restore dialog; "X" changes a global
// value after the save; "W" writes the value into value.dat and quits. A
// restore puts the saved value back.
const char* const kSaveRestoreScript =
    ".data\n"
    "key: .int 0\n"
    "value: .int 1\n"
    ".strings\n"
    "out: .asciz \"value.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func on_key_press$1\n"
    "sourceline 1\n"
    "arg 0, bx\n$mov mar, @data key\n$memwrite bx\n"
    "$mov mar, @data key\n$memread ax\n$mov bx, 363\n$$cmp ax, bx\njz not_f5\n"
    "farcall SaveGameDialog\n"
    "not_f5:\n"
    "$mov mar, @data key\n$memread ax\n$mov bx, 365\n$$cmp ax, bx\njz not_f7\n"
    "farcall RestoreGameDialog\n"
    "not_f7:\n"
    "$mov mar, @data key\n$memread ax\n$mov bx, 88\n$$cmp ax, bx\njz not_x\n"
    "$mov mar, @data value\n$mov ax, 2\n$memwrite ax\n"
    "not_x:\n"
    "$mov mar, @data key\n$memread ax\n$mov bx, 87\n$$cmp ax, bx\njz done\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov mar, @data value\n$memread bx\nfarcall FileWriteInt, cx, bx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "done:\n"
    "ret\n";

// The dialogs save and restore through the saved games.
TEST(DialogsE2E, TheSaveDialogSavesAndTheRestoreDialogRestores) {
  testkit::TempDir d;
  write_game(d, kSaveRestoreScript,
             "5 key 51 0\n"                                               // F5
             "5 key 13 77\n5 key 9 105\n5 key 14 110\n5 key 5 101\n"      // M i n e
             "5 key 67 13\n"                                              // Enter: save
             "10 key 24 88\n"                                             // X
             "15 key 53 0\n"                                              // F7
             "15 key 67 13\n"                                             // Enter: the newest save
             "25 key 23 87\n");                                           // W
  EXPECT_EQ(run(d), 91) << e2e::read_file(d.file("engine.out"));
  // Slot 1 holds the typed description behind the 32-byte signature.
  const std::string save = e2e::read_file(d.file("qavsave.001"));
  ASSERT_GT(save.size(), 37u) << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(save.substr(32, 5), std::string("Mine\0", 5));
  testkit::ScriptDataWriter want;
  want.integer(1);
  EXPECT_EQ(e2e::read_file(d.file("value.dat")), want.text());
}

}  // namespace
