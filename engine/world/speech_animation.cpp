#include "world/speech_animation.h"

#include "base/not_built.h"

namespace world {

int speaking_character() {
  QAV_NOT_BUILT("world::speaking_character");
  return -1;
}

bool speech_voice_playing() {
  QAV_NOT_BUILT("world::speech_voice_playing");
  return false;
}

int next_lipsync_frame(int* delay) {
  QAV_NOT_BUILT("world::next_lipsync_frame");
  if (delay) *delay = 1;
  return 0;
}

void update_overlay_and_text_timers() { QAV_NOT_BUILT("world::update_overlay_and_text_timers"); }

void update_speech_portrait() { QAV_NOT_BUILT("world::update_speech_portrait"); }

}  // namespace world
