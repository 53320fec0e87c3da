#include "audio/speech.h"

#include "base/not_built.h"

namespace audio {

void store_lip_sync_table(int /*count*/, std::vector<uint8_t> /*records*/) {
  QAV_NOT_BUILT("audio::store_lip_sync_table");
}

}  // namespace audio
