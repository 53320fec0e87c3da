// The input layer over scripted devices: no game state behind it, a 320x200
// screen, and replays played straight from memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "script/play_state.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "world/room.h"

namespace uitest {

// The core's side: no saved-game writer, so no start state is written or
// restored.
struct TestEnv : ui::InputEnvironment {
  int loops = 0;
  int loop_counter() override { return loops; }
  bool write_game_state(const std::string&) override { return false; }
  bool restore_game_state(FILE*, const std::string&) override { return false; }
};

class InputFixture : public ::testing::Test {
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
  }
  void TearDown() override {
    ui::reset_input_layer();
    ui::mouse_reset_state();
    platform::set_mouse_device(nullptr);
    platform::set_key_source(nullptr);
    data::game_definition.reset();
    base::set_exit_handler(nullptr);
  }
  // Starts playback of the given words straight from memory.
  void play(std::vector<int16_t> words) {
    script::play_state.playback = 1;
    ui::replay_buffer.words = std::move(words);
    ui::replay_buffer.present = true;
    ui::replay_buffer.position = 0;
    script::play_state.replay_timestamp = 0;
    ui::mouse_polling_suspended = 1;
  }
  TestEnv env;
  platform::ScriptedMouseDevice mouse;
  platform::ScriptedKeySource keys;
};

}  // namespace uitest
