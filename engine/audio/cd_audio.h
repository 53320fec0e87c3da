// CD audio: the drive that plays the game's music tracks.
#pragma once

namespace audio {

// 0 when a drive that can play audio tracks is there; -1 when none is.
int detect_cd_audio();
// Stops the track playing, when CD audio was played.
void stop_cd_audio();

}  // namespace audio
