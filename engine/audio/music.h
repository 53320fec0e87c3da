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

// The frame's music and sound update (queued tunes, fades).
void update_sound_and_music();
// PlayMusic: starts music number `number` (0 the game's start music).
void play_music(int number);
// Applies the music volume the game state asks for.
void update_music_volume();

}  // namespace audio
