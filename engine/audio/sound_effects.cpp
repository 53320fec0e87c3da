#include "audio/sound_effects.h"

#include "base/not_built.h"

namespace audio {

void play_sound_on_free_channel(int, int) { QAV_NOT_BUILT("audio::play_sound_on_free_channel"); }

}  // namespace audio
