#include "audio/cd_audio.h"

#include "base/not_built.h"

namespace audio {

int detect_cd_audio() {
  QAV_NOT_BUILT("audio::detect_cd_audio");
  return -1;  // no drive
}

void stop_cd_audio() { QAV_NOT_BUILT("audio::stop_cd_audio"); }

}  // namespace audio
