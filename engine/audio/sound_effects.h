// Sound effects: numbered sound files ("sound%d.ogg", ".mp3", ".wav",
// ".voc") played once on the effect channels 3, 4 and 5, on a channel the
// script names or on one picked by priority.
#pragma once

#include "audio/channels.h"

namespace audio {

constexpr int kFirstEffectChannel = 3;
constexpr int kLastEffectChannel = 5;
constexpr int kScriptSoundPriority = 10;
constexpr int kFrameSoundPriority = 2;

// The sound number last asked for on each channel (-1 none).
extern int channel_sound_numbers[kSoundChannels];

// PlaySoundEx: plays `sound` on effect channel `channel`; the channel, or -1
// when nothing was started. 1000 and above plays music number sound - 1000;
// a negative sound stops the channel.
int PlaySoundEx(int sound, int channel);
// Plays `sound` on a free effect channel, or on the busy one of lowest
// priority when that is not above `priority`; the channel, or -1. A negative
// sound stops every playing effect.
int play_sound_on_free_channel(int sound, int priority);

// PlaySound: plays `sound` as an effect (a negative number stops the effects);
// the channel, or -1.
int PlaySound(int sound);

// The sound numbers of channels 0 to 5 become -1 (a game's start).
void reset_channel_sound_numbers();

// True when `channel` holds a clip that has not finished.
bool channel_playing(int channel);
// IsSoundPlaying: 1 while an effect plays (0 while a cutscene is skipped).
int IsSoundPlaying();
// SetSoundVolume: the effect volume 0..255, for the effects playing and the
// ambient sound.
void SetSoundVolume(int volume);

}  // namespace audio
