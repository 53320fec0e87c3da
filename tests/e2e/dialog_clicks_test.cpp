// The standard dialogs played as a person plays them: the real engine in a
// window on a private X display, keys typed and buttons clicked with
// xdotool's plain click (press and release at once, shorter than a frame).
// RESTORE restores the save chosen in the list, CANCEL closes the restore
// dialog, the quit question's no button goes on with the game and its yes
// button quits. And a quit from outside while any standard dialog waits
// (SIGTERM) ends the engine with its normal end, code 91, and nothing for
// the sanitizers to report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

std::string marker(const char* which) {
  return std::string("$mov bx, @str ") + which + "\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\nfarcall FileClose, cx\n";
}

// Jumps to `label` unless the key is `code`.
std::string unless_key(int code, const char* label) {
  return "$mov mar, @data key\n$memread ax\n$mov bx, " + std::to_string(code) + "\n$$cmp ax, bx\njz " + label + "\n";
}

// The script sees letters in capitals. "s" saves in slot 1 with value 1 and then sets value 2; "r" opens the
// restore dialog; "w" writes value into value.dat; "x" writes
// after_cancel.txt; "q" asks whether to quit, and writes stayed.txt when the
// game goes on; "a" opens the save dialog and "b" an input box.
std::string global_script() {
  return ".data\n"
         "key: .int 0\n"
         "value: .int 0\n"
         "name: .zero 200\n"
         ".strings\n"
         "one: .asciz \"ONE\"\n"
         "prompt: .asciz \"NAME?\"\n"
         "saved: .asciz \"saved.txt\"\n"
         "open: .asciz \"open.txt\"\n"
         "after_cancel: .asciz \"after_cancel.txt\"\n"
         "stayed: .asciz \"stayed.txt\"\n"
         "value_file: .asciz \"value.dat\"\n"
         "wb: .asciz \"wb\"\n"
         ".code\n"
         ".func on_key_press$1\n"
         "sourceline 1\n"
         "arg 0, bx\n$mov mar, @data key\n$memwrite bx\n" +
         unless_key('S', "not_s") +
         "$mov mar, @data value\n$mov ax, 1\n$memwrite ax\n"
         "$mov bx, 1\n$mov cx, @str one\nfarcall SaveGameSlot, bx, cx\n"
         "$mov mar, @data value\n$mov ax, 2\n$memwrite ax\n" +
         marker("saved") + "ret\nnot_s:\n" + unless_key('R', "not_r") + marker("open") +
         "farcall RestoreGameDialog\nret\nnot_r:\n" + unless_key('W', "not_w") +
         "$mov bx, @str value_file\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
         "$mov mar, @data value\n$memread bx\nfarcall FileWriteInt, cx, bx\nfarcall FileClose, cx\n"
         "ret\nnot_w:\n" +
         unless_key('X', "not_x") + marker("after_cancel") + "ret\nnot_x:\n" + unless_key('Q', "not_q") +
         marker("open") + "$mov bx, 1\nfarcall QuitGame, bx\n" + marker("stayed") + "ret\nnot_q:\n" +
         unless_key('A', "not_a") + marker("open") + "farcall SaveGameDialog\nret\nnot_a:\n" +
         unless_key('B', "not_b") + marker("open") +
         "$mov bx, @str prompt\n$mov cx, @data name\nfarcall InputBox, bx, cx\nnot_b:\n"
         "ret\n";
}

void write_game(const testkit::TempDir& d) {
  testkit::GameSpec game = testkit::minimal_game(26);
  std::snprintf(game.header.game_name, sizeof game.header.game_name, "Clicks");
  game.global_script = testkit::assemble_scom(global_script());
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  data::MouseCursor cursor{};
  cursor.picture = 1;
  cursor.view = -1;
  game.cursors.assign(8, cursor);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)},
                   testkit::SpriteImage{1, 3, 3, std::vector<uint8_t>(9, 15)}};
  const testkit::WfnSpec font = testkit::patterned_wfn(4, 6);
  e2e::write_one_room_game(d, game, sprites, testkit::minimal_room(), &font);
}

std::string run_script(const std::string& name, const std::string& args, const std::string& env = "") {
  const std::string cmd = env + "sh '" + e2e::e2e_source_dir() + "/" + name + "' " + args + " 2>&1";
  return e2e::command_output(cmd);
}

TEST(DialogClicksE2E, PlainClicksWorkRestoreCancelAndTheQuitQuestionsButtons) {
  testkit::TempDir d;
  write_game(d);
  const std::string out = run_script("dialog-clicks.sh", "'" + e2e::engine_path() + "' '" + d.path() + "'");
  EXPECT_EQ(out, "saved\nrestored\ncancelled\nstayed\nrc=91\n") << e2e::read_file(d.file("engine.out"));
  // The restore put back the value saved with the game.
  EXPECT_EQ(e2e::written_ints(d.file("value.dat")), std::vector<int>{1});
}

// The dialog is opened by its key from the input timeline; SIGTERM comes
// while it waits for the player. One test for each dialog, five runs each.
struct Dialog {
  const char* name;
  int key_index, code;
};

class SigtermInDialog : public ::testing::TestWithParam<Dialog> {};

TEST_P(SigtermInDialog, EndsCleanlyEveryTime) {
  const Dialog& dialog = GetParam();
  for (int run = 0; run < 5; run++) {
    SCOPED_TRACE(std::string(dialog.name) + " run " + std::to_string(run));
    testkit::TempDir d;
    write_game(d);
    testkit::write_file(d.file("timeline.txt"), testkit::to_bytes("2 key " + std::to_string(dialog.key_index) + " " +
                                                                  std::to_string(dialog.code) + "\n"));
    const std::string how = run_script("term-in-loop.sh", "'" + e2e::engine_path() + "' '" + d.path() + "' open.txt 0.5",
                                       "QAV_TEST_INPUT='" + d.file("timeline.txt") + "' ");
    const std::string engine_out = e2e::read_file(d.file("engine.out"));
    int rc = -1, ms = -1;
    EXPECT_TRUE(std::sscanf(how.c_str(), "rc=%d ms=%d", &rc, &ms) == 2 && rc == 91 && ms < 1000) << how << engine_out;
    EXPECT_EQ(engine_out.find("Sanitizer"), std::string::npos) << engine_out;
    EXPECT_EQ(engine_out.find("rror"), std::string::npos) << engine_out;
  }
}

INSTANTIATE_TEST_SUITE_P(StandardDialogs, SigtermInDialog,
                         ::testing::Values(Dialog{"save", 1, 'A'}, Dialog{"restore", 18, 'R'},
                                           Dialog{"quit_question", 17, 'Q'}, Dialog{"input_box", 2, 'B'}),
                         [](const ::testing::TestParamInfo<Dialog>& i) { return std::string(i.param.name); });

}  // namespace
