/*
 * Connects script command names to the audio code. Each entry of the table binds a name to a
 * wrapper with script-sized arguments; many wrappers only forward, while others check ranges,
 * convert units or pick the clip to act on. An argument that fails a range check goes to
 * base::shutdown_with_message. The wrappers keep no state of their own: they read and change the
 * play state, the current room's options, the music globals and the clips in sound_channels.
 */
#include "audio/audio_commands.h"

#include <allegro.h>

#include "audio/ambient.h"
#include "audio/cd_audio.h"
#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_effects.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/room_file.h"
#include "script/play_state.h"

namespace audio {

namespace {

script::PlayState& ps() { return script::play_state; }
// While a cutscene is being skipped, the queries that test this answer as if the sound had
// finished or were far along, so a script waiting on them does not hold up the skip.
bool skipping() { return ps().skipping_cutscene != 0; }

void script_PlayMusic(int32_t n) { PlayMusic(n); }
void script_StopMusic() { StopMusic(); }
int32_t script_PlayMusicQueued(int32_t n) { return PlayMusicQueued(n); }
void script_PlayMP3File(script::ScriptString name) { PlayMP3File(name.text); }
void script_PlaySilentMIDI(int32_t n) { PlaySilentMIDI(n); }
int32_t script_IsMusicPlaying() { return IsMusicPlaying(); }
void script_StopChannel(int32_t channel) {
  // Every channel can be stopped, whereas the status and volume commands below go only up to
  // kLastEffectChannel.
  if (channel < 0 || channel >= kSoundChannels) base::shutdown_with_message("!StopChannel: invalid channel ID");
  StopChannel(channel);
}

// ---- Effects, the ambient sound and the channels.

int32_t script_PlaySound(int32_t sound) { return PlaySound(sound); }
int32_t script_PlaySoundEx(int32_t sound, int32_t channel) { return PlaySoundEx(sound, channel); }
void script_PlayAmbientSound(int32_t channel, int32_t sound, int32_t volume, int32_t x, int32_t y) {
  play_ambient_sound(channel, sound, volume, x, y);
}
void script_StopAmbientSound(int32_t channel) { stop_ambient_sound(channel); }
int32_t script_IsSoundPlaying() { return IsSoundPlaying(); }
void script_SetSoundVolume(int32_t volume) { SetSoundVolume(volume); }

int32_t script_IsChannelPlaying(int32_t channel) {
  // This comes before the range check, so during a skip the answer is 0 for any channel number.
  if (skipping()) return 0;
  if (channel < 0 || channel > kLastEffectChannel) base::shutdown_with_message("!IsChannelPlaying: invalid sound channel");
  return channel_playing(channel) ? 1 : 0;
}

void script_SetChannelVolume(int32_t channel, int32_t volume) {
  if (volume < 0 || volume > 255) base::shutdown_with_message("!SetChannelVolume: invalid volume - must be from 0-255");
  if (channel < 0 || channel > kLastEffectChannel) base::shutdown_with_message("!SetChannelVolume: invalid channel id");
  // The volume goes straight to the playing clip and is not stored here, so setting it on an idle
  // channel has no effect on a sound started later.
  if (channel_playing(channel)) sound_channels[channel]->set_volume(volume);
}

// ---- Music volumes and positions.

int32_t script_GetCurrentMusic() { return ps().cur_music_number; }
void script_SetMusicRepeat(int32_t flag) { ps().music_repeat = flag; }
int32_t script_IsMusicVoxAvailable() { return ps().music_vox_available; }

void script_SetMusicVolume(int32_t step) {
  if (step < -3 || step > 5) base::shutdown_with_message("!SetMusicVolume: invalid volume number. Must be from -3 to 5.");
  // The option is an unsigned byte, so a negative step is stored in two's complement: -3 becomes
  // 253. A reader has to convert it back to a signed byte to get the step.
  data::current_room.options[data::kRoomOptionMusicVolume] = static_cast<uint8_t>(static_cast<int8_t>(step));
  update_music_volume();
}

void script_SetMusicMasterVolume(int32_t volume) {
  if (volume < 0 || volume > 100) base::shutdown_with_message("!SetMusicMasterVolume: invalid volume - must be from 0-100");
  // The stored value is the script's plus 60, so 0 to 100 is kept as 60 to 160, and code that
  // reads it must allow for the offset.
  ps().music_master_volume = volume + 60;
  update_music_volume();
}

void script_SetDigitalMasterVolume(int32_t volume) {
  if (volume < 0 || volume > 100) base::shutdown_with_message("!SetDigitalMasterVolume: invalid volume - must be from 0-100");
  ps().digital_master_volume = volume;
  // The play state keeps the percentage, while Allegro takes 0 to 255: 50 becomes 12750 / 100 =
  // 127. The -1 leaves the MIDI volume unchanged.
  set_volume(volume * 255 / 100, -1);
}

int32_t script_GetMIDIPosition() {
  // Silent MIDI is tested first because it has a position even when the current music is of
  // another type. For the same reason it reports the real position during a skip.
  if (ps().silent_midi) return midi_pos;
  if (current_music_type != kMusicMidi) return -1;
  if (skipping()) return 99999;
  return midi_pos;
}

void script_SeekMIDIPosition(int32_t position) {
  // The player seeks forward from its start: a place before the start is none.
  if (position < 0) return;
  // Silent MIDI is moved whatever the type of the current music.
  if (ps().silent_midi) midi_seek(position);
  if (current_music_type == kMusicMidi) {
    midi_seek(position);
    base::debug_message("Seek MIDI position to %d", position);
  }
}

int32_t script_GetMP3PosMillis() {
  // The skip is tested before the music type, so the large position is returned even when no music
  // is playing.
  if (skipping()) return 999999;
  if (current_music_type == kMusicNone) return 0;
  SOUNDCLIP* c = sound_channels[kMusicChannel];
  // A missing clip reads as position 0, the same answer as no music.
  return c ? c->get_pos() : 0;
}

void script_SeekMP3PosMillis(int32_t position) {
  if (current_music_type == kMusicNone) return;
  base::debug_message("Seek MP3/OGG to %d ms", position);
  // When the crossfade is on the crossfade channel, the clip there is the one to move; otherwise
  // it is the one on the music channel.
  SOUNDCLIP* c = music_crossfade.crossfading == kCrossfadeChannel ? sound_channels[kCrossfadeChannel]
                                                                   : sound_channels[kMusicChannel];
  if (c) c->seek(position);
}

void script_SeekMODPattern(int32_t pattern) {
  // The argument is a pattern number here, not milliseconds, so any other kind of music is left
  // alone.
  if (current_music_type != kMusicModule) return;
  SOUNDCLIP* c = sound_channels[kMusicChannel];
  if (!c) return;
  c->seek(pattern);
  base::debug_message("Seek MOD/XM to pattern %d", pattern);
}

// ---- CD audio.

int32_t script_CDAudio(int32_t command, int32_t argument) { return CDAudio(command, argument); }

// A new command needs a wrapper and an entry here. The wrapper is a template argument, so its
// signature is fixed at compile time. The entries are in alphabetical order.
const script::ScriptCommand kAudioCommands[] = {
    {"CDAudio", script::script_command<&script_CDAudio>},
    {"GetCurrentMusic", script::script_command<&script_GetCurrentMusic>},
    {"GetMIDIPosition", script::script_command<&script_GetMIDIPosition>},
    {"GetMP3PosMillis", script::script_command<&script_GetMP3PosMillis>},
    {"IsChannelPlaying", script::script_command<&script_IsChannelPlaying>},
    {"IsMusicPlaying", script::script_command<&script_IsMusicPlaying>},
    {"IsMusicVoxAvailable", script::script_command<&script_IsMusicVoxAvailable>},
    {"IsSoundPlaying", script::script_command<&script_IsSoundPlaying>},
    {"PlayAmbientSound", script::script_command<&script_PlayAmbientSound>},
    {"PlayMP3File", script::script_command<&script_PlayMP3File>},
    {"PlayMusic", script::script_command<&script_PlayMusic>},
    {"PlayMusicQueued", script::script_command<&script_PlayMusicQueued>},
    {"PlaySilentMIDI", script::script_command<&script_PlaySilentMIDI>},
    {"PlaySound", script::script_command<&script_PlaySound>},
    {"PlaySoundEx", script::script_command<&script_PlaySoundEx>},
    {"SeekMIDIPosition", script::script_command<&script_SeekMIDIPosition>},
    {"SeekMODPattern", script::script_command<&script_SeekMODPattern>},
    {"SeekMP3PosMillis", script::script_command<&script_SeekMP3PosMillis>},
    {"SetChannelVolume", script::script_command<&script_SetChannelVolume>},
    {"SetDigitalMasterVolume", script::script_command<&script_SetDigitalMasterVolume>},
    {"SetMusicMasterVolume", script::script_command<&script_SetMusicMasterVolume>},
    {"SetMusicRepeat", script::script_command<&script_SetMusicRepeat>},
    {"SetMusicVolume", script::script_command<&script_SetMusicVolume>},
    {"SetSoundVolume", script::script_command<&script_SetSoundVolume>},
    {"StopAmbientSound", script::script_command<&script_StopAmbientSound>},
    {"StopChannel", script::script_command<&script_StopChannel>},
    {"StopMusic", script::script_command<&script_StopMusic>},
};

}  // namespace

// The one way into this file from outside, as everything else is in the unnamed namespace. The
// array has static storage, so it lasts as long as the program.
script::ScriptCommandTable audio_script_commands() { return kAudioCommands; }

}  // namespace audio
