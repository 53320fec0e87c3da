// What the sound part is told of the machine and asks of the engine above it:
// the setup's sound choices (filled by start-up once the sound system runs)
// and one host for the two questions that only the engine can answer.
#pragma once

#include <string>

namespace audio {

struct SoundConfig {
  int midi_driver = -1;  // the setup's MIDI driver; 0 none (no music is played)
  bool mp3_player_on = true;
  bool module_player_on = true;
  bool no_music = false;           // "-nomusic"
  bool no_effects = false;         // "-nosound", or the setup chose no digital sound
  std::string music_archive_name;  // the music archive's file name, no directory
};
extern SoundConfig sound_config;

class SoundHost {
 public:
  virtual ~SoundHost() = default;
  // True once when the window's close button was pressed; clears the request
  // (the caller then ends the game).
  virtual bool take_abort_request() = 0;
  // Game frames a second.
  virtual int game_speed_fps() = 0;
};
// The core installs its host; sound asked for either answer before that is
// a fatal error (null takes the host away again).
void set_sound_host(SoundHost* host);
SoundHost& sound_host();

}  // namespace audio
