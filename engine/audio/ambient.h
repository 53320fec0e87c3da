// Ambient sound: the looping sounds a room plays on the sound channels. Not
// built yet: its steps say so and play nothing.
#pragma once

namespace audio {

// StopAmbientSound: stops the ambient sound on `channel` (1 the room's).
void stop_ambient_sound(int channel);

// Every ambient sound's volume for the player's position (every 5th frame).
void update_ambient_volume();

}  // namespace audio
