#include "audio/speech_commands.h"

#include "audio/channels.h"
#include "base/fatal.h"
#include "script/play_state.h"

namespace audio {

namespace {

script::PlayState& ps() { return script::play_state; }

// 0 text only, 1 voice and text, 2 voice only. While no speech can be
// played the mode is kept complemented, so that it stays unavailable.
void script_SetVoiceMode(int32_t mode) {
  if (mode < 0 || mode > 2) base::shutdown_with_message("!SetVoiceMode: invalid mode number (must be 0,1,2)");
  ps().voice_mode = ps().voice_mode < 0 ? ~mode : mode;
}

int32_t script_IsVoxAvailable() { return ps().voice_mode >= 0 ? 1 : 0; }

void script_SetSpeechVolume(int32_t volume) {
  if (volume < 0 || volume > 255) base::shutdown_with_message("!SetSpeechVolume: invalid volume - must be from 0-255");
  if (sound_channels[kSpeechChannel]) sound_channels[kSpeechChannel]->set_volume(volume);
  ps().speech_volume = volume;
}

void script_PlaySpeech() { base::shutdown_with_message("PlaySpeech not yet implemented"); }

const script::ScriptCommand kSpeechCommands[] = {
    {"IsVoxAvailable", script::script_command<&script_IsVoxAvailable>},
    {"PlaySpeech", script::script_command<&script_PlaySpeech>},
    {"SetSpeechVolume", script::script_command<&script_SetSpeechVolume>},
    {"SetVoiceMode", script::script_command<&script_SetVoiceMode>},
};

}  // namespace

script::ScriptCommandTable speech_script_commands() { return kSpeechCommands; }

}  // namespace audio
