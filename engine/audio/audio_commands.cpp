#include "audio/audio_commands.h"

#include "audio/channels.h"
#include "audio/music.h"
#include "base/fatal.h"

namespace audio {

namespace {

void script_PlayMusic(int32_t n) { PlayMusic(n); }
void script_StopMusic() { StopMusic(); }
int32_t script_PlayMusicQueued(int32_t n) { return PlayMusicQueued(n); }
void script_PlayMP3File(script::ScriptString name) { PlayMP3File(name.text); }
void script_PlaySilentMIDI(int32_t n) { PlaySilentMIDI(n); }
int32_t script_IsMusicPlaying() { return IsMusicPlaying(); }
void script_StopChannel(int32_t channel) {
  if (channel < 0 || channel >= kSoundChannels) base::shutdown_with_message("!StopChannel: invalid channel ID");
  StopChannel(channel);
}

const script::ScriptCommand kAudioCommands[] = {
    {"IsMusicPlaying", script::script_command<&script_IsMusicPlaying>},
    {"PlayMP3File", script::script_command<&script_PlayMP3File>},
    {"PlayMusic", script::script_command<&script_PlayMusic>},
    {"PlayMusicQueued", script::script_command<&script_PlayMusicQueued>},
    {"PlaySilentMIDI", script::script_command<&script_PlaySilentMIDI>},
    {"StopChannel", script::script_command<&script_StopChannel>},
    {"StopMusic", script::script_command<&script_StopMusic>},
};

}  // namespace

script::ScriptCommandTable audio_script_commands() { return kAudioCommands; }

}  // namespace audio
