// The few fields of the game state record that start-up writes before that
// record exists. The game state record (the "game" data symbol in script
// memory) is built by a later issue; when it lands these move into it and
// this header goes.
#pragma once

#include <cstdint>

struct PlayStateStartFields {
  int32_t recording = 0;
  int32_t playback = 0;
  int32_t takeover_data = 0;
  char takeover_from[50] = {0};
  int32_t voice_mode = 0;
  int32_t music_vox_available = 0;
  int32_t random_seed = 0;
  int16_t replay_timestamp = 0;
};

extern PlayStateStartFields play_state_start;
