// Music: the current tune, the queue, crossfades and the music volume.
#pragma once

namespace audio {

// The frame's music and sound update (queued tunes, fades).
void update_sound_and_music();
// PlayMusic: starts music number `number` (0 the game's start music).
void play_music(int number);
// Applies the music volume the game state asks for.
void update_music_volume();

}  // namespace audio
