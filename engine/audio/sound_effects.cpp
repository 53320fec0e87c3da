/*
 * Plays numbered effects by finding a file in one of four forms and putting its clip into the
 * shared sound_channels table. Requests without a channel go through play_sound_on_free_channel,
 * which picks one and hands over to PlaySoundEx; that one also sends music numbers to the music
 * part. channel_sound_numbers runs beside the clip table, so a repeated request can restart the
 * loaded clip instead of reading the file again.
 */
#include "audio/sound_effects.h"

#include <cstdio>

#include "audio/ambient.h"
#include "audio/music.h"
#include "audio/sound_config.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "script/play_state.h"

namespace audio {

int channel_sound_numbers[kSoundChannels] = {-1, -1, -1, -1, -1, -1, -1};

namespace {

constexpr int kMusicSounds = 1000;  // sound numbers from here on are music

script::PlayState& ps() { return script::play_state; }

// The first form that loads wins, in the order ogg, mp3, wav, voc; null when all four fail.
SOUNDCLIP* load_effect(int sound) {
  char name[40];
  const int volume = ps().sound_volume;
  std::snprintf(name, sizeof name, "sound%d.ogg", sound);
  if (SOUNDCLIP* c = load_static_ogg_clip(name, volume, 0)) return c;
  std::snprintf(name, sizeof name, "sound%d.mp3", sound);
  if (SOUNDCLIP* c = load_static_mp3_clip(name, volume, 0)) return c;
  std::snprintf(name, sizeof name, "sound%d.wav", sound);
  if (SOUNDCLIP* c = load_wav_clip(name, volume, 0)) return c;
  std::snprintf(name, sizeof name, "sound%d.voc", sound);
  return load_wav_clip(name, volume, 0);
}

}  // namespace

bool channel_playing(int channel) {
  if (channel < 0 || channel >= kSoundChannels) return false;
  const SOUNDCLIP* c = sound_channels[channel];
  return c && !c->done;
}

int PlaySoundEx(int sound, int channel) {
  // Comes before the no_effects test, so music numbers still work with effects off: 1005 plays
  // music 5 and returns -1.
  if (sound >= kMusicSounds) {
    PlayMusic(sound - kMusicSounds);
    return -1;
  }
  if (sound_config.no_effects) return -1;
  if (channel < kFirstEffectChannel || channel > kLastEffectChannel) {
    base::shutdown_with_message("!PlaySoundEx: invalid channel specified, must be 3-5");
  }
  if (sound < 0) {
    StopChannel(channel);
    return -1;
  }
  // Tested after the negative numbers, so a channel can still be stopped while a cutscene is
  // skipped.
  if (ps().skipping_cutscene) return -1;
  SOUNDCLIP*& slot = sound_channels[channel];
  // The number stays set after a failed load, so the clip must be there too before it can be
  // restarted.
  if (channel_sound_numbers[channel] == sound && slot) {
    base::debug_message("Playing sound %d on channel %d; cached", sound, channel);
    slot->restart();
    slot->set_volume(ps().sound_volume);
    return channel;
  }
  StopChannel(channel);
  base::debug_message("Playing sound %d on channel %d", sound, channel);
  channel_sound_numbers[channel] = sound;
  slot = load_effect(sound);
  if (!slot) {
    base::debug_warning("Sound sample load failure: cannot load sound %d", sound);
    base::debug_message("FAILED to load sound %d", sound);
    return -1;
  }
  slot->priority = kScriptSoundPriority;
  slot->set_volume(ps().sound_volume);
  return channel;
}

// Takes the first channel that is empty or done; with all busy, the lowest priority gives way, the
// lower channel on a tie. With priorities 10, 2 and 10 on channels 3 to 5, a request of priority 2
// replaces channel 4 and one of priority 1 gets -1. PlaySoundEx sets the script priority, so the
// caller's own is stored after it.
int play_sound_on_free_channel(int sound, int priority) {
  int lowest = 9999, chosen = -1;
  for (int ch = kFirstEffectChannel; ch <= kLastEffectChannel; ch++) {
    SOUNDCLIP* c = sound_channels[ch];
    if (sound < 0) {
      if (c && !c->done) StopChannel(ch);
      continue;
    }
    if (!c || c->done) {
      const int r = PlaySoundEx(sound, ch);
      if (r >= 0 && sound_channels[r]) sound_channels[r]->priority = priority;
      return r;
    }
    if (c->priority < lowest) {
      lowest = c->priority;
      chosen = ch;
    }
  }
  if (sound < 0 || chosen < 0 || priority < lowest) return -1;
  const int r = PlaySoundEx(sound, chosen);
  if (r >= 0 && sound_channels[r]) sound_channels[r]->priority = priority;
  return r;
}

int PlaySound(int sound) { return play_sound_on_free_channel(sound, kScriptSoundPriority); }

void reset_channel_sound_numbers() {
  for (int ch = 0; ch <= kLastEffectChannel; ch++) channel_sound_numbers[ch] = -1;
}

int IsSoundPlaying() {
  if (ps().skipping_cutscene) return 0;
  for (int ch = kFirstEffectChannel; ch <= kLastEffectChannel; ch++) {
    if (channel_playing(ch)) return 1;
  }
  return 0;
}

void SetSoundVolume(int volume) {
  if (volume < 0 || volume > 255) base::shutdown_with_message("!SetSoundVolume: invalid volume - must be from 0-255");
  // Later loads read this stored value; the loop below only reaches clips already playing.
  ps().sound_volume = volume;
  if (IsSoundPlaying()) {
    for (int ch = kFirstEffectChannel; ch <= kLastEffectChannel; ch++) {
      if (channel_playing(ch)) sound_channels[ch]->set_volume(volume);
    }
  }
  update_ambient_volume();
}

}  // namespace audio
