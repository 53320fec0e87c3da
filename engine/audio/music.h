// Music and the music queue.
#pragma once

namespace audio {

// Stops the music playing (with a crossfade when game option 24 asks for one).
void stop_current_music();

}  // namespace audio
