// Sound effects: sounds played on a free channel by number.
#pragma once

namespace audio {

// Plays sound `sound` on a free channel with priority `priority`.
void play_sound_on_free_channel(int sound, int priority);

// PlaySound: plays sound `sound` as an effect (-1 stops the effects).
void PlaySound(int sound);

// The sound numbers of channels 0 to 5 become -1 (a game's start).
void reset_channel_sound_numbers();

}  // namespace audio
