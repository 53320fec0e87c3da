#include "audio/speech.h"

#include "base/not_built.h"

namespace audio {

bool speech_clip_done() {
  QAV_NOT_BUILT("audio::speech_clip_done");
  return true;  // no speech plays
}

}  // namespace audio
