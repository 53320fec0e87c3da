// Sound effects: sounds played on a free channel by number.
#pragma once

namespace audio {

// Plays sound `sound` on a free channel with priority `priority`.
void play_sound_on_free_channel(int sound, int priority);

// The sound numbers of channels 0 to 5 become -1 (a game's start).
void reset_channel_sound_numbers();

}  // namespace audio
