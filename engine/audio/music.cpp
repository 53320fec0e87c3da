#include "audio/music.h"

#include "base/not_built.h"

namespace audio {

void stop_current_music() { QAV_NOT_BUILT("audio::stop_current_music"); }

}  // namespace audio
