#include "audio/music.h"

#include "base/not_built.h"

namespace audio {

void update_sound_and_music() { QAV_NOT_BUILT("audio::update_sound_and_music"); }

void play_music(int) { QAV_NOT_BUILT("audio::play_music"); }

void update_music_volume() { QAV_NOT_BUILT("audio::update_music_volume"); }

}  // namespace audio
