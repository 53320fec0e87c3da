#include "audio/ambient.h"

#include "base/not_built.h"

namespace audio {

void update_ambient_volume() { QAV_NOT_BUILT("audio::update_ambient_volume"); }

}  // namespace audio
