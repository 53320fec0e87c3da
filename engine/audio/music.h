// Music: the music channel, starting a numbered piece and its volume. Not
// built yet: its steps say so and play nothing.
#pragma once

namespace audio {

// PlayMusic: starts music number `music` (a room's start music among others).
void play_music(int music);
// The music channel's volume from the current volume settings.
void update_music_volume();

}  // namespace audio
