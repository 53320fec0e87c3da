// A conversation in a real run: the game script starts it, a key from the
// input timeline picks the second option, whose dialog script has the player
// say a line, switches the first option off for ever and asks the global
// script's "dialog_request", which writes what it sees; the conversation
// then stops and the game goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "e2e/conversation_script.h"
#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

// The global script of the tests: the first frame starts conversation 0, the
// third writes "after" and quits; "dialog_request" opens out.dat, writes its
// value, runs `request` (with the file in cx) and closes the file.
std::string global_script(const std::string& request) {
  return e2e::conversation_script("pattern: .asciz \"look door\"\n", "", request);
}

// The options' states.
const char* const kOptionStates =
    "$mov ax, 0\n$mov bx, 1\nfarcall GetDialogOption, ax, bx\nfarcall FileWriteInt, cx, ax\n"
    "$mov ax, 0\n$mov bx, 2\nfarcall GetDialogOption, ax, bx\nfarcall FileWriteInt, cx, ax\n";

testkit::DialogSpec topic() {
  const char* const names[] = {"Hello", "Goodbye", "Weather"};
  // startup: show the options. Option 1: stop. Option 2: the player says
  // line 0, option 1 off for ever, dialog_request(5), stop. Option 3: stop.
  return e2e::three_option_topic(names, 1, {4, 5, 1, 0xe6, 0x03, 0, 0, 6, 0, 0, 7, 5, 0, 5});
}

// The game of the tests: `script` as its global script, the topic `t`, a
// dictionary for typed sentences, and the input timeline `timeline`.
void write_game(const testkit::TempDir& d, const std::string& script, const std::vector<testkit::DialogSpec>& topics,
                const std::string& timeline) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(script);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.dialogs = topics;
  game.dialog_lines = {"Goodbye then."};
  game.has_dictionary = true;
  game.dictionary = {{"look", 1}, {"at", 0}, {"door", 2}};
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  const testkit::WfnSpec font = testkit::patterned_wfn(4, 6);
  e2e::write_one_room_game(d, game, sprites, testkit::minimal_room(), &font);
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
}

TEST(ConversationEndToEnd, TheSecondOptionRunsItsScript) {
  testkit::TempDir d;
  // "2" picks the second of the options on show. The frame reads the first
  // key, the options the second.
  write_game(d, global_script(kOptionStates), {topic()}, "1 key 29 50\n1 key 29 50\n");
  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600"), 91)
      << e2e::read_file(d.file("engine.out"));
  testkit::ScriptDataWriter want;
  // The request's value; option 1 off for ever, option 2 still on; then the
  // game went on after the conversation.
  want.integer(5).integer(2).integer(1).string("after");
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text()) << e2e::read_file(d.file("engine.out"));
}

// A parser topic: the player types "look at door" and Enter into the box
// under the options; "dialog_request" gets the topic, finds the sentence
// parsed, and stops the conversation.
TEST(ConversationEndToEnd, ATypedSentenceGoesToDialogRequest) {
  testkit::TempDir d;
  testkit::DialogSpec t = topic();
  t.topic.topic_flags = 1;  // a parser box under the options
  // A first key for the frame, then the sentence and Enter for the box (key
  // indices of the 4.0 numbering: letters from 1, space 75, Enter 67).
  std::string timeline = "1 key 29 50\n";
  for (char c : std::string("look at door")) {
    const int index = c == ' ' ? 75 : c - 'a' + 1;
    timeline += "1 key " + std::to_string(index) + " " + std::to_string(static_cast<int>(c)) + "\n";
  }
  timeline += "1 key 67 13\n";
  // The sentence parsed, then the conversation stopped.
  write_game(d, global_script("$mov bx, @str pattern\nfarcall Said, bx\nfarcall FileWriteInt, cx, ax\nfarcall StopDialog\n"), {t},
             timeline);
  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600"), 91)
      << e2e::read_file(d.file("engine.out"));
  testkit::ScriptDataWriter want;
  // The topic, the pattern matched, then the game went on.
  want.integer(0).integer(1).string("after");
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text()) << e2e::read_file(d.file("engine.out"));
}

// A topic of silent options (on, not spoken) with `code` and the options'
// entry points.
testkit::DialogSpec silent_topic(const std::vector<const char*>& names, std::vector<uint8_t> code,
                                 const std::vector<int32_t>& entries) {
  testkit::DialogSpec d;
  for (size_t o = 0; o < names.size(); o++) {
    std::snprintf(d.topic.option_names[o], sizeof d.topic.option_names[o], "%s", names[o]);
    d.topic.option_flags[o] = 1 | 4;
    d.topic.entry_points[o] = entries[o];
  }
  d.topic.option_count = static_cast<int32_t>(names.size());
  d.code = std::move(code);
  d.topic.startup_entry_point = 0;
  d.has_code = true;
  return d;
}

// Topic 0 goes to topic 1, whose goto-previous comes back to 0; a
// goto-previous in 0 then returns to 1 (the stack holds 1, pushed on the way
// back), not an empty-stack end. Each option is picked by a key that arrives
// while its options wait.
TEST(ConversationEndToEnd, GotoPreviousAlternatesBetweenTwoTopics) {
  testkit::TempDir d;
  // Topic 0: "To B" goes to topic 1; "Bye A" asks dialog_request(7) and
  // stops; "Back again" goes to the previous topic.
  const testkit::DialogSpec a =
      silent_topic({"To B", "Bye A", "Back again"}, {4, 8, 1, 0, 7, 7, 0, 5, 15}, {1, 4, 8});
  // Topic 1: "Back" goes to the previous topic; "Bye B" asks
  // dialog_request(8) and stops.
  const testkit::DialogSpec b = silent_topic({"Back", "Bye B"}, {4, 15, 7, 8, 0, 5}, {1, 2});
  write_game(d, global_script(""), {a, b},
             "1 key 29 50\n1 key 28 49\n40 key 28 49\n80 key 30 51\n120 key 29 50\n");
  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600"), 91)
      << e2e::read_file(d.file("engine.out"));
  testkit::ScriptDataWriter want;
  want.integer(8).string("after");
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text()) << e2e::read_file(d.file("engine.out"));
}

}  // namespace
