// The player saying a chosen conversation option, in a real run: the game
// script starts a topic of three options; a key from the input timeline picks
// one. The topic's startup entry and the options' shared entry ask the global
// script's "dialog_request" (0 and 1), which writes its value and the game
// frames counted so far by "repeatedly_execute_always" into out.dat. Between
// the two only the player's line runs game frames: as many as the option's
// text gives at the game's speed, and none for an option that is not spoken.
// With a translation the player says the translated text for as long as the
// untranslated one gives.
#include <gtest/gtest.h>

#include <cstdint>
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
#include "testkit/translation_writer.h"
#include "testkit/wfn_writer.h"

namespace {

const char* const kScript =
    ".data\n"
    "frames: .int 0\n"
    "reps: .int 0\n"
    ".strings\n"
    "out: .asciz \"out.dat\"\n"
    "ab: .asciz \"ab\"\n"
    ".code\n"
    ".func repeatedly_execute_always$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 10\n"
    "$mov mar, @data reps\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 1\n$$cmp ax, bx\njz not1\n"
    "$mov bx, 0\nfarcall RunDialog, bx\n"
    "ret\n"
    "not1:\n"
    "$mov mar, @data reps\n$memread ax\n$mov bx, 3\n$$cmp ax, bx\njz not3\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "not3:\n"
    "ret\n"
    ".func dialog_request$1\n"
    "sourceline 20\n"
    "$mov bx, @str out\n$mov cx, @str ab\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "arg 0, ax\nfarcall FileWriteInt, cx, ax\n"
    "$mov mar, @data frames\n$memread ax\nfarcall FileWriteInt, cx, ax\n"
    "farcall IsTranslationAvailable\nfarcall FileWriteInt, cx, ax\n"
    "farcall FileClose, cx\nret\n";

// Options 1 and 2 are spoken, option 3 is not. The startup entry asks
// dialog_request(0) and shows the options; every option asks
// dialog_request(1) and stops the conversation.
testkit::DialogSpec topic() {
  const char* const names[] = {"Tell me about the weather", "What brings you to this harbour?", "Nothing."};
  testkit::DialogSpec d;
  for (int o = 0; o < 3; o++) {
    std::snprintf(d.topic.option_names[o], sizeof d.topic.option_names[o], "%s", names[o]);
    d.topic.option_flags[o] = o == 2 ? 1 | 4 : 1;
    d.topic.entry_points[o] = 4;
  }
  d.topic.option_count = 3;
  d.code = {7, 0, 0, 4, 7, 1, 0, 5};
  d.topic.startup_entry_point = 0;
  d.has_code = true;
  return d;
}

void write_game(const testkit::TempDir& d, const std::string& timeline, bool translated) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(kScript);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  game.views.push_back(testkit::make_view(1, 1, 0));
  game.dialogs = {topic()};
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  const testkit::WfnSpec font = testkit::patterned_wfn(4, 6);
  e2e::write_one_room_game(d, game, sprites, testkit::minimal_room(), &font);
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
  if (translated) {
    testkit::write_file(d.file("mwsetup.cfg"),
                        testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n[language]\ntranslation=Deutsch\n"));
    testkit::TranslationSpec spec;
    // 48 letters, which alone would stay 160 frames.
    spec.texts = {{"Tell me about the weather", "Erzaehl mir bitte etwas ueber das heutige Wetter"}};
    testkit::write_file(d.file("Deutsch.tra"), testkit::translation_file(spec));
  }
}

struct Case {
  int option;  // 1-based, picked with its digit key
  int frames;  // the player's line
  bool translated;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "option " << c.option << (c.translated ? ", translated" : "");
}

class OptionSpeechE2E : public ::testing::TestWithParam<Case> {};

TEST_P(OptionSpeechE2E, TheChosenOptionIsSaidForTheFramesItsTextGives) {
  const Case c = GetParam();
  testkit::TempDir d;
  // The frame reads the first key, the options the second (key indices 28
  // to 30 are the digits 1 to 3).
  const std::string key = std::to_string(27 + c.option) + " " + std::to_string('0' + c.option);
  write_game(d, "1 key " + key + "\n1 key " + key + "\n", c.translated);
  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600"), 91)
      << e2e::read_file(d.file("engine.out"));
  const std::vector<int> out = e2e::written_ints(d.file("out.dat"));
  ASSERT_EQ(out.size(), 6u) << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 1);
  EXPECT_EQ(out[4] - out[1], c.frames) << "game frames while the player said option " << c.option;
  EXPECT_EQ(out[5], c.translated ? 1 : 0);
}

// At text speed 15 and 40 frames a second a line of n letters stays
// 40 x (n / 15 + 1) frames: 25 letters 80, 32 letters 120.
INSTANTIATE_TEST_SUITE_P(Options, OptionSpeechE2E,
                         ::testing::Values(Case{1, 80, false}, Case{2, 120, false}, Case{3, 0, false},
                                           Case{1, 80, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Option" + std::to_string(i.param.option) + (i.param.translated ? "Translated" : "");
                         });

}  // namespace
