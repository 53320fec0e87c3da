#include "audio/module_player.h"

#include "base/not_built.h"

namespace audio {

int install_module_player() {
  QAV_NOT_BUILT("audio::install_module_player");
  return 0;  // nothing to refuse
}

void remove_module_player() { QAV_NOT_BUILT("audio::remove_module_player"); }

}  // namespace audio
