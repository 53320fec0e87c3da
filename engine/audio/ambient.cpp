#include "audio/ambient.h"

#include "base/not_built.h"

namespace audio {

void stop_ambient_sound(int /*channel*/) { QAV_NOT_BUILT("audio::stop_ambient_sound"); }

void update_ambient_volume() { QAV_NOT_BUILT("audio::update_ambient_volume"); }

}  // namespace audio
