// Reading away the pending keys and clicks through the input layer: live, in
// a recording, and in that recording's playback, which must make the same
// reads at the same stamps and leave the game's own input where it was.
#include "ui/input_flush.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/fatal.h"
#include "script/play_state.h"
#include "tests/ui/input_fixture.h"
#include "ui/input.h"
#include "world/room.h"

namespace {

class InputFlush : public uitest::InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    world::displayed_room = 1;
  }
  void TearDown() override {
    world::displayed_room = world::kNoRoomYet;
    InputFixture::TearDown();
  }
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
