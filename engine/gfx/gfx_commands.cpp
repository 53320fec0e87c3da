/*
 * Pairs script command names with the engine functions behind them and hands out the table.
 */
#include "gfx/gfx_commands.h"

#include "gfx/raw_drawing.h"
#include "gfx/sprite_cache.h"

namespace gfx {

namespace {

// SaveScreenShot takes the bare text, so the script's string is unwrapped here.
int32_t script_SaveScreenShot(script::ScriptString name) { return SaveScreenShot(name.text); }

const script::ScriptCommand kGfxCommands[] = {
    // sprites
    {"DeleteSprite", script::script_command<&DeleteSprite>},
    // screenshots
    {"SaveScreenShot", script::script_command<&script_SaveScreenShot>},
};

}  // namespace

script::ScriptCommandTable gfx_script_commands() { return kGfxCommands; }

}  // namespace gfx
