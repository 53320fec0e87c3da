// The script commands of speech: the voice mode, the speech volume and the
// question whether spoken lines can be played.
#pragma once

#include "script/script_api.h"

namespace audio {

script::ScriptCommandTable speech_script_commands();

}  // namespace audio
