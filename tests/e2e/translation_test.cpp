// The setup file names a translation: the game's texts come translated, and
// scripts can ask for the translation's name.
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
#include "testkit/translation_writer.h"

namespace {

// Runs the engine twice on the same game, once with Deutsch.tra beside it and once without, and
// checks what scripts see of the translation. The script writes two looked-up texts, two integers
// and the translation's name to out.dat, and each test compares that file with its own expected
// records. The fixture prepares everything but the translation file, so a test that wants one must
// write it before calling run.
const char* const kGlobalScript =
    ".data\n"
    "name: .zero 200\n"
    ".strings\n"
    "out: .asciz \"out.dat\"\n"
    "wb: .asciz \"wb\"\n"
    "hello: .asciz \"Hello\"\n"
    "other: .asciz \"Not translated\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov bx, @str hello\nfarcall GetTranslation, bx\nfarcall FileWrite, cx, ax\n"
    "$mov bx, @str other\nfarcall GetTranslation, bx\nfarcall FileWrite, cx, ax\n"
    "farcall IsTranslationAvailable\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, @data name\nfarcall GetTranslationName, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov bx, @data name\nfarcall FileWrite, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "ret\n";

// Changes into the temporary directory first, so that the engine's relative files, out.dat among
// them, land there. A hung engine is ended by timeout after 60 seconds and then fails the status
// check.
std::string run(const testkit::TempDir& d) {
  std::string cmd = "cd '" + d.path() + "' && timeout 60 " + e2e::xvfb_prefix() + "'" + e2e::engine_path() +
                    "' --test </dev/null >engine.out 2>&1";
  int status = std::system(cmd.c_str());
  // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
  // returning void.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 91) << e2e::read_file(d.file("engine.out"));
  return e2e::read_file(d.file("out.dat"));
}

class TranslationEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::write_file(d.file("mwsetup.cfg"),
                        testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n[language]\ntranslation=Deutsch\n"));
    testkit::GameSpec game = testkit::minimal_game(26);
    game.global_script = testkit::assemble_scom(kGlobalScript);
    testkit::write_game_archive(d.path(), game);
  }
  testkit::TempDir d;
};

TEST_F(TranslationEndToEnd, TheSetupsTranslationTranslatesTexts) {
  testkit::TranslationSpec spec;
  // Only "Hello" has an entry, so "Not translated" shows that a text without one comes back
  // unchanged.
  spec.texts = {{"Hello", "Hallo"}};
  testkit::write_file(d.file("Deutsch.tra"), testkit::translation_file(spec));
  testkit::ScriptDataWriter want;
  want.string("Hallo").string("Not translated").integer(1).integer(1).string("Deutsch");
  EXPECT_EQ(run(d), want.text());
}

TEST_F(TranslationEndToEnd, AMissingTranslationKeepsItsNameAndTheTexts) {
  testkit::ScriptDataWriter want;
  // Both integers drop to 0 without the file, yet the name buffer still gets "Deutsch", which can
  // only come from mwsetup.cfg.
  want.string("Hello").string("Not translated").integer(0).integer(0).string("Deutsch");
  EXPECT_EQ(run(d), want.text());
}

}  // namespace
