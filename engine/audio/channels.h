// The seven sound channels, each holding at most one clip, and their
// polling, which every game frame and every waiting loop performs.
#pragma once

#include "audio/sound_clip.h"

namespace audio {

constexpr int kSoundChannels = 7;
constexpr int kMusicChannel = 0;
constexpr int kAmbientChannel = 1;
constexpr int kSpeechChannel = 2;      // also the silent MIDI
constexpr int kCrossfadeChannel = 6;  // incoming music while a crossfade runs

// Null where a channel is free. A channel owns its clip.
extern SOUNDCLIP* sound_channels[kSoundChannels];

// Destroys and frees the clip of `channel` (0..6; others are ignored).
void StopChannel(int channel);

// Feeds every channel whose clip is not done, in channel order, and the
// module player.
void poll_playing_clips();
// poll_playing_clips; then a pending close of the window ends the game;
// then the music volume comes back when the restore after speech is due.
void poll_sound_channels();

}  // namespace audio
