#include "audio/channels.h"

#include "base/not_built.h"

namespace audio {

void poll_playing_clips() { QAV_NOT_BUILT("audio::poll_playing_clips"); }

void poll_sound_channels() { QAV_NOT_BUILT("audio::poll_sound_channels"); }

}  // namespace audio
