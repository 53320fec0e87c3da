// Texts shown to the player pass through the loaded translation.
#pragma once

#include <cstdint>

#include "script/script_api.h"

namespace script {

// The length of the last text given to get_translation, less a leading voice
// token when the game does not count it; the text display times texts by it.
extern int32_t translated_text_length;

// The translation of `text`, or `text` itself when there is none; a null
// text ends the game.
const char* get_translation(const char* text);

// Script commands.
int32_t script_GetTranslation(ScriptOptionalString text);
int32_t script_IsTranslationAvailable();
int32_t script_GetTranslationName(int32_t buffer);

ScriptCommandTable translation_script_commands();

}  // namespace script
