#include "audio/sound_effects.h"

#include "base/not_built.h"

namespace audio {

void reset_channel_sound_numbers() { QAV_NOT_BUILT("audio::reset_channel_sound_numbers"); }

}  // namespace audio
