// Music: the music channel, starting a numbered piece and its volume, and
// the music queue.
#pragma once

namespace audio {

// PlayMusic: starts music number `music` (a room's start music among others).
void play_music(int music);
// The music channel's volume from the current volume settings.
void update_music_volume();

// Stops the music playing (with a crossfade when game option 24 asks for one).
void stop_current_music();

}  // namespace audio
