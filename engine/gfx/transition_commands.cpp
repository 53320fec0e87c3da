/*
 * Pairs the script names of the fade, transition and tint commands with the engine functions that
 * run them, each wrapped by the script_command template, and hands the table out through one
 * accessor.
 */
#include "gfx/transition_commands.h"

#include "gfx/blenders.h"
#include "gfx/transitions.h"

namespace gfx {

namespace {

const script::ScriptCommand kTransitionCommands[] = {
    // screen transitions and fades
    {"FadeIn", script::script_command<&FadeIn>},
    {"FadeOut", script::script_command<&FadeOut>},
    {"SetScreenTransition", script::script_command<&SetScreenTransition>},
    // tints
    {"SetAmbientTint", script::script_command<&SetAmbientTint>},
    {"TintScreen", script::script_command<&TintScreen>},
};

}  // namespace

script::ScriptCommandTable transition_script_commands() { return kTransitionCommands; }

}  // namespace gfx
