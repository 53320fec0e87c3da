/*
 * Runs the general script commands directly and checks their results, their limits and the
 * messages they end the game with. Commands that work on strings take 32-bit script memory
 * addresses, so the fixture allocates buffers there and reads results back through host pointers.
 * A bad argument ends the game through the exit handler in base; the tests install a throwing one,
 * which turns that end into an exception whose text can be compared. Much of the state is global,
 * so tests put back what they change before the next one runs.
 */
#include "core/general_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "platform/keyboard.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "ui/input.h"
#include "world/move_list.h"
#include "platform/random.h"
#include "script/script_memory.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"

namespace {

// Turns the end of the game into a value: the throwing handler raises EngineExit, and quit() hands
// back its message. The text "returned" means that QuitGame came back to its caller.
class QuitGameTest : public ::testing::Test {
 protected:
  void SetUp() override { base::set_throwing_exit_handler(); }
  void TearDown() override { base::set_exit_handler(nullptr); }
  static std::string quit(int ask) {
    try {
      core::QuitGame(ask);
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "returned";
  }
};

// The question itself, answered both ways, is in the standard dialogs' tests;
// here: no question without ask, and none while nothing can be shown yet.
TEST_F(QuitGameTest, QuitsWithoutAQuestionWhenNoneCanBeAsked) {
  // A precondition rather than a result: with a back buffer left by another test, QuitGame(1)
  // could put its question instead of ending at once.
  ASSERT_EQ(gfx::back_buffer, nullptr);
  EXPECT_EQ(quit(0), "|You have exited.");
  EXPECT_EQ(quit(1), "|You have exited.");
}

}  // namespace

// The maximum is part of the range, so Random(6) has seven possible values, 0 to 6. A maximum
// below zero gives 0 and is no fatal error.
TEST(RandomCommand, StaysInRangeAndFollowsTheSeed) {
  platform::random_seed(1234);
  std::vector<int> first;
  for (int i = 0; i < 200; i++) {
    int v = core::Random(6);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 6);
    first.push_back(v);
  }
  // The same seed must replay the same 200 values, so nothing else may draw from the generator
  // between here and the end of the loop.
  platform::random_seed(1234);
  for (int i = 0; i < 200; i++) EXPECT_EQ(core::Random(6), first[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(core::Random(0), 0);
  int big = core::Random(2147483647);  // max + 1 does not overflow
  EXPECT_GE(big, 0);
  EXPECT_EQ(core::Random(-1), 0);
  EXPECT_EQ(core::Random(-100), 0);
}

namespace {

// Owns two 200-byte buffers in the General pool of script memory. Tests name them by index, 0 or
// 1, and pass their script addresses to the commands.
class GeneralCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    for (int i = 0; i < 2; i++) buffers[i] = script::script_memory().allocate(script::ScriptPool::General, 200);
  }
  void TearDown() override {
    for (uint32_t a : buffers) script::script_memory().release(script::ScriptPool::General, a);
    base::set_exit_handler(nullptr);
  }
  // Copies the text with its NUL and returns the buffer's script address in the signed form the
  // commands take. The address stays the same however often the buffer is refilled.
  int32_t put(int i, const std::string& text) {
    std::memcpy(script::script_memory().host(buffers[i]), text.c_str(), text.size() + 1);
    return static_cast<int32_t>(buffers[i]);
  }
  // Reads up to the first NUL, so leftovers of a longer earlier text do not show.
  std::string get(int i) { return reinterpret_cast<const char*>(script::script_memory().host(buffers[i])); }
  uint32_t buffers[2] = {};
};

TEST_F(GeneralCommands, GameOptionsInRange) {
  const int old = core::SetGameOption(2, 7);
  EXPECT_EQ(core::GetGameOption(2), 7);
  // SetGameOption returns the value it replaces, so this line restores the option and also proves
  // that the 7 was stored.
  EXPECT_EQ(core::SetGameOption(2, old), 7);
  core::SetGameOption(99, 1);  // accepted
  EXPECT_EQ(core::GetGameOption(99), 1);
  core::SetGameOption(99, 0);
  // 0 and -1 lie below the accepted numbers, 31 and 98 in the gap before 99, and 100 just above
  // it. Setter and getter must refuse the same numbers, each under its own name.
  for (int bad : {0, 31, 98, 100, -1}) {
    EXPECT_EQ(testkit::fatal_message_of([&] { core::SetGameOption(bad, 1); }), "!SetGameOption: invalid option specified")
        << bad;
    EXPECT_EQ(testkit::fatal_message_of([&] { core::GetGameOption(bad); }), "!GetGameOption: invalid option specified")
        << bad;
  }
}

// The sum is held at the ends of the int range instead of wrapping. INT_MAX - 1 plus INT_MAX stops
// at INT_MAX; adding INT_MIN to that is exact and gives -1; adding INT_MIN once more would pass
// the lower end and stops at INT_MIN.
TEST_F(GeneralCommands, TheScoreHoldsAtTheEndsOfItsRange) {
  script::play_state.score_sound = 0;
  script::play_state.score = INT_MAX - 1;
  core::GiveScore(INT_MAX);
  EXPECT_EQ(script::play_state.score, INT_MAX);
  core::GiveScore(INT_MIN);
  EXPECT_EQ(script::play_state.score, -1);
  core::GiveScore(INT_MIN);
  EXPECT_EQ(script::play_state.score, INT_MIN);
  script::play_state.score = 0;
}

// Asking about an expired timer uses the expiry up: the first question answers 1, the second 0.
// Timer 3 set to 1 counts as expired at once, while timer 20 set to 5 is still running. Timers 1
// to 20 are valid, so 0 and 21 are the nearest bad numbers.
TEST_F(GeneralCommands, TimersExpireOnceAndNumbersAreChecked) {
  core::SetTimer(3, 1);
  EXPECT_EQ(core::IsTimerExpired(3), 1);
  EXPECT_EQ(core::IsTimerExpired(3), 0);
  core::SetTimer(20, 5);
  EXPECT_EQ(core::IsTimerExpired(20), 0);
  core::SetTimer(20, 0);
  for (int bad : {0, 21, -3}) {
    EXPECT_EQ(testkit::fatal_message_of([&] { core::SetTimer(bad, 1); }), "!StartTimer: invalid timer number") << bad;
    EXPECT_EQ(testkit::fatal_message_of([&] { core::IsTimerExpired(bad); }), "!IsTimerExpired: invalid timer number")
        << bad;
  }
  EXPECT_EQ(testkit::fatal_message_of([] { core::GetTime(6); }), "!GetTime: invalid parameter passed");
  // The clock differs from run to run, so only bounds can be checked here.
  EXPECT_GE(core::GetTime(5), 1);
  EXPECT_LE(core::GetTime(5), 12);
  EXPECT_GT(core::GetRawTime(), 1700000000);
}

TEST_F(GeneralCommands, StringConversions) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"42", 42}, {"  -17 apples", -17}, {"+3", 3}, {"x9", 0}, {"", 0}, {"99999999999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(core::StringToInt(c.text), c.value) << c.text;
  EXPECT_EQ(core::StrGetCharAt("abc", 1), 'b');
  // Reading at the length or before the start gives 0, whereas StrSetCharAt treats a position
  // beyond the length as fatal.
  EXPECT_EQ(core::StrGetCharAt("abc", 3), 0);
  EXPECT_EQ(core::StrGetCharAt("abc", -1), 0);
  // 0xE9 is 233, and 233 - 256 = -23.
  EXPECT_EQ(core::StrGetCharAt("\xe9", 0), -23);  // a signed byte
}

TEST_F(GeneralCommands, StringBuffers) {
  // Both addresses serve the whole test; later put() calls refill the second buffer behind b,
  // which is why their result is dropped.
  const int32_t a = put(0, "hello"), b = put(1, " world");
  core::StrCat(a, b);
  EXPECT_EQ(get(0), "hello world");
  core::StrSetCharAt(a, 11, '!');  // at the length: the string grows
  EXPECT_EQ(get(0), "hello world!");
  core::StrSetCharAt(a, 0, 'J');
  EXPECT_EQ(get(0), "Jello world!");
  // The string now has 12 characters, so index 12 would still append, but 13 would leave a gap.
  EXPECT_EQ(testkit::fatal_message_of([&] { core::StrSetCharAt(a, 13, 'x'); }),
            "!StrSetCharAt: tried to write past end of string");
  core::StrToUpperCase(a);
  EXPECT_EQ(get(0), "JELLO WORLD!");
  put(1, "world");
  // The lower-case "world" is found in "JELLO WORLD!" at 6, so the search ignores case.
  EXPECT_EQ(core::StrContains(a, b), 6);
  core::StrToLowerCase(a);
  EXPECT_EQ(get(0), "jello world!");
  put(1, "moon");
  EXPECT_EQ(core::StrContains(a, b), -1);
  core::StrCopy(a, b);
  EXPECT_EQ(get(0), "moon");

  // Destinations keep their last byte a NUL: 199 characters at most.
  put(1, std::string(250, 'x'));
  core::StrCopy(a, b);
  EXPECT_EQ(get(0), std::string(199, 'x'));
  put(1, "yy");
  // Appending to a full buffer changes nothing and is not an error.
  core::StrCat(a, b);
  EXPECT_EQ(get(0), std::string(199, 'x'));
  // Index 199 is the string's length, where a character could normally be appended, but it is also
  // the buffer's last byte, kept for the NUL.
  EXPECT_EQ(testkit::fatal_message_of([&] { core::StrSetCharAt(a, 199, 'z'); }),
            "!StrSetCharAt: tried to write past end of string");

  // Small numbers such as 100 and 4096 count as null too, which catches a script that passes an
  // int where a buffer belongs.
  const std::string null_string =
      "!String argument was null: make sure you pass a string, not an int, as a buffer";
  EXPECT_EQ(testkit::fatal_message_of([&] { core::StrCat(a, 0); }), null_string);
  EXPECT_EQ(testkit::fatal_message_of([&] { core::StrCopy(100, b); }), null_string);
  EXPECT_EQ(testkit::fatal_message_of([&] { core::StrContains(a, 4096); }), null_string);
  EXPECT_EQ(testkit::fatal_message_of([] { core::StrToUpperCase(0); }), null_string);
}

}  // namespace

namespace {

// Debug 5 draws the player's walk over the room, stage i in game colour
// i + 1: at hi-colour, numbers from 32 up are 16-bit colours, not palette
// entries.
TEST(DebugRoute, StagesAreDrawnInGameColours) {
  base::set_throwing_exit_handler();
  testkit::start_allegro_headless();
  // Enough stages for the colour numbers to pass 32, where a plain number and a palette entry part
  // ways.
  constexpr int kStages = 40;
  gfx::BitmapPtr display(create_bitmap_ex(32, 4 * kStages + 8, 30));
  const int room = makecol32(1, 2, 3);  // no stage has this colour
  clear_to_color(display.get(), room);
  BITMAP* const old_screen = screen;
  screen = display.get();
  BITMAP* const old_mask = data::current_room.walkable_mask;
  // The mask has the display's size, and with multipliers of 1 and a viewport at 0 the room and
  // screen coordinates coincide.
  gfx::BitmapPtr mask(create_bitmap_ex(8, display->w, display->h));
  data::current_room.walkable_mask = mask.get();
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
  gfx::viewport_x = gfx::viewport_y = 0;
  data::Character chars[1] = {};
  chars[0].walking = 1;
  script::characters = chars;
  data::game_definition.character_count = 1;
  data::game_definition.player_character = 0;
  // The character's walking value of 1 is the index of its move list, so the two must agree.
  world::MoveList& m = world::move_lists[1];
  m = world::MoveList{};
  m.numstage = kStages;
  // A position packs x into the high 16 bits and y into the low ones. Stage 2 is at (8, 1) and
  // stage 3 at (12, 28), so the route zigzags and its lines cross the columns between the points.
  for (int k = 0; k < kStages; k++) m.pos[k] = (4 * k) << 16 | (k % 2 ? 28 : 1);
  script::play_state.debug_mode = 1;
  testkit::NoGameEnvironment env;
  platform::ScriptedKeySource keys;
  ui::reset_input_layer();
  ui::set_input_environment(&env);
  platform::set_key_source(&keys);
  keys.type(67, 13);  // the key that ends the picture

  core::Debug(5, 0);

  // The line of stage k runs from x = 4k to 4k + 4, so column 4k + 2 meets that line alone. 40
  // points make 39 lines, hence k + 1. Stage 31 is the first with colour number 32.
  for (int k = 0; k + 1 < kStages; k++) {
    int found = -1;
    for (int y = 0; y < display->h && found < 0; y++)
      if (getpixel(display.get(), 4 * k + 2, y) != room) found = getpixel(display.get(), 4 * k + 2, y);
    EXPECT_EQ(found, gfx::colour_number_at_depth(32, k + 1)) << "stage " << k;
  }
  // The key source, the environment, the characters and the mask are locals, so the globals must
  // let go of them before the test returns.
  platform::set_key_source(nullptr);
  ui::set_input_environment(nullptr);
  ui::reset_input_layer();
  script::play_state.debug_mode = 0;
  m = world::MoveList{};
  script::characters = nullptr;
  data::game_definition.character_count = 0;
  data::current_room.walkable_mask = old_mask;
  screen = old_screen;
  base::set_exit_handler(nullptr);
}

}  // namespace
