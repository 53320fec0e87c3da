/*
 * Checks key code translation, the recording of input queries, their playback and the reading of
 * replay files. Scripted key and mouse devices feed the ui input functions, which while recording
 * append records to ui::replay_buffer and while playing take their answers from it. A record is a
 * row of 16-bit words: a stamp, a type, then the type's own data. The stamp comes from
 * script::play_state.replay_timestamp, which count_replay_frame and each written or consumed
 * record move on by one, so a playback has to make its queries in the recorded order and frames.
 * Much of this state is global, so the fixtures set it up for each test.
 */
#include "ui/input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/stream.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "platform/random.h"
#include "script/play_state.h"
#include "testkit/fatal_capture.h"
#include "testkit/replay_writer.h"
#include "testkit/tempdir.h"
#include "tests/ui/input_fixture.h"
#include "ui/mouse.h"
#include "ui/replay_file.h"
#include "world/room.h"

namespace {

using ::testing::HasSubstr;

// How often `text` occurs in `all`.
int occurrences(const std::string& all, const std::string& text) {
  int n = 0;
  // The search resumes after the whole match, so overlapping matches count once: "aa" occurs once
  // in "aaa". `text` must not be empty, or `at` would never move and the loop would not end.
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) n++;
  return n;
}

// Shared base for the tests that need devices and a game. The name and id set here are what a
// replay's header is compared with; ReplayReading.Errors shows that a difference in either one
// refuses the file.
class InputLayer : public uitest::InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    // The game whose replays these are; no room shown yet.
    std::snprintf(data::game_definition.game_name, sizeof data::game_definition.game_name, "Test Game");
    data::game_definition.unique_id = 1234;
    // Set to a nonzero value so that ADifferentVersionWarnsAndReseeds can tell that opening a
    // replay leaves the option as it was.
    data::game_definition.options[data::kOptionDisplayAsSpeech] = 1;
    world::displayed_room = -1;
  }
  void TearDown() override {
    InputFixture::TearDown();
    // The displayed room is a global that outlives the fixture, so a test that entered a room must
    // not pass it on to the next.
    world::displayed_room = -1;
  }
  // Runs `f` and returns the message of the engine exit it caused, or "" when it returned
  // normally. An exit with an empty message would look the same as no exit; exceptions of other
  // types pass through.
  std::string exit_message(const std::function<void()>& f) {
    try {
      f();
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "";
  }
};

// A raw key holds the key index in the high byte and the character in the low byte. A nonzero
// character is the code itself; with character 0 the index decides, as in 24 giving 324 or 47
// giving 359. Several indices may share a code: 42 and 76 both give 376.
TEST(KeyCodes, FromRawKeys) {
  struct Case {
    int index, ch, code;
  } cases[] = {
      {1, 'a', 'a'}, {1, 'A', 'A'}, {1, 1, 1}, {63, 8, 8}, {67, 13, 13}, {59, 27, 27},
      {47, 0, 359},  {56, 0, 368},  {57, 0, 433}, {58, 0, 434}, {82, 0, 375}, {41, 0, 375},
      {83, 0, 377},  {43, 0, 377},  {84, 0, 372}, {45, 0, 372}, {85, 0, 380}, {39, 0, 380},
      {38, 0, 379},  {40, 0, 381},  {42, 0, 376}, {44, 0, 371}, {46, 0, 373}, {76, 0, 376},
      {77, 0, 377},  {78, 0, 378},  {79, 0, 379}, {80, 0, 380}, {81, 0, 381}, {37, 0, 337},
      {24, 0, 324},  {18, 0, 318},  {1, 0, 301},  {26, 0, 326},
  };
  // For the first case this packs (1 << 8) | 97 = 353, which must come back as 97.
  for (const Case& c : cases) EXPECT_EQ(ui::key_code_from_raw((c.index << 8) | c.ch), c.code) << c.index;
}

// The way back from a code to one key index, with 0 meaning no key. Upper case letters have an
// index but lower case ones do not (65 gives 1, 97 gives 0). Where several keys share a code one
// is chosen: 377 gives 83, although 43 and 77 also produce 377.
TEST(KeyCodes, IsKeyPressedIndices) {
  struct Case {
    int code, index;
  } cases[] = {
      {65, 1},   {90, 26},  {48, 27},  {57, 36},  {9, 64},   {13, 67},  {32, 75},  {27, 59},
      {97, 0},   {122, 0},  {8, 0},    {359, 47}, {368, 56}, {433, 57}, {434, 58}, {375, 82},
      {377, 83}, {372, 84}, {380, 85}, {379, 38}, {381, 40}, {376, 42}, {371, 44}, {373, 46},
      {403, 103}, {407, 107}, {412, 112}, {414, 114},
      {415, 0},  {300, 0},  {100000, 0}, {-5, 0},  {-100000, 0},  // outside the key table
  };
  for (const Case& c : cases) EXPECT_EQ(ui::key_index_for_code(c.code), c.index) << c.code;
}

TEST_F(InputLayer, AltXAbortsOnlyInARoom) {
  keys.type(24, 0);
  EXPECT_EQ(ui::read_key_translated(), 324);
  // Room 0 counts as a room; only the -1 of the setup means that none is shown. The same key that
  // was returned as 324 now ends the engine.
  world::displayed_room = 0;
  keys.type(24, 0);
  EXPECT_EQ(exit_message([] { ui::read_key_translated(); }), "!|");
}

// A recording's start asks the engine for its loop counter and a written
// game state; before the engine installed its environment there is neither.
TEST_F(InputLayer, ARecordingStartedBeforeTheEngineInstalledItsEnvironmentIsFatal) {
  ui::set_input_environment(nullptr);
  const std::string expected = "The input layer was used before the engine installed its environment";
  EXPECT_EQ(testkit::fatal_message_of([] { ui::init_replay_recording(); }), expected);
  EXPECT_EQ(testkit::fatal_message_of([] { ui::start_replay_recording(); }), expected);
  EXPECT_EQ(script::play_state.recording, 0);
}

TEST_F(InputLayer, RecordingWritesTypedRecords) {
  script::play_state.random_seed = 77;
  ui::init_replay_recording();
  script::play_state.recording = 1;
  // -1 is neither up nor down, so the first query of a key differs from the known state whatever
  // it is, and gets recorded.
  EXPECT_EQ(ui::known_key_states[5], -1);
  keys.type(1, 'a');
  EXPECT_EQ(ui::input_kbhit(), 1);    // stamp 0: type 4
  EXPECT_EQ(ui::input_getch(), 'a');  // stamp 1: type 5
  keys.set_state(59, 1);
  EXPECT_EQ(ui::input_key_state(59), 1);  // stamp 2: type 6
  EXPECT_EQ(ui::input_key_state(59), 1);  // unchanged: nothing
  mouse.move_to(100, 50);
  ui::input_mouse_update(5);  // stamp 3: type 2
  mouse.press(1);
  EXPECT_EQ(ui::input_mouse_click(), 1);  // stamp 4: type 1
  EXPECT_EQ(ui::input_mouse_button_state(0), 0);  // stamp 5: type 3 (first query)
  // Split into records: {0, 4}, {1, 5, 'a'}, {2, 6, 59, 1}, {3, 2, 50, 50}, {4, 1, 1, 50, 50}, {5,
  // 3, 0, 0}, 22 words in all. The repeated query of key 59 used no stamp, so the mouse update
  // after it has stamp 3.
  std::vector<int16_t> expect = {0, 4, 1, 5, 'a', 2, 6, 59, 1, 3, 2, 50, 50, 4, 1, 1, 50, 50, 5, 3, 0, 0};
  ASSERT_EQ(ui::replay_buffer.position, static_cast<int>(expect.size()));
  // The vector's size is its capacity, not the recorded length, so only the first `position` words
  // are compared. The ASSERT before keeps that range inside the buffer.
  EXPECT_EQ(std::vector<int16_t>(ui::replay_buffer.words.begin(), ui::replay_buffer.words.begin() + expect.size()),
            expect);
  EXPECT_EQ(script::play_state.replay_timestamp, 6);
}

TEST_F(InputLayer, BufferGrowsNearItsCapacity) {
  ui::init_replay_recording();
  script::play_state.recording = 1;
  ASSERT_EQ(ui::replay_buffer.words.size(), 10000u);
  // Each key-waiting record takes 2 words; the buffer grows when the position
  // reaches capacity - 100.
  for (int i = 0; i < 4949; i++) ui::replay_append(ui::kReplayKeyWaiting, 0, nullptr);
  // 4949 records of 2 words make 9898, just under the limit of 10000 - 100 = 9900. The next record
  // reaches 9900 and doubles the buffer.
  EXPECT_EQ(ui::replay_buffer.position, 9898);
  EXPECT_EQ(ui::replay_buffer.words.size(), 10000u);
  ui::replay_append(ui::kReplayKeyWaiting, 0, nullptr);
  EXPECT_EQ(ui::replay_buffer.words.size(), 20000u);
  // Each click takes 2 + 3 = 5 words, so this adds 100000 words and forces further growth. The
  // temporary vector lives until the end of the full expression, so its data stays valid during
  // the call.
  for (int i = 0; i < 20000; i++) ui::replay_append(ui::kReplayClick, 3, std::vector<int16_t>{0, 1, 2}.data());
  EXPECT_LT(static_cast<size_t>(ui::replay_buffer.position) + 100, ui::replay_buffer.words.size());
}

TEST_F(InputLayer, PlaybackAndRecordingTogetherIsAnError) {
  script::play_state.playback = 1;
  EXPECT_EQ(exit_message([] { ui::init_replay_recording(); }),
            "!playback and recording of replay selected simultaneously");
  // The exit leaves init_replay_recording by an exception here, so the playback flag must have
  // been cleared before it.
  EXPECT_EQ(script::play_state.playback, 0);
  EXPECT_EQ(script::play_state.recording, 0);
}

TEST_F(InputLayer, MatchingNeedsStampAndType) {
  // Three records: a waiting key at stamp 0, the key 'x' at stamp 5 and the end record at stamp 7.
  play({0, 4, 5, 5, 'x', 7, 111});
  EXPECT_FALSE(ui::replay_record_matches(5));  // right stamp, wrong type
  EXPECT_TRUE(ui::replay_record_matches(4));
  script::play_state.replay_timestamp = 1;
  EXPECT_FALSE(ui::replay_record_matches(4));  // wrong stamp
  script::play_state.replay_timestamp = 0;
  EXPECT_EQ(ui::input_kbhit(), 1);
  EXPECT_EQ(script::play_state.replay_timestamp, 1);  // the advance adds one
  EXPECT_EQ(ui::input_kbhit(), 0);       // the next record is at stamp 5
  script::play_state.replay_timestamp = 5;
  EXPECT_EQ(ui::input_getch(), 'x');
  // Playback stops as soon as the advance reaches the end record; its stamp of 7 is not waited
  // for. Live polling resumes and the buffer is given up with it.
  EXPECT_EQ(script::play_state.playback, 0);  // the advance landed on the end record
  EXPECT_EQ(ui::mouse_polling_suspended, 0);
  EXPECT_FALSE(ui::replay_buffer.present);
}

TEST_F(InputLayer, TheEndRecordCountsOnlyOnAnAdvance) {
  // The end record is the first one, so nothing is consumed and no advance takes place. The
  // queries answer "no click" (-1) and "no key" (0) while playback stays on.
  play({100, 111});
  for (int i = 0; i < 5; i++) {
    ui::count_replay_frame();
    EXPECT_EQ(ui::input_mouse_click(), -1);
    EXPECT_EQ(ui::input_kbhit(), 0);
  }
  EXPECT_EQ(script::play_state.playback, 1);
}

TEST_F(InputLayer, GetchOutOfSync) {
  play({3, 5, 'x'});
  // Unlike input_kbhit, input_getch has no answer for "no key", so a missing record at the current
  // stamp ends the engine. In playback a caller asks input_kbhit first.
  EXPECT_EQ(exit_message([] { ui::input_getch(); }), "out of sync in playback in getch");
}

TEST_F(InputLayer, ClickOutOfSyncWhenARecordWasMissed) {
  play({2, 1, 0, 10, 10});
  script::play_state.replay_timestamp = 1;
  EXPECT_EQ(ui::input_mouse_click(), -1);
  // The unconsumed click at stamp 2 now lies behind the current stamp and could never match again.
  // A record still ahead, as at stamp 1 above, only means no click yet.
  script::play_state.replay_timestamp = 3;
  EXPECT_EQ(exit_message([] { ui::input_mouse_click(); }), "Playback error: out of sync");
}

TEST_F(InputLayer, ClickMovesTheMouseAndPollsOnce) {
  play({4, 1, 1, 120, 80, 9, 2, 30, 40, 20, 111});
  script::play_state.replay_timestamp = 4;
  EXPECT_EQ(ui::input_mouse_click(), 1);
  EXPECT_EQ(ui::mouse_x, 120);
  EXPECT_EQ(ui::mouse_y, 80);
  EXPECT_EQ(ui::mouse_polling_suspended, 1);
  // The device really moves, but polling is suspended, so the position from the click record has
  // to stay.
  mouse.move_to(0, 0);
  ui::input_mouse_update(5);  // no matching record: a live poll changes nothing
  EXPECT_EQ(ui::mouse_x, 120);
  script::play_state.replay_timestamp = 9;
  ui::input_mouse_update(5);
  EXPECT_EQ(ui::mouse_x, 30);
  EXPECT_EQ(ui::mouse_y, 40);
}

// Stamps wrap from 32767 to -32768; matching and the out-of-sync test go by
// the 16-bit difference.
TEST_F(InputLayer, StampWrap) {
  play({-32768, 1, 0, 5, 5, -32766, 4, 10, 5, 'z', 20, 111});
  // 32765 + 3 wraps to -32768, so the click lies ahead. Comparing the stamps as plain numbers
  // would take it for a missed record.
  script::play_state.replay_timestamp = 32765;
  EXPECT_EQ(ui::input_mouse_click(), -1);  // the record lies 3 stamps ahead
  ui::count_replay_frame();
  ui::count_replay_frame();
  ui::count_replay_frame();
  EXPECT_EQ(script::play_state.replay_timestamp, -32768);
  EXPECT_EQ(ui::input_mouse_click(), 0);
  // Consuming the click moved the stamp to -32767, and this frame moves it to -32766, where the
  // waiting key is recorded.
  ui::count_replay_frame();
  EXPECT_EQ(ui::input_kbhit(), 1);
  EXPECT_EQ(script::play_state.playback, 1);
  // The pending record is a key at stamp 10, two stamps back. The click query reports it although
  // the type is not its own: the test looks at the stamp alone.
  script::play_state.replay_timestamp = 12;
  EXPECT_EQ(exit_message([] { ui::input_mouse_click(); }), "Playback error: out of sync");
}

TEST_F(InputLayer, EscapeStopsPlaybackOtherKeysAreDropped) {
  play({0, 4, 1, 4, 2, 4});
  keys.type(1, 'q');
  EXPECT_EQ(ui::input_kbhit(), 1);  // the real key is dropped, the record gives one
  EXPECT_FALSE(keys.keypressed());
  keys.type(59, 27);
  // A record with the current stamp 1 is pending, yet Escape wins: the query reports no key,
  // playback ends and Escape itself is not handed on.
  EXPECT_EQ(ui::input_kbhit(), 0);
  EXPECT_EQ(script::play_state.playback, 0);
  keys.type(1, 'q');
  EXPECT_EQ(ui::input_kbhit(), 1);  // live again
}

TEST_F(InputLayer, KeyAndButtonStatesPersistBetweenRecords) {
  play({0, 6, 59, 0x0101, 1, 3, 1, -1, 2, 6, 200, 1, 9, 111});
  EXPECT_EQ(ui::input_key_state(58), 0);  // another index: not consumed
  EXPECT_EQ(ui::input_key_state(59), 1);  // the low byte of the state
  // The record is already used up, so this answer comes from the remembered state.
  EXPECT_EQ(ui::input_key_state(59), 1);
  EXPECT_EQ(ui::input_mouse_button_state(1), -1);
  EXPECT_EQ(ui::input_mouse_button_state(1), -1);
  EXPECT_EQ(ui::input_key_state(200), 0);  // out of the table: nothing read or written
  EXPECT_EQ(ui::input_mouse_button_state(5), 0);
  // Two records of 4 words were consumed. The third has the current stamp 2, but its key index 200
  // lies outside the table, so it stays where it is.
  EXPECT_EQ(ui::replay_buffer.position, 8);
}

TEST_F(InputLayer, WheelAndSpeech) {
  data::game_definition.options[data::kOptionMouseWheel] = 1;
  ui::init_replay_recording();
  script::play_state.recording = 1;
  EXPECT_EQ(ui::input_mouse_wheel(), 0);  // the wheel stays still by default
  EXPECT_EQ(ui::replay_buffer.position, 0);
  // A still wheel leaves no record, while a finished speech writes its stamp and type, hence the 2
  // words.
  EXPECT_EQ(ui::input_speech_done(), 1);  // no speech plays: done, and recorded
  EXPECT_EQ(ui::replay_buffer.position, 2);
  EXPECT_EQ(ui::replay_buffer.words[1], ui::kReplaySpeechDone);
  script::play_state.recording = 0;
  ui::replay_stop_playback();
  play({0, 7, -1, 1, 8, 2, 111});
  // The live answer would be 1, as above. Playback says 0 until the speech record's own stamp is
  // reached, which takes the wheel query's advance to stamp 1.
  EXPECT_EQ(ui::input_speech_done(), 0);  // stamp 0 holds the wheel: not done yet
  EXPECT_EQ(ui::input_mouse_wheel(), -1);
  EXPECT_EQ(ui::input_speech_done(), 1);
}

// A record cut by the end of the data is never read past the buffer.
TEST_F(InputLayer, CutRecordsEndPlayback) {
  // Each list starts with one whole key record. What follows is a lone stamp, a click without its
  // position, or nothing, and the advance onto it ends playback.
  for (auto words : std::vector<std::vector<int16_t>>{{0, 4, 1}, {0, 4, 1, 1, 0}, {0, 4}}) {
    play(words);
    EXPECT_EQ(ui::input_kbhit(), 1);
    EXPECT_EQ(ui::input_mouse_click(), -1);
    EXPECT_EQ(script::play_state.playback, 0) << words.size();
  }
  // Here the cut record is the first one. No advance lands on it, so playback stays on, just as
  // with a leading end record.
  play({0, 1, 0, 10});
  EXPECT_EQ(ui::input_mouse_click(), -1);  // too short to be a click
  EXPECT_EQ(script::play_state.playback, 1);
}

// The folder part is dropped, the rest is cut at its first dot and ".qvr" is added: "game.dat.x"
// becomes "game.qvr". When nothing is left, as for ".." or "dir/", the name is "Untitled".
TEST(ReplayName, PlainNamesInTheCurrentFolder) {
  struct Case {
    const char* typed;
    const char* name;
  } cases[] = {
      {"", "Untitled.qvr"},        {"game", "game.qvr"},       {"game.dat.x", "game.qvr"},
      {"../../etc/passwd", "passwd.qvr"}, {"/tmp/x.qvr", "x.qvr"}, {"c:\\dos\\a", "a.qvr"},
      {"..", "Untitled.qvr"},      {"dir/", "Untitled.qvr"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::replay_output_name(c.typed), c.name) << c.typed;
  EXPECT_LT(ui::replay_output_name(std::string(600, 'a')).size(), 256u);
}

TEST_F(InputLayer, RecordThenPlayBackThroughTheFile) {
  testkit::TempDir dir;
  // The replay is written under a plain name in the current folder, so the test moves into its own
  // temporary one.
  testkit::ScopedChdir cd(dir.path());
  script::play_state.random_seed = 99;
  ui::init_replay_recording();
  script::play_state.recording = 1;
  // Drawn right after the recording was set up; the same number must come first again once the
  // replay is opened.
  int32_t first = platform::random_next();
  keys.type(1, 'k');
  ui::count_replay_frame();
  ui::input_kbhit();
  ui::input_getch();
  ui::count_replay_frame();
  mouse.press(0);
  ui::input_mouse_click();
  ui::stop_replay_recording();  // no text window to ask in: the default name
  EXPECT_EQ(script::play_state.recording, 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(data::read_whole_file(dir.file("Untitled.qvr"), bytes));

  ui::reset_input_layer();
  ui::set_input_environment(&env);
  snprintf(ui::replay_file_name, sizeof ui::replay_file_name, "Untitled.qvr");
  script::play_state.playback = 1;
  EXPECT_FALSE(ui::open_replay_playback());
  EXPECT_EQ(script::play_state.random_seed, 99);
  EXPECT_EQ(platform::random_next(), first);
  EXPECT_EQ(ui::mouse_polling_suspended, 1);
  // The frame counts must repeat those of the recording: one frame leads to the key at stamp 1,
  // its character follows at 2, and one more frame leads from 3 to the click at 4.
  ui::count_replay_frame();
  ASSERT_EQ(ui::input_kbhit(), 1);
  EXPECT_EQ(ui::input_getch(), 'k');
  ui::count_replay_frame();
  EXPECT_EQ(ui::input_mouse_click(), 0);
  EXPECT_EQ(script::play_state.playback, 0);  // the end record
}

// Writes replay bytes to a file of the test's own folder and opens it for playback. The returned
// text is the exit message; "" may also mean that the file was turned down with only a message
// box, so tests check the playback flag as well.
class ReplayReading : public InputLayer {
 protected:
  std::string open(const testkit::ReplaySpec& spec) { return open_bytes(testkit::build_replay(spec)); }
  std::string open_bytes(const std::vector<uint8_t>& bytes) {
    data::DataWriter w;
    w.bytes(bytes);
    EXPECT_TRUE(w.save(dir.file("r.qvr")));
    snprintf(ui::replay_file_name, sizeof ui::replay_file_name, "%s", dir.file("r.qvr").c_str());
    // The flag is set before opening, as a request for playback; a file without the right
    // signature clears it again.
    script::play_state.playback = 1;
    return exit_message([] { ui::open_replay_playback(); });
  }
  testkit::TempDir dir;
};

TEST_F(ReplayReading, Formats) {
  testkit::ReplaySpec s;
  s.record(1, 4).record(2, 5, {65});
  // The same records must come out of each supported format. Format 3 stores a word count, while
  // formats 1 and 2 let the records run to the end of the file.
  for (int format : {1, 2, 3}) {
    s.format = format;
    EXPECT_EQ(open(s), "") << format;
    EXPECT_EQ(script::play_state.playback, 1);
    EXPECT_EQ(ui::replay_buffer.words, s.words) << format;
    EXPECT_EQ(script::play_state.random_seed, 42);
    ui::replay_stop_playback();
  }
  // Formats 1 and 2: the rest of the file, an odd last byte dropped.
  s.format = 2;
  std::vector<uint8_t> bytes = testkit::build_replay(s);
  bytes.push_back(9);
  EXPECT_EQ(open_bytes(bytes), "");
  EXPECT_EQ(ui::replay_buffer.words, s.words);
}

TEST_F(ReplayReading, TheEngineWriterMatchesTheTestkitWriter) {
  testkit::ReplaySpec s;
  s.format = 3;
  s.record(0, 4).record(3, 111);
  s.has_start_state = 1;
  s.start_state = {9, 8, 7};
  // The fields are filled by position, so their order must follow the declaration of ReplayHeader.
  ui::ReplayHeader h{s.version, s.format, s.game_name, s.game_id, s.length, s.description, s.seed};
  data::DataWriter w;
  ui::write_replay_file(w, h, s.words, &s.start_state);
  EXPECT_EQ(w.data(), testkit::build_replay(s));
  // Hand-made bytes of a format 1 file: signature, version, format, seed, words.
  std::vector<uint8_t> hand = {'Q', 'A', 'V', 'R', 'e', 'c', 'o', 'r', 'd', 'i', 'n', 'g', '2', '.', '6', '1',
                               '.', '7', '4', '7', 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 4, 0};
  // After the 12 signature bytes and the zero-ended version come format 1 and seed 5 as four bytes
  // each, low byte first, then the words 0 and 4. There is no game name or id in these bytes.
  EXPECT_EQ(open_bytes(hand), "");
  EXPECT_EQ(script::play_state.random_seed, 5);
  EXPECT_EQ(ui::replay_buffer.words, (std::vector<int16_t>{0, 4}));
}

TEST_F(ReplayReading, Errors) {
  struct Case {
    const char* what;
    std::function<void(testkit::ReplaySpec&)> change;
    std::string message;
  } cases[] = {
      {"old", [](testkit::ReplaySpec& s) { s.version = "1.9"; }, "!Replay file is from an old version of QAV"},
      {"empty version", [](testkit::ReplaySpec& s) { s.version = ""; }, "!Replay file is from an old version of QAV"},
      {"incompatible", [](testkit::ReplaySpec& s) { s.version = "2.55.552"; },
       "!Replay file was recorded with an older incompatible version"},
      {"format 0", [](testkit::ReplaySpec& s) { s.format = 0; }, "!Unsupported Replay file version"},
      {"format 4", [](testkit::ReplaySpec& s) { s.format = 4; }, "!Unsupported Replay file version"},
      {"game", [](testkit::ReplaySpec& s) { s.game_name = "Other"; },
       "!This replay is meant for the game 'Other' and will not work correctly with this game."},
      {"id", [](testkit::ReplaySpec& s) { s.game_id = 1; },
       "!This replay is meant for the game 'Test Game' and will not work correctly with this game."},
      {"count beyond the file",
       [](testkit::ReplaySpec& s) {
         s.format = 3;
         // 8 bytes follow the count in the file, which leaves room for at most 8 / 2 = 4 words.
         s.word_count = 100;
       },
       "!Replay file is damaged: @ at offset 54: replay record word count 100 is beyond 0..4 (2 bytes each, 8 left)"},
      {"negative count",
       [](testkit::ReplaySpec& s) {
         s.format = 3;
         // A negative count has to be refused as well, before it is used as a size.
         s.word_count = -2;
       },
       "!Replay file is damaged: @ at offset 54: replay record word count -2 is beyond 0..4 (2 bytes each, 8 left)"},
      {"start state not restored",
       [](testkit::ReplaySpec& s) {
         s.format = 3;
         s.has_start_state = 1;
       },
       "!Error running replay... could be incorrect game version"},
  };
  for (const Case& c : cases) {
    // A fresh spec for each case, so that one change does not carry over into the next.
    testkit::ReplaySpec s;
    s.record(1, 4);
    c.change(s);
    // The reader names the replay file ("@" in the table) and the offset.
    std::string expected = c.message;
    if (size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, dir.file("r.qvr"));
    EXPECT_EQ(open(s), expected) << c.what;
    ui::replay_stop_playback();
  }
}

TEST_F(ReplayReading, CutFilesAreCleanErrors) {
  testkit::ReplaySpec s;
  s.format = 3;
  s.record(1, 4).record(2, 5, {65});
  std::vector<uint8_t> whole = testkit::build_replay(s);
  // Tries each proper prefix of the file, from no bytes to all but the last one. Once the 12
  // signature bytes are there, a cut at whatever place must end in an error message and not in a
  // playback of partial data.
  for (size_t n = 0; n < whole.size(); n++) {
    std::string m = open_bytes(std::vector<uint8_t>(whole.begin(), whole.begin() + n));
    if (n < 12) {
      EXPECT_EQ(m, "") << n;  // no signature: a message box, playback off
      EXPECT_EQ(script::play_state.playback, 0);
    } else {
      EXPECT_FALSE(m.empty()) << n;
    }
    ui::replay_stop_playback();
  }
}

TEST_F(ReplayReading, WrongSignatureOnlyShowsAMessage) {
  testkit::ReplaySpec s;
  s.signature = "QAVRecordinX";
  // The message box text goes to stderr in these tests, so it is captured there and must appear
  // exactly once.
  testing::internal::CaptureStderr();
  EXPECT_EQ(open(s), "");
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(script::play_state.playback, 0);
  EXPECT_EQ(occurrences(shown, "ERROR: Invalid recorded data file\n"), 1) << shown;
}

TEST_F(ReplayReading, ADifferentVersionWarnsAndReseeds) {
  testkit::ReplaySpec s;
  s.version = "2.60.1";
  s.record(0, 4);
  // Any nonzero stamp would do; it makes the reset to 0 by opening the replay visible.
  script::play_state.replay_timestamp = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(open(s), "");
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(shown, "Warning! replay is from a different version of QAV (2.60.1) - it may not work properly.\n"), 1)
      << shown;
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("ERROR")));
  EXPECT_EQ(data::game_definition.options[data::kOptionDisplayAsSpeech], 1);  // restored
  EXPECT_EQ(script::play_state.playback, 1);
  EXPECT_EQ(script::play_state.replay_timestamp, 0);
}

TEST_F(InputLayer, StartRecordingCommandAndMidGameStart) {
  EXPECT_EQ(exit_message([] { ui::script_StartRecording(); }), "!StartRecording: not et suppotreD");
  ui::start_recording_requested = 1;
  EXPECT_FALSE(ui::start_replay_recording());  // no saved-game writer: no recording
  EXPECT_EQ(script::play_state.recording, 0);
  // The request is cleared even though the recording could not start, so it does not stay pending.
  EXPECT_EQ(ui::start_recording_requested, 0);
}

}  // namespace
