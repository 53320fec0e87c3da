#include "audio/sound_config.h"

namespace audio {

SoundConfig sound_config;

namespace {

class StandInHost : public SoundHost {
 public:
  bool take_abort_request() override { return false; }
  int game_speed_fps() override { return 40; }
};

StandInHost stand_in;
SoundHost* host = &stand_in;

}  // namespace

void set_sound_host(SoundHost* h) { host = h ? h : &stand_in; }
SoundHost& sound_host() { return *host; }

}  // namespace audio
