// The script commands of the video player, the palette and shaking.
#pragma once

#include "script/script_api.h"

namespace gfx {

// PlayFlic, PlayVideo, ShakeScreen, ShakeScreenBackground, SetPalRGB,
// CyclePalette, UpdatePalette.
script::ScriptCommandTable video_script_commands();

}  // namespace gfx
