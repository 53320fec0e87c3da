// A whole run whose game script parses typed sentences against the game's
// dictionary and writes what the parser made of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/tempdir.h"

namespace {

// Runs the engine once on a generated game whose start script passes typed sentences through
// ParseText, Said and SaidUnknownWord and logs the results to out.dat. The test builds the
// expected records with ScriptDataWriter and compares them with that file byte for byte. Said is
// given no sentence, only a pattern, so both calls to it must come after the ParseText of the
// sentence they test. The script keeps the file handle in cx from start to end.
const char* const kGlobalScript =
    ".data\n"
    "unknown: .zero 200\n"
    ".strings\n"
    "name: .asciz \"out.dat\"\n"
    "wb: .asciz \"wb\"\n"
    "typed: .asciz \"Look at the RED Door\"\n"
    "matching: .asciz \"look,examine [red] door\"\n"
    "failing: .asciz \"open door\"\n"
    "typed2: .asciz \"open the window\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str name\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, @str typed\nfarcall ParseText, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, @str matching\nfarcall Said, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, @str failing\nfarcall Said, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, @str typed\nfarcall FileWrite, cx, bx\n"
    "$mov bx, @str typed2\nfarcall ParseText, bx\n"
    "$mov bx, @data unknown\nfarcall SaidUnknownWord, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, @data unknown\nfarcall FileWrite, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n";

TEST(TextParserEndToEnd, GameScriptParsesAndMatchesSentences) {
  testkit::TempDir d;
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::GameSpec game = testkit::minimal_game(26);
  game.has_dictionary = true;
  // "window" has to stay out of this list, as it is the word SaidUnknownWord must report. The
  // pattern can leave out "at" and "the", both numbered 0, and still match.
  game.dictionary = {{"look", 1}, {"examine", 1}, {"at", 0}, {"the", 0}, {"door", 2}, {"red", 3}, {"open", 4}};
  game.global_script = testkit::assemble_scom(kGlobalScript);
  testkit::write_game_archive(d.path(), game);

  std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' --test </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 91) << e2e::read_file(d.file("engine.out"));

  testkit::ScriptDataWriter want;
  // In script order: ParseText 1, matching pattern 1, "open door" 0, then the typed text, which
  // the earlier calls have turned to lower case in place.
  want.integer(1).integer(1).integer(0).string("look at the red door").integer(1).string("window");
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text());
}

}  // namespace
