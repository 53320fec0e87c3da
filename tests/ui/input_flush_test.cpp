// Reading away the pending keys and clicks through the input layer: live, in
// a recording, and in that recording's playback, which must make the same
// reads at the same stamps and leave the game's own input where it was.
#include "ui/input_flush.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "script/play_state.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "world/room.h"

namespace {

struct NoGameState : ui::InputEnvironment {
  int loop_counter() override { return 0; }
  bool write_game_state(const std::string&) override { return false; }
  bool restore_game_state(FILE*, const std::string&) override { return false; }
};

class InputFlush : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    ui::reset_input_layer();
    ui::mouse_reset_state();
    ui::set_input_environment(&env);
    platform::set_mouse_device(&mouse);
    platform::set_key_source(&keys);
    ui::mouse_set_screen_size(320, 200);
    ui::mouse_set_limits(0, 0, 319, 199);
    data::game_definition.reset();
    world::displayed_room = 1;
  }
  void TearDown() override {
    ui::reset_input_layer();
    ui::mouse_reset_state();
    platform::set_mouse_device(nullptr);
    platform::set_key_source(nullptr);
    data::game_definition.reset();
    world::displayed_room = world::kNoRoomYet;
    base::set_exit_handler(nullptr);
  }
  void play(std::vector<int16_t> words) {
    script::play_state.playback = 1;
    ui::replay_buffer.words = std::move(words);
    ui::replay_buffer.present = true;
    ui::replay_buffer.position = 0;
    script::play_state.replay_timestamp = 0;
    ui::mouse_polling_suspended = 1;
  }
  NoGameState env;
  platform::ScriptedMouseDevice mouse;
  platform::ScriptedKeySource keys;
};

TEST_F(InputFlush, LiveKeysAndClicksAreReadAway) {
  keys.type(1, 'a');
  keys.type(47, 0);  // F1, a key without a character
  mouse.press(0);
  mouse.press(1, 2);
  ui::flush_pending_input();
  EXPECT_FALSE(keys.keypressed());
  EXPECT_EQ(ui::input_mouse_click(), -1);
  EXPECT_EQ(script::play_state.replay_timestamp, 0);  // nothing recorded
  ui::flush_pending_input();                          // nothing pending: nothing happens
  EXPECT_FALSE(keys.keypressed());
}

// What a recording holds of the flush, and its playback: the same records
// consumed, the game's next key still to come.
TEST_F(InputFlush, ARecordingPlaysBackTheSameReads) {
  ui::init_replay_recording();
  script::play_state.recording = 1;
  keys.type(1, 'a');
  keys.type(2, 'b');
  mouse.move_to(200, 80);
  ui::input_mouse_update(ui::kInputMousePoll);  // stamp 0: the mouse at (100, 80)
  mouse.press(0);
  ui::flush_pending_input();
  // The game goes on: a frame later it reads a key of its own.
  ui::count_replay_frame();
  keys.type(3, 'c');
  ASSERT_EQ(ui::input_kbhit(), 1);
  ASSERT_EQ(ui::input_getch(), 'c');
  const std::vector<int16_t> expect = {0, 2, 100, 80,     1, 4, 2, 5, 'a', 3, 4, 4, 5, 'b',
                                       5, 1, 0, 100, 80, 7, 4, 8, 5, 'c'};
  ASSERT_EQ(ui::replay_buffer.position, static_cast<int>(expect.size()));
  std::vector<int16_t> words(ui::replay_buffer.words.begin(), ui::replay_buffer.words.begin() + expect.size());
  EXPECT_EQ(words, expect);
  script::play_state.recording = 0;

  words.insert(words.end(), {9, 111});
  play(words);
  keys.type(4, 'x');  // the player's keys do nothing during playback
  ui::input_mouse_update(ui::kInputMousePoll);
  ui::flush_pending_input();
  EXPECT_EQ(script::play_state.replay_timestamp, 6);
  EXPECT_EQ(ui::replay_buffer.position, 19);
  EXPECT_EQ(ui::mouse_x, 100);
  ui::count_replay_frame();
  ASSERT_EQ(ui::input_kbhit(), 1);
  EXPECT_EQ(ui::input_getch(), 'c');
  EXPECT_EQ(script::play_state.playback, 0);  // the end record
}

// A replayed key code 0 is the first half of an extended key: its second
// read follows it at once.
TEST_F(InputFlush, APlayedBackZeroCodeReadsItsSecondHalf) {
  play({0, 4, 1, 5, 0, 2, 5, 377, 3, 4, 4, 5, 'z', 10, 4});
  ui::flush_pending_input();
  EXPECT_EQ(ui::replay_buffer.position, 13);
  EXPECT_EQ(script::play_state.replay_timestamp, 5);
  EXPECT_EQ(script::play_state.playback, 1);
}

}  // namespace
