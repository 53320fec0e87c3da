// Ambient sounds: looping sounds whose volume follows the player's distance.
#pragma once

namespace audio {

// Every ambient sound's volume for the player's position (every 5th frame).
void update_ambient_volume();

}  // namespace audio
