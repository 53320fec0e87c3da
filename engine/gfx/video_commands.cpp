/*
 * Ties the script names of the video, shake and palette commands to the functions that run them,
 * in one constant table.
 */
#include "gfx/video_commands.h"

#include "gfx/screen_effects.h"
#include "gfx/video.h"

namespace gfx {

namespace {

// Unwraps the script string, since PlayVideo takes a plain character pointer; the other entries
// bind their functions directly.
void script_PlayVideo(script::ScriptString name, int32_t skip, int32_t flags) { PlayVideo(name.text, skip, flags); }

const script::ScriptCommand kVideoCommands[] = {
    {"PlayFlic", script::script_command<&PlayFlic>},
    {"PlayVideo", script::script_command<&script_PlayVideo>},
    {"ShakeScreen", script::script_command<&ShakeScreen>},
    {"ShakeScreenBackground", script::script_command<&ShakeScreenBackground>},
    {"SetPalRGB", script::script_command<&SetPalRGB>},
    {"CyclePalette", script::script_command<&CyclePalette>},
    {"UpdatePalette", script::script_command<&UpdatePalette>},
};

}  // namespace

script::ScriptCommandTable video_script_commands() { return kVideoCommands; }

}  // namespace gfx
