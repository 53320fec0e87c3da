#include "audio/channels.h"

#include "audio/music.h"
#include "audio/sound_config.h"
#include "base/fatal.h"
#include "platform/frame_clock.h"

namespace audio {

SOUNDCLIP* sound_channels[kSoundChannels] = {};

void StopChannel(int channel) {
  if (channel < 0 || channel >= kSoundChannels) return;
  SOUNDCLIP* c = sound_channels[channel];
  sound_channels[channel] = nullptr;
  free_clip(c);
}

void poll_playing_clips() {
  for (SOUNDCLIP* c : sound_channels) {
    if (c && !c->done) c->poll();
  }
  // A module's stream is fed here too: a clip that is done is not polled.
  module_poll();
}

void poll_sound_channels() {
  poll_playing_clips();
  if (sound_host().take_abort_request()) base::shutdown_with_message("||exit!");
  platform::MusicRestoreCountdown& r = platform::music_restore_countdown;
  if (r.counter.load() > r.target) {
    update_music_volume();
    r.counter.store(0);
    r.target = 0;
  }
}

}  // namespace audio
