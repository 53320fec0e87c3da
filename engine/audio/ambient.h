// Ambient sound: the looping sounds a room plays on the sound channels. Not
// built yet: its steps say so and play nothing.
#pragma once

namespace audio {

// StopAmbientSound: stops the ambient sound on `channel` (1 the room's).
void stop_ambient_sound(int channel);

}  // namespace audio
