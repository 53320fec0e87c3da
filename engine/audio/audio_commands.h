// The script commands of the sound folder.
#pragma once

#include "script/script_api.h"

namespace audio {

// The music, effect, ambient sound, channel and CD audio commands.
script::ScriptCommandTable audio_script_commands();

}  // namespace audio
