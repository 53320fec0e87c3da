// The script commands of the screen transitions, the fades and the tints.
#pragma once

#include "script/script_api.h"

namespace gfx {

// FadeIn, FadeOut, SetScreenTransition, then SetAmbientTint and TintScreen.
script::ScriptCommandTable transition_script_commands();

}  // namespace gfx
