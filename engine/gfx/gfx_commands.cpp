#include "gfx/gfx_commands.h"

#include "gfx/raw_drawing.h"
#include "gfx/sprite_cache.h"

namespace gfx {

namespace {

int32_t script_SaveScreenShot(ScriptString name) { return SaveScreenShot(name.text); }

const ScriptCommand kGfxCommands[] = {
    // sprites
    {"DeleteSprite", script_command<&DeleteSprite>},
    // screenshots
    {"SaveScreenShot", script_command<&script_SaveScreenShot>},
};

}  // namespace

ScriptCommandTable gfx_script_commands() { return kGfxCommands; }

}  // namespace gfx
