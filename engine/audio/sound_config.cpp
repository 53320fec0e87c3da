/*
 * Holds the sound settings and a borrowed host pointer; whoever installs the host must keep it
 * alive.
 */
#include "audio/sound_config.h"

#include "base/fatal.h"

namespace audio {

SoundConfig sound_config;

namespace {

SoundHost* host = nullptr;

}  // namespace

void set_sound_host(SoundHost* h) { host = h; }

SoundHost& sound_host() {
  if (!host) base::shutdown_with_message("Sound was used before the engine installed its sound host");
  return *host;
}

}  // namespace audio
