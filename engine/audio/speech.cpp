#include "audio/speech.h"

#include "base/not_built.h"

namespace audio {

void store_lip_sync_table(int /*count*/, std::vector<uint8_t> /*records*/) {
  QAV_NOT_BUILT("audio::store_lip_sync_table");
}

bool speech_clip_done() {
  QAV_NOT_BUILT("audio::speech_clip_done");
  return true;  // no speech plays
}

}  // namespace audio
