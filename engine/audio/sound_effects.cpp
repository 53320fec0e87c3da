#include "audio/sound_effects.h"

#include "base/not_built.h"

namespace audio {

void play_sound_on_free_channel(int, int) { QAV_NOT_BUILT("audio::play_sound_on_free_channel"); }

void PlaySound(int) { QAV_NOT_BUILT("audio::PlaySound"); }

void reset_channel_sound_numbers() { QAV_NOT_BUILT("audio::reset_channel_sound_numbers"); }

}  // namespace audio
