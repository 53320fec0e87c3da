// Sound effects: sounds played on a free channel by number.
#pragma once

namespace audio {

// Plays sound `sound` on a free channel with priority `priority`.
void play_sound_on_free_channel(int sound, int priority);

}  // namespace audio
