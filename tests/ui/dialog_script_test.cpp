/*
 * Runs short hand-written byte codes through run_dialog_script and checks the result, the tables
 * changed or the fatal message, then does the same for the script calls on options and dialog
 * requests. The fixture keeps two topics in the global dialog tables, and code() replaces topic
 * 0's bytes before a run. A command is one byte followed by 16-bit operands, low byte first, and a
 * run goes on from its entry until a command ends it. TearDown empties the tables because they
 * outlive each test.
 */
#include "ui/dialog_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/character.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_globals.h"
#include "testkit/fatal_capture.h"

namespace {

using ui::run_dialog_script;

// Two topics of three options each; topic 0's code is set by each test.
class DialogScript : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::dialog_topics.assign(2, data::DialogTopic{});
    for (data::DialogTopic& t : data::dialog_topics) {
      t.option_count = 3;
      for (int o = 0; o < 3; o++) t.option_flags[o] = ui::kDialogOptionOn;
      t.has_code = 1;
    }
    // Each topic starts with the single command 255, which ends a run by showing the options.
    data::dialog_scripts.assign(2, std::vector<uint8_t>{255});
    data::dialog_lines = {"Hello.", "Goodbye."};
    script::play_state.dialog_request_state = 0;
  }
  void TearDown() override {
    data::dialog_topics.clear();
    data::dialog_scripts.clear();
    data::dialog_lines.clear();
    script::play_state.dialog_request_state = 0;
    base::set_exit_handler(nullptr);
  }
  // Topic 0's code: bytes as given, then the ten bytes of room every stored
  // script carries.
  void code(std::vector<uint8_t> bytes) {
    // The padding means a command cut short here would read zeros as operands. Tests of truncated
    // code therefore write dialog_scripts directly.
    bytes.insert(bytes.end(), 10, 0);
    data::dialog_scripts[0] = bytes;
  }
  // Options count from 0 here and in the byte code, but from 1 in the script calls and in the
  // error messages.
  int32_t flags(int option) const { return data::dialog_topics[0].option_flags[option]; }
};

TEST_F(DialogScript, CommandsReturnWhatTheyEndWith) {
  struct Case {
    std::vector<uint8_t> bytes;
    int result;
  } cases[] = {
      {{4}, ui::kDialogShowOptions},
      {{255}, ui::kDialogShowOptions},
      {{5}, ui::kDialogStop},
      {{15}, ui::kDialogGotoPrevious},
      {{8, 1, 0}, 1},
      {{8, 0xff, 0xff}, 65535},  // a topic is never read as one of the results below 0
      {{2, 0, 0, 2, 1, 0, 8, 7, 0}, 7},
  };
  // The last case switches off options 0 and 1 before going to topic 7. Only two topics exist, so
  // the number is handed back without a check against the table.
  for (const Case& c : cases) {
    code(c.bytes);
    EXPECT_EQ(run_dialog_script(0, 0), c.result) << int(c.bytes[0]);
  }
}

TEST_F(DialogScript, StartsAtTheEntryAndANegativeEntryShowsTheOptions) {
  // The entry is a byte offset: 0 lands on the stop command, 1 on command 8 with topic 1.
  code({5, 8, 1, 0});
  EXPECT_EQ(run_dialog_script(0, 1), 1);
  EXPECT_EQ(run_dialog_script(0, 0), ui::kDialogStop);
  // With entry 0, empty code is a fatal error, so the -1 has to be handled before the code is
  // examined.
  data::dialog_scripts[0].clear();  // not even looked at
  EXPECT_EQ(run_dialog_script(0, -1), ui::kDialogShowOptions);
}

TEST_F(DialogScript, OptionSwitches) {
  // off, on again, off for ever, then on: for ever wins.
  code({2, 0, 0, 2, 1, 0, 3, 1, 0, 6, 2, 0, 3, 2, 0, 4});
  EXPECT_EQ(run_dialog_script(0, 0), ui::kDialogShowOptions);
  EXPECT_EQ(flags(0), 0);
  EXPECT_EQ(flags(1), ui::kDialogOptionOn);
  // The later command 3 on option 2 had no effect, while the same command did bring option 1 back.
  EXPECT_EQ(flags(2), ui::kDialogOptionOffForever);
  EXPECT_EQ(data::dialog_topics[1].option_flags[0], ui::kDialogOptionOn);  // other topics untouched
}

TEST_F(DialogScript, SetsGlobalInts) {
  // Command 13 takes an index and a signed value: 0xfe, 0xff is 0xfffe, read as -2. A topic
  // operand of 0xffff is read as 65535 instead.
  code({13, 5, 0, 0xfe, 0xff, 13, 6, 0, 42, 0, 255});
  run_dialog_script(0, 0);
  EXPECT_EQ(script::GetGlobalInt(5), -2);
  EXPECT_EQ(script::GetGlobalInt(6), 42);
}

TEST_F(DialogScript, DamagedCodeEndsWithAClearError) {
  // Messages count options from 1, so operand 30 is reported as option 31, and 0xffff, read as -1,
  // as option 0.
  struct Case {
    std::vector<uint8_t> bytes;
    int offset;
    const char* message;
  } cases[] = {
      {{77}, 0, "unknown dialog command"},
      {{2, 30, 0}, 0, "!Dialog script: option 31 does not exist in topic 0"},
      {{6, 0xff, 0xff}, 0, "!Dialog script: option 0 does not exist in topic 0"},
      {{1, 0xe7, 0x03, 9, 0}, 0, "!Dialog script: invalid dialog line 9"},
      {{1, 50, 0, 0, 0}, 0, "!Dialog script: invalid character 50"},
  };
  for (const Case& c : cases) {
    data::dialog_scripts[0] = c.bytes;
    data::dialog_scripts[0].insert(data::dialog_scripts[0].end(), 10, 0);
    EXPECT_EQ(testkit::fatal_message_of([&] { run_dialog_script(0, c.offset); }), c.message);
  }
  // Code that ends inside a command, an entry beyond the code, no code at all.
  data::dialog_scripts[0] = {2, 0};
  // Command 2 needs two operand bytes and has one. Without the padding the reader must notice the
  // end itself.
  EXPECT_EQ(testkit::fatal_message_of([] { run_dialog_script(0, 0); }),
            "!Dialog script: topic 0's code ends inside a command");
  data::dialog_scripts[0] = {255};
  EXPECT_EQ(testkit::fatal_message_of([] { run_dialog_script(0, 5); }),
            "!Dialog script: topic 0's code ends inside a command");
  // The index is complete but the value has only its low byte, so the end is checked for the
  // second operand too.
  data::dialog_scripts[0] = {13, 1, 0, 1};
  EXPECT_EQ(testkit::fatal_message_of([] { run_dialog_script(0, 0); }),
            "!Dialog script: topic 0's code ends inside a command");
  data::dialog_scripts[0].clear();
  EXPECT_EQ(testkit::fatal_message_of([] { run_dialog_script(0, 0); }), "run_dialog_script: script pointer is null?");
}

// Command 11 sets the speech view to the view given minus one: view 0 takes
// the speech view away.
TEST_F(DialogScript, SpeechViewIsTheViewMinusOne) {
  data::Character chars[1] = {};
  script::characters = chars;
  data::game_definition.character_count = 1;
  // Three views make 1 to 3 valid operands besides 0, and 4 the first one refused.
  data::views.resize(3);
  struct Case {
    int view, speech_view;
  } cases[] = {{2, 1}, {3, 2}, {0, -1}};
  for (const Case& c : cases) {
    // 7 is none of the expected results, so a command that left the field alone would fail the
    // check.
    chars[0].speech_view = 7;
    code({11, 0, 0, static_cast<uint8_t>(c.view), 0, 4});
    EXPECT_EQ(run_dialog_script(0, 0), ui::kDialogShowOptions) << c.view;
    EXPECT_EQ(chars[0].speech_view, c.speech_view) << c.view;
  }
  code({11, 0, 0, 4, 0, 4});
  EXPECT_EQ(testkit::fatal_message_of([] { run_dialog_script(0, 0); }), "!Dialog script: invalid view 4");
  code({11, 0, 0, 0xff, 0xff, 4});
  EXPECT_EQ(testkit::fatal_message_of([] { run_dialog_script(0, 0); }), "!Dialog script: invalid view -1");
  data::views.clear();
  // The array is local to this test, so the global pointer must not outlast it.
  script::characters = nullptr;
  data::game_definition.character_count = 0;
}

TEST_F(DialogScript, OptionCommands) {
  // State 1 adds the value 1 and keeps other bits: flags 4 become 5, and reading back gives 1.
  // State 2 turns 1 into 2, and an option at 2 then ignores state 1.
  struct Case {
    int topic, option, state;
    int32_t flags_before, flags_after, got;
  } cases[] = {
      {0, 1, 0, 1, 0, 0},
      {0, 1, 1, 0, 1, 1},
      {0, 2, 2, 1, 2, 2},
      {0, 3, 1, 2, 2, 2},   // off for ever stays off
      {1, 3, 1, 4, 5, 1},   // "not spoken" is kept
      {1, 1, 7, 1, 0, 0},   // any other state only switches it off
  };
  for (const Case& c : cases) {
    int32_t& f = data::dialog_topics[static_cast<size_t>(c.topic)].option_flags[c.option - 1];
    // The reference stays on the table entry, so the check after the call sees what the call
    // wrote.
    f = c.flags_before;
    ui::script_SetDialogOption(c.topic, c.option, c.state);
    EXPECT_EQ(f, c.flags_after) << c.topic << "/" << c.option << "/" << c.state;
    EXPECT_EQ(ui::script_GetDialogOption(c.topic, c.option), c.got);
  }
  struct Bad {
    int topic, option;
    const char* what;
  } bad[] = {
      {-1, 1, "Invalid topic number specified"}, {2, 1, "Invalid topic number specified"},
      {0, 0, "Invalid option number specified"}, {0, 4, "Invalid option number specified"},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(testkit::fatal_message_of([&] { ui::script_SetDialogOption(b.topic, b.option, 1); }),
              std::string("!SetDialogOption: ") + b.what);
    EXPECT_EQ(testkit::fatal_message_of([&] { ui::script_GetDialogOption(b.topic, b.option); }),
              std::string("!GetDialogOption: ") + b.what);
  }
}

TEST_F(DialogScript, RequestsInsideDialogRequest) {
  EXPECT_EQ(testkit::fatal_message_of([] { ui::script_StopDialog(); }), "!StopDialog: not in a dialog script");
  // The request state is still 0 here, yet the message is about the topic: RunDialog checks the
  // number before it checks for a running request.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::script_RunDialog(2); }), "!RunDialog: invalid topic number specified");
  script::play_state.dialog_request_state = 1;
  ui::script_RunDialog(1);
  EXPECT_EQ(script::play_state.dialog_request_state, 12001);
  // The pending request replaced the 1 in the same field, which is how a second request is
  // recognised and refused. The test puts the 1 back by hand before trying StopDialog.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::script_RunDialog(0); }),
            "!NewRoom: two NewRoom/RunDiaolg/StopDialog requests within dialog");
  script::play_state.dialog_request_state = 1;
  ui::script_StopDialog();
  EXPECT_EQ(script::play_state.dialog_request_state, 2);
}

}  // namespace
