#include "audio/music.h"

#include "base/not_built.h"

namespace audio {

void play_music(int /*music*/) { QAV_NOT_BUILT("audio::play_music"); }

void update_music_volume() { QAV_NOT_BUILT("audio::update_music_volume"); }

void stop_current_music() { QAV_NOT_BUILT("audio::stop_current_music"); }

void update_sound_and_music() { QAV_NOT_BUILT("audio::update_sound_and_music"); }

}  // namespace audio
