// Sound effects on the sound channels.
#pragma once

namespace audio {

// The sound numbers of channels 0 to 5 become -1 (a game's start).
void reset_channel_sound_numbers();

}  // namespace audio
