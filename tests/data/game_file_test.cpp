/*
 * Game files are built in memory from a GameSpec, stored in an archive as mw2game.dta and read
 * back with data::LoadGame. A load can end in three ways: with 0, with a negative code, or with a
 * fatal error, which the throwing exit handler turns into a base::EngineExit that the tests catch.
 * The results live in globals of the data namespace, so loops unload the game before the next
 * round. Many tests place a known value behind the block under test: if the reader consumes a
 * wrong number of bytes, that later value comes out wrong.
 */
#include "data/game_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/compiled_script.h"
#include "testkit/game_writer.h"
#include "testkit/scom_writer.h"
#include "testkit/tempdir.h"
#include "data/gui.h"

using testkit::GameSpec;

namespace {

// The throwing handler must be installed before a load, or a fatal error could not be caught and
// its message compared. The handler is shared by the whole process, as are the loaded game and the
// current archive, so TearDown clears all three for the next test.
class GameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::open_archive(nullptr);
  }
  void TearDown() override {
    data::unload_game();
    data::open_archive(nullptr);
    base::set_exit_handler(nullptr);
  }

  // Writes the game into an archive, makes it current and loads it.
  int load(const GameSpec& game) { return load_bytes(testkit::write_game_file(game)); }
  // Takes raw bytes so that tests can load files which a GameSpec cannot describe, such as patched
  // or cut ones. The same archive path is rewritten on each call.
  int load_bytes(const std::vector<uint8_t>& bytes) {
    testkit::ArchiveSpec archive;
    archive.add("mw2game.dta", bytes);
    testkit::write_archive(dir.path(), "game.qav", archive);
    // EXPECT and not ASSERT, because ASSERT macros return without a value and do not compile in a
    // function that returns int.
    EXPECT_EQ(data::open_archive(dir.file("game.qav").c_str()), 0);
    return data::LoadGame();
  }
  // The message that ends the load, or "" when it ends normally.
  std::string fatal_message(const GameSpec& game) {
    // The code returned by the load is dropped, so "" also covers a load that ended with -1 or -2.
    // Tests that care about the code call load directly.
    try {
      load(game);
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "";
  }

  testkit::TempDir dir;
};

// The message with the number behind each "at offset " replaced by '#': the
// offsets of most fields depend on the writer's layout.
std::string offsets_hidden(std::string m) {
  // For example "at offset 46: font count" becomes "at offset #: font count". Text without digits
  // behind the key stays as it is, and the search goes on from the next character, so several
  // offsets in one message are all replaced.
  const std::string key = "at offset ";
  for (size_t at = m.find(key); at != std::string::npos; at = m.find(key, at + 1)) {
    size_t from = at + key.size(), to = from;
    while (to < m.size() && std::isdigit(static_cast<unsigned char>(m[to]))) to++;
    if (to > from) m.replace(from, to - from, "#");
  }
  return m;
}

}  // namespace

TEST_F(GameFileTest, LoadsEveryVersionWithEveryBlock) {
  // One game is written in each supported version. Blocks that a version does not have must be
  // skipped without moving the reader, which the checks on late blocks such as dialogs and GUIs
  // would reveal.
  for (int version = data::kMinGameFileVersion; version <= data::kMaxGameFileVersion; version++) {
    SCOPED_TRACE(version);
    ASSERT_EQ(load(testkit::every_block_game(version)), 0);
    const data::GameDefinition& g = data::game_definition;
    EXPECT_EQ(data::loaded_game_file_version, version);
    EXPECT_STREQ(data::loaded_game_engine_version, "2.61.747");
    EXPECT_STREQ(g.game_name, "Minimal game");
    EXPECT_EQ(g.font_count, 2);
    EXPECT_EQ(g.font_flags[1], 12);
    EXPECT_EQ(g.font_outlines[0], -1);
    EXPECT_EQ(g.sprite_flags[3], 3);
    EXPECT_STREQ(g.inventory_items[1].name, "Key");
    EXPECT_EQ(g.inventory_items[1].picture, 7);
    EXPECT_STREQ(g.cursors[1].name, "Walk");
    EXPECT_EQ(g.cursors[2].picture, data::kDefaultCursorPicture);  // not stored: the default stays
    ASSERT_NE(g.character_interactions[1], nullptr);
    EXPECT_EQ(g.character_interactions[1]->event_count, 2);
    // An event without a response keeps a null entry, so code walking the events has to test for
    // null.
    EXPECT_EQ(g.character_interactions[1]->responses[0], nullptr);
    ASSERT_NE(g.character_interactions[1]->responses[1], nullptr);
    EXPECT_EQ(g.character_interactions[1]->responses[1]->commands[1].type, 4);
    EXPECT_EQ(data::num_interaction_variables, 3);
    EXPECT_EQ(data::interaction_variables[2].value, 42);
    ASSERT_NE(g.dictionary, nullptr);
    EXPECT_EQ(g.dictionary->word_count, 3);
    EXPECT_STREQ(g.dictionary->words[1], "examine");
    ASSERT_NE(data::global_script, nullptr);
    ASSERT_EQ(data::views.size(), 2u);
    EXPECT_EQ(data::views[1].frames[0][1].sprite, 51);
    ASSERT_EQ(data::loaded_characters().size(), 2u);
    EXPECT_STREQ(data::loaded_characters()[1].name, "Ego");
    EXPECT_EQ(g.player_character, 1);
    EXPECT_STREQ(g.message(500), "First message");
    // The default for slot 985 is "Cancel"; the game's own text must win over it.
    EXPECT_STREQ(g.message(985), "Never mind");
    ASSERT_EQ(data::dialog_topics.size(), 2u);
    EXPECT_STREQ(data::dialog_topics[0].option_names[0], "Hello");
    // The buffer is 10 bytes larger than the 5 bytes of code, so its size must not be taken as the
    // length of the script.
    ASSERT_EQ(data::dialog_scripts[0].size(), 15u);  // code size + 10
    EXPECT_EQ(data::dialog_scripts[0][4], 5);
    // A topic without code still has an entry, an empty one, so that scripts and topics share the
    // same index.
    EXPECT_TRUE(data::dialog_scripts[1].empty());
    ASSERT_EQ(data::dialog_lines.size(), 2u);
    EXPECT_EQ(data::dialog_lines[1], "Goodbye.");
    ASSERT_EQ(g.gui_count, 2);
    EXPECT_STREQ(data::guis[0].name, "gStatus");
    EXPECT_EQ(data::guis[0].on, 1);
    EXPECT_EQ(data::guis[1].on, 0);  // popup GUIs start hidden
    EXPECT_STREQ(data::gui_buttons[0].text, "Quit");
    // The GUI refers to the button in the shared array and holds no copy, so a change through
    // either is seen by both.
    EXPECT_EQ(data::guis[0].control(0), &data::gui_buttons[0]);

    // What each version added.
    EXPECT_EQ(g.options[data::kOptionTextLipSync], version >= 21 ? 1 : 0);
    // In files before version 21 the letters are not stored and must come out empty.
    EXPECT_STREQ(g.lipsync_letters[0], version >= 21 ? "A/I" : "");
    EXPECT_EQ(g.property_schema.count, version >= 24 ? 1 : 0);
    // EXPECT_STREQ with null matches null only, so before version 24 the lookup has to give null
    // and not an empty string.
    EXPECT_STREQ(g.character_properties[1].get_value("weight"), version >= 24 ? "80" : nullptr);
    EXPECT_STREQ(g.view_names[1], version >= 25 ? "vEgoTalk" : "");
    data::unload_game();
  }
}

TEST_F(GameFileTest, OldVersionsStoreTheirSpriteFlagsWithoutACount) {
  // A version-18 file: 6000 flags straight after the fonts, the old view
  // records, no plug-in block; a count word there would misalign everything.
  GameSpec g = testkit::every_block_game(18);
  g.sprite_flags.assign(6000, 0);
  // The last of the 6000 flags is marked. Had the reader taken the first four bytes for a count,
  // this value would turn up at another index or not at all.
  g.sprite_flags[5999] = 9;
  ASSERT_EQ(load(g), 0);
  EXPECT_EQ(data::game_definition.sprite_flags[5999], 9);
  // Dialog lines lie far behind the sprite flags, so a correct line here shows that the old view
  // records and the absent plug-in block were handled as well.
  EXPECT_EQ(data::dialog_lines[0], "Hi there.");
}

TEST_F(GameFileTest, MessagesAndDialogLinesAreScrambledFromVersion26) {
  GameSpec g = testkit::every_block_game(26);
  // The same game is written twice, differing only in its version, so any change in the stored
  // text comes from the scrambling.
  auto scrambled = testkit::write_game_file(g);
  g.version = 25;
  auto plain = testkit::write_game_file(g);
  auto contains = [](const std::vector<uint8_t>& b, const std::string& s) {
    return std::search(b.begin(), b.end(), s.begin(), s.end()) != b.end();
  };
  // Finding the line in the plain file proves that the search works; without that, the two
  // negative checks below would show nothing.
  EXPECT_TRUE(contains(plain, "Goodbye."));
  EXPECT_FALSE(contains(scrambled, "Goodbye."));
  EXPECT_FALSE(contains(scrambled, "First message"));
  ASSERT_EQ(load_bytes(scrambled), 0);
  EXPECT_EQ(data::dialog_lines[1], "Goodbye.");
}

TEST_F(GameFileTest, VersionsOutsideTheRangeReturnMinus2) {
  // A version just below the range is refused silently, while one just above prints a message with
  // the version text from the file. Both return -2, so the code alone does not tell them apart.
  GameSpec g = testkit::minimal_game(17);
  testing::internal::CaptureStdout();
  EXPECT_EQ(load(g), -2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  g.version = 27;
  g.engine_version = "3.0.1";
  testing::internal::CaptureStdout();
  EXPECT_EQ(load(g), -2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "This game requires a newer version of QAV (3.0.1). It cannot be run.\n");
}

TEST_F(GameFileTest, MissingGameFileReturnsMinus1) {
  testkit::ArchiveSpec archive;
  archive.add("other.dat", std::string("x"));
  testkit::write_archive(dir.path(), "game.qav", archive);
  // The archive itself is valid and opens, so the -1 below comes from the absent mw2game.dta and
  // not from the archive.
  ASSERT_EQ(data::open_archive(dir.file("game.qav").c_str()), 0);
  EXPECT_EQ(data::LoadGame(), -1);
}

TEST_F(GameFileTest, WriterVersionTextRules) {
  // Texts are compared as strings. "2.7" counts as newer than "2.61.747" because '7' sorts after
  // '6', and "10.0" counts as older than "2.54" because '1' sorts before '2'. Newer text gives a
  // warning; text before "2.54" makes the characters not solid.
  struct Case {
    const char* text;
    bool warns;
    bool not_solid;
  } cases[] = {
      {"2.61.747", false, false}, {"2.61.748", true, false}, {"2.7", true, false},
      {"2.54", false, false},     {"2.53", false, true},     {"10.0", false, true},  // compared byte by byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GameSpec g = testkit::minimal_game();
    g.engine_version = c.text;
    testing::internal::CaptureStdout();
    // A newer version text only warns: as long as the file version is supported, the load still
    // returns 0.
    ASSERT_EQ(load(g), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.warns ? "This game requires a newer version of QAV (" + std::string(c.text) +
                                 "). It may not run correctly.\n"
                           : "");
    EXPECT_EQ((data::loaded_characters()[0].flags & data::kCharacterNotSolid) != 0, c.not_solid);
    data::unload_game();
  }
}

TEST_F(GameFileTest, LongVersionTextIsCut) {
  GameSpec g = testkit::minimal_game();
  g.engine_version = "2.61.747-and-a-very-long-tail";
  // The long text begins with 2.61.747 and so sorts after it, which can print the warning. The
  // output is captured and dropped, as this test is about the stored text.
  testing::internal::CaptureStdout();
  ASSERT_EQ(load(g), 0);
  testing::internal::GetCapturedStdout();
  // 19 characters remain of the 29 in the file. The load has to step over the rest, or the header
  // behind the text would be read from the wrong place.
  EXPECT_STREQ(data::loaded_game_engine_version, "2.61.747-and-a-very");
}

TEST_F(GameFileTest, DefaultMessagesFillOnlyEmptySlots) {
  GameSpec g = testkit::minimal_game();
  // One slot inside the default range is filled by the game; its text must survive while the slots
  // around it get their defaults.
  g.messages = {{990, "Full!"}};
  ASSERT_EQ(load(g), 0);
  const char* expected[] = {"Sorry, not now.",
                            "Restore",
                            "Cancel",
                            "Select a game to restore:",
                            "Save",
                            "Type a name to save as:",
                            "Replace",
                            "Full!",
                            "Replace:",
                            "With:",
                            "Quit",
                            "Play",
                            "Are you sure you want to quit?"};
  // The array starts at message 983, so 990 is entry 7, "Full!". The slots just outside, 982 and
  // 996, must stay null.
  for (int n = 983; n <= 995; n++) EXPECT_STREQ(data::game_definition.message(n), expected[n - 983]) << n;
  EXPECT_EQ(data::game_definition.message(982), nullptr);
  EXPECT_EQ(data::game_definition.message(996), nullptr);
  // A default never replaces text that is already there, not even another default.
  data::set_default_message(983, "Other");
  EXPECT_STREQ(data::game_definition.message(983), "Sorry, not now.");
}

TEST_F(GameFileTest, LongMessageIsCutToItsBlock) {
  // Version 25 stores messages plain and 26 scrambled; the cut has to work on both paths.
  for (int version : {25, 26}) {
    GameSpec g = testkit::minimal_game(version);
    g.messages = {{600, std::string(700, 'm')}};
    g.dialog_lines = {"after"};
    ASSERT_EQ(load(g), 0);
    EXPECT_EQ(std::string(data::game_definition.message(600)), std::string(data::kGlobalMessageSize - 1, 'm'));
    // This line is stored behind the long message, so it reads correctly only if the reader passed
    // over the whole message and not just the part it kept.
    EXPECT_EQ(data::dialog_lines[0], "after");
    data::unload_game();
  }
}

TEST_F(GameFileTest, NoFontsReturnsMinus2AfterReadingEverything) {
  GameSpec g = testkit::every_block_game(26);
  g.font_flags.clear();
  // The missing fonts are reported after the file has been read to its end, so a return of -2 can
  // leave a fully loaded game behind. It uses the same code as an unsupported version, where the
  // file is refused.
  EXPECT_EQ(load(g), -2);
  EXPECT_EQ(data::dialog_lines.size(), 2u);
  EXPECT_EQ(data::game_definition.view_names[0], std::string("vEgoWalk"));
}

TEST_F(GameFileTest, AMissingOrUnreadableGlobalScriptStaysNull) {
  // Making its instance fails later (core/game_load.h returns -3).
  GameSpec g = testkit::minimal_game();
  g.has_global_script = false;
  // A game without a global script loads normally; code using data::global_script has to be ready
  // for null.
  EXPECT_EQ(load(g), 0);
  EXPECT_EQ(data::global_script, nullptr);
  data::unload_game();

  // A script that reads to its end but fails there keeps the file in step.
  testkit::ScomImage bad;
  // The image has its full length but ends in a wrong marker, so the script reader fails only
  // after it has consumed all its bytes. That is what lets the blocks behind it load.
  bad.end_marker = 0xdeadbeef;
  g.has_global_script = true;
  g.global_script = testkit::write_compiled_script(bad);
  g.dialog_lines = {"still read"};
  EXPECT_EQ(load(g), 0);
  EXPECT_EQ(data::global_script, nullptr);
  EXPECT_EQ(data::dialog_lines[0], "still read");
}

TEST_F(GameFileTest, LimitsLoadAndOneMoreIsFatal) {
  // Each entry describes one limit: set fills the game with n items, max must still load, and
  // message is the exact fatal text for max + 1. Testing both sides catches a limit that is off by
  // one.
  struct Limit {
    const char* what;
    std::function<void(GameSpec&, int)> set;
    int max;
    const char* message;  // of max + 1
  };
  // The lambdas below capture var and cursor by reference, so both must live as long as the table
  // does.
  data::InteractionVariable var{};
  data::MouseCursor cursor{};
  const Limit limits[] = {
      {"variables", [&](GameSpec& g, int n) { g.variables.assign(n, var); }, 100,
       "Too many global variables - must have been saved with newer version"},
      {"cursors", [&](GameSpec& g, int n) { g.cursors.assign(n, cursor); }, 20,
       "Too many cursors: need newer QAV version"},
      {"sprites", [](GameSpec& g, int n) { g.sprite_flags.assign(n, 1); }, 15000,
       "Too many sprites; need newer QAV version"},
      {"fonts", [](GameSpec& g, int n) { g.font_flags.assign(n, 0); }, 15,
       "!This game requires a newer version of QAV. Too many fonts for this version to handle."},
      {"views", [](GameSpec& g, int n) { g.views.assign(n, testkit::make_view(1, 1)); }, 400,
       "LoadGame: too many views: need newer version?"},
      {"dialog lines", [](GameSpec& g, int n) { g.dialog_lines.assign(n, "line"); }, 3000,
       "Error in game file: too many dialog lines"},
      {"GUIs", [](GameSpec& g, int n) { g.gui.guis.assign(n, testkit::make_gui("g", 0, 0, 10, 10)); }, 40,
       "read_gui: too many GUIs, possibly newer version"},
      {"characters",
       [](GameSpec& g, int n) { g.characters.assign(n, testkit::make_character("c", "c")); }, 150,
       "Error in game file: mw2game.dta at offset #: character count 151 is beyond 0..150"},
      {"inventory items", [](GameSpec& g, int n) { g.items.assign(n, testkit::make_item("i", 1)); }, 301,
       "Error in game file: mw2game.dta at offset #: inventory item count 302 is beyond 0..301"},
      {"dialog options",
       [](GameSpec& g, int n) {
         // The option count is a field of the topic, so a single topic is enough to test this
         // limit.
         g.dialogs.resize(1);
         g.dialogs[0].topic.option_count = n;
       },
       30, "Error in game file: mw2game.dta at offset #: dialog topic 0 option count 31 is beyond 0..30"},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.what);
    // A fresh game for each limit keeps the items of one case from adding to the next.
    GameSpec g = testkit::minimal_game(26);
    l.set(g, l.max);
    EXPECT_EQ(load(g), 0);
    data::unload_game();
    // The same game is filled again with one item more; assign replaces the earlier items, so the
    // total is max + 1.
    l.set(g, l.max + 1);
    EXPECT_EQ(offsets_hidden(fatal_message(g)), l.message);
    data::unload_game();
  }
}

TEST_F(GameFileTest, NegativeAndOutOfRangeCountsAreCorrupt) {
  // Each case damages one header field and names the message it must give. Most offsets are
  // hidden, but the font case keeps its exact value to pin down where errors are reported: 30 + 4
  // + 4 + 8 = 46.
  struct Case {
    const char* what;
    std::function<void(GameSpec&)> set;
    const char* message;
  };
  // For dialog topics the upper bound comes from the data that is left: 60 remaining bytes hold no
  // record of 4696 bytes, hence 0..0. A count of 100000 is therefore refused up front and not
  // after a long run of reads.
  const Case cases[] = {
      // The header's counts are judged where the last read began: for the
      // font count the header itself, behind the 30-byte signature, the
      // version, and the length and 8 bytes of the version text.
      {"fonts", [](GameSpec& g) { g.header.font_count = -1; },
       "Error in game file: mw2game.dta at offset 46: font count -1 is beyond 0..15"},
      {"characters", [](GameSpec& g) { g.header.character_count = -3; },
       "Error in game file: mw2game.dta at offset #: character count -3 is beyond 0..150"},
      {"items", [](GameSpec& g) { g.header.inventory_count = -1; },
       "Error in game file: mw2game.dta at offset #: inventory item count -1 is beyond 0..301"},
      {"cursors", [](GameSpec& g) { g.header.cursor_count = -1; },
       "Error in game file: mw2game.dta at offset #: cursor count -1 is beyond 0..20"},
      {"views", [](GameSpec& g) { g.header.view_count = -1; },
       "Error in game file: mw2game.dta at offset #: view count -1 is beyond 0..400"},
      {"dialogs", [](GameSpec& g) { g.header.dialog_count = -1; },
       "Error in game file: mw2game.dta at offset #: dialog topic count -1 is beyond 0..0 (4696 bytes each, 60 left)"},
      {"dialogs beyond the data", [](GameSpec& g) { g.header.dialog_count = 100000; },
       "Error in game file: mw2game.dta at offset #: dialog topic count 100000 is beyond 0..0 (4696 bytes each, 60 "
       "left)"},
      {"lines", [](GameSpec& g) { g.header.dialog_line_count = -1; },
       "Error in game file: mw2game.dta at offset #: dialog line count -1 is beyond 0..3000"},
      {"player", [](GameSpec& g) { g.header.player_character = 1; },
       "Error in game file: the player character 1 is not one of the 1 characters"},
      {"negative player", [](GameSpec& g) { g.header.player_character = -1; },
       "Error in game file: the player character -1 is not one of the 1 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameSpec g = testkit::minimal_game(26);
    // With keep_header_counts the numbers set here are written as they stand, so those of the
    // minimal game have to be filled in by hand. Otherwise a zero could fail before the field
    // under test is reached.
    g.header.font_count = 1;
    g.header.character_count = 1;
    g.header.has_global_script = 1;
    g.header.color_depth = 1;
    g.keep_header_counts = true;
    // The damage is done last so that it overrides the valid counts set above.
    c.set(g);
    std::string got = fatal_message(g);
    // Offsets are hidden in the result only where the expected text has '#'. The font case is
    // compared with its real number, and the player cases carry no offset at all.
    EXPECT_EQ(std::strstr(c.message, "offset #") ? offsets_hidden(got) : got, c.message);
    data::unload_game();
  }
}

TEST_F(GameFileTest, BadViewsAndDialogScriptsAreCorrupt) {
  struct Case {
    const char* what;
    std::function<void(GameSpec&)> set;
    const char* message;
  };
  // In these messages views count from 1 and loops from 0: the first view with a bad second loop
  // is "view 1 loop 1". Dialog topics count from 0.
  const Case cases[] = {
      {"17 loops", [](GameSpec& g) { g.views = {testkit::make_view(1, 1)}; g.views[0].loop_count = 17; },
       "Error in game file: mw2game.dta at offset #: view 1 loop count 17 is beyond 0..16"},
      {"21 frames",
       [](GameSpec& g) { g.views = {testkit::make_view(2, 1)}; g.views[0].frame_counts[1] = 21; },
       "Error in game file: mw2game.dta at offset #: view 1 loop 1 frame count 21 is beyond 0..20"},
      {"negative code size",
       [](GameSpec& g) {
         g.dialogs.resize(1);
         g.dialogs[0].topic.has_code = 1;
         g.dialogs[0].topic.code_size = -4;
         // Without this the writer would put its own code size in the file, and the -4 would never
         // reach the reader.
         g.dialogs[0].keep_code_words = true;
       },
       "Error in game file: mw2game.dta at offset #: the script of dialog topic 0 has a negative length -4"},
      {"plug-in version", [](GameSpec& g) { g.plugin_version = 2; },
       "ERROR: unable to load game, invalid version of plugin data"},
      {"schema version", [](GameSpec& g) { g.schema.version = 2; }, "load room: unable to deserialize prop schema"},
      {"values version", [](GameSpec& g) { g.character_properties = {{2, {}}}; },
       "LoadGame: errors encountered reading custom props"},
      {"too many interaction events",
       [](GameSpec& g) {
         // The interaction holds 31 event types, more than the loader accepts, and it reports this
         // as a newer format and not as a corrupt file.
         g.character_interactions.resize(1);
         g.character_interactions[0].event_types.assign(31, 1);
       },
       "Error: this interaction was saved with a newer version of QAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameSpec g = testkit::minimal_game(26);
    c.set(g);
    EXPECT_EQ(offsets_hidden(fatal_message(g)), c.message);
    data::unload_game();
  }
}

TEST_F(GameFileTest, NegativeSkipSizesAreCorrupt) {
  // Patch the int32 size word of a skipped block to a negative value.
  auto patched = [](GameSpec g, const std::string& marker, int back) {
    // back is the distance from the size word to the marker text. A positive value means the word
    // lies before the marker; a negative one means it lies behind.
    auto bytes = testkit::write_game_file(g);
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) - bytes.begin();
    data::DataWriter w;
    w.bytes(bytes);
    w.patch_i32(static_cast<size_t>(at - back), -8);
    return w.data();
  };
  GameSpec g = testkit::minimal_game(26);
  g.dialogs.resize(1);
  // The text doubles as the marker. Its size word is the four bytes just before it, hence 4 as the
  // distance.
  g.dialogs[0].source = "SOURCE";
  EXPECT_THROW(
      {
        try {
          load_bytes(patched(g, "SOURCE", 4));
        } catch (const base::EngineExit& e) {
          EXPECT_EQ(offsets_hidden(e.message),
                    "Error in game file: mw2game.dta at offset #: a dialog script source has a negative length -8");
          // Rethrowing is what satisfies EXPECT_THROW around this block. The inner catch compares
          // the message, while the outer macro makes sure that a load which ends normally counts
          // as a failure.
          throw;
        }
      },
      base::EngineExit);
  data::unload_game();

  g = testkit::minimal_game(26);
  // Here the size word follows the name: six letters and the NUL put it 7 bytes after the start of
  // the marker, hence -7.
  g.plugins = {{"PLUGIN", {1, 2}}};
  EXPECT_THROW(
      {
        try {
          load_bytes(patched(g, "PLUGIN", -7));
        } catch (const base::EngineExit& e) {
          EXPECT_EQ(offsets_hidden(e.message),
                    "Error in game file: mw2game.dta at offset #: plug-in data has a negative length -8");
          throw;
        }
      },
      base::EngineExit);
}

TEST_F(GameFileTest, TruncatedFileIsCorrupt) {
  auto bytes = testkit::write_game_file(testkit::every_block_game(26));
  // The cuts fall in different places: 10 is inside the 30-byte signature, 40 inside the version
  // text that starts at 38, 3000 inside the header, and the last two in the blocks behind it. Each
  // must end in a fatal error with the file name and offset.
  for (size_t cut : {size_t{10}, size_t{40}, size_t{3000}, bytes.size() / 2, bytes.size() - 200}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    try {
      load_bytes(part);
      // A load that returns, with whatever code, counts as a failure here; for a cut file only the
      // exception is right.
      ADD_FAILURE() << "loaded a cut file";
    } catch (const base::EngineExit& e) {
      // The short read names the file and where it stopped.
      EXPECT_EQ(e.message.rfind("Error in game file: mw2game.dta at offset ", 0), 0u) << e.message;
    }
    // A load broken off halfway leaves what it had read so far in the globals, so unloading has to
    // cope with a partly filled game.
    data::unload_game();
  }
}

TEST_F(GameFileTest, CharacterFixUps) {
  // The two versions lie on either side of a change: files before 22 need think_view and the
  // reserved bytes reset, later ones keep what they store.
  for (int version : {21, 22}) {
    SCOPED_TRACE(version);
    GameSpec g = testkit::minimal_game(version);
    data::Character& c = g.characters[0];
    // The fields get values unlike those expected after the load, so a reset that does not happen
    // shows up. Those behind the reserved bytes are set to catch a reset that clears too much.
    c.walking = 5;
    c.animating = 3;
    c.pic_x_offset = 7;
    c.pic_y_offset = 8;
    c.think_view = 4;
    std::memset(c.reserved, 0x55, sizeof c.reserved);
    c.walk_counter = 9;
    c.loop = 2;
    c.frame = 1;
    c.walk_speed = 6;
    c.anim_speed = 4;
    c.blink_interval = 3;
    c.blink_timer = 2;
    ASSERT_EQ(load(g), 0);
    const data::Character& r = data::loaded_characters()[0];
    // Movement, animation and picture offsets are state of a running game, so they are cleared in
    // both versions whatever the file holds.
    EXPECT_EQ(r.walking, 0);
    EXPECT_EQ(r.animating, 0);
    EXPECT_EQ(r.pic_x_offset, 0);
    EXPECT_EQ(r.pic_y_offset, 0);
    EXPECT_EQ(r.think_view, version < 22 ? -1 : 4);
    EXPECT_EQ(r.reserved[15], version < 22 ? 0 : 0x55);
    // The fields behind the reserved bytes keep their values.
    EXPECT_EQ(r.walk_counter, 9);
    EXPECT_EQ(r.loop, 2);
    EXPECT_EQ(r.frame, 1);
    EXPECT_EQ(r.walk_speed, 6);
    EXPECT_EQ(r.anim_speed, 4);
    // The stored 3 and 2 are both replaced by 140, so values for blinking in the file have no
    // effect.
    EXPECT_EQ(r.blink_interval, 140);
    EXPECT_EQ(r.blink_timer, 140);
    EXPECT_EQ(r.flags & data::kCharacterNotSolid, 0);
    data::unload_game();
  }
}

TEST_F(GameFileTest, AbsentInteractionRecordsBecomeEmptyRecords) {
  GameSpec g = testkit::minimal_game();
  g.items = {testkit::make_item("Key", 1)};
  g.character_interactions = {testkit::InteractionSpec{}};
  // One record is stored with version 0 and the other with 7. Either way the loader has to supply
  // a record with no events, so that code using it finds an object and not a null pointer.
  g.character_interactions[0].version = 0;
  g.item_interactions = {testkit::InteractionSpec{}};
  g.item_interactions[0].version = 7;
  ASSERT_EQ(load(g), 0);
  ASSERT_NE(data::game_definition.character_interactions[0], nullptr);
  EXPECT_EQ(data::game_definition.character_interactions[0]->event_count, 0);
  ASSERT_NE(data::game_definition.inventory_interactions[0], nullptr);
  EXPECT_EQ(data::game_definition.inventory_interactions[0]->event_count, 0);
}

TEST_F(GameFileTest, UnloadFreesWhatWasRead) {
  ASSERT_EQ(load(testkit::every_block_game(26)), 0);
  // Unloading has to clear the globals as well as free the memory, or the next load and the
  // lookups would meet stale pointers.
  data::unload_game();
  EXPECT_EQ(data::global_script, nullptr);
  EXPECT_TRUE(data::views.empty());
  EXPECT_TRUE(data::loaded_characters().empty());
  EXPECT_EQ(data::guis, nullptr);
  EXPECT_TRUE(data::dialog_topics.empty());
  EXPECT_TRUE(data::dialog_scripts.empty());
  EXPECT_TRUE(data::dialog_lines.empty());
  // Slot 983 was filled with a default, so the defaults go away together with the game's own
  // messages.
  EXPECT_EQ(data::game_definition.message(983), nullptr);
  EXPECT_EQ(data::game_definition.character_interactions[1], nullptr);
  EXPECT_EQ(data::game_definition.dictionary, nullptr);
  // Properties and interaction variables stay until the next load.
  EXPECT_STREQ(data::game_definition.character_properties[1].get_value("Weight"), "80");
  // Code that runs after an unload can still see these three variables, so the count does not tell
  // whether a game is loaded.
  EXPECT_EQ(data::num_interaction_variables, 3);
}

// Version 23 has the lip-sync letters, but not yet properties (24), view names (25) or scrambled
// text (26), which keeps the file short enough to write out by hand.
TEST_F(GameFileTest, HandMadeVersion23File) {
  // The smallest valid file, laid out from the format tables by hand.
  data::DataWriter w;
  w.bytes("Mosswood Workshop Game File v2", 30);
  w.i32(23);
  w.i32(4);
  w.bytes("2.60", 4);
  std::vector<uint8_t> header(3888, 0);
  // Copies the value byte by byte in the machine's own order, so the offset needs no alignment; at
  // + 4 must stay within the header.
  auto put32 = [&](size_t at, int32_t v) { std::memcpy(&header[at], &v, 4); };
  // Nine characters without a terminator; the zeros already in the header end the name.
  std::memcpy(&header[0], "Hand made", 9);
  // Options are 4 bytes each from offset 52, so number 19 lies at 52 + 76 = 128. It is checked
  // below as the start transition.
  put32(52 + 4 * 19, 2);   // option 19
  put32(1760, 1);          // fonts
  put32(1764, 1);          // colour depth
  put32(1780, 12345);      // unique id
  // This flag must match the script written further down. Without it the reader would take the
  // script's bytes for the next block.
  put32(3884, 1);          // has a global script
  w.bytes(header);
  w.u8(5);                 // font flags
  w.i8(-10);               // font outline
  // From here on each count is zero, but the count words must still be present, as the reader
  // expects them in this order.
  w.i32(0);                // sprite count
  w.i32(0);                // interaction variables
  w.bytes(testkit::write_compiled_script(testkit::ScomImage{}));
  w.zeros(20 * 50);        // lip-sync letters
  w.u32(0xCAFEBEEF);       // GUI block, version 0, no GUIs or controls
  w.zeros(16);
  w.i32(1);                // plug-in block
  w.i32(0);
  // Everything but the script adds up to 4968 bytes, leaving 36 for the empty script. The check
  // catches a slip in the layout here, before it turns into a confusing load error.
  ASSERT_EQ(w.size(), 5000u + 4u);
  ASSERT_EQ(load_bytes(w.data()), 0);
  EXPECT_STREQ(data::game_definition.game_name, "Hand made");
  EXPECT_EQ(data::game_definition.options[data::kOptionStartTransition], 2);
  EXPECT_EQ(data::game_definition.unique_id, 12345);
  EXPECT_EQ(data::game_definition.font_flags[0], 5);
  EXPECT_EQ(data::game_definition.font_outlines[0], -10);
  // With no characters the zero player index refers to nobody, and the load accepts that, although
  // an index of 1 with one character is fatal.
  EXPECT_EQ(data::game_definition.character_count, 0);
  EXPECT_TRUE(data::loaded_characters().empty());
}
