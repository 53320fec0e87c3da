// The numbered global variables that every script of a game shares: 500
// integers and 51 strings of at most 199 characters. They live in the game
// state record (global_ints, global_strings), so they are reset with a new
// game and saved with it.
#pragma once

#include <cstdint>

#include "script/script_api.h"

namespace script {

// Index outside 0..499 ends the game; in debug mode the console shows the new
// value.
void SetGlobalInt(int32_t index, int32_t value);
int32_t GetGlobalInt(int32_t index);
// Index outside 0..50 ends the game. The text is stored cut to 199 characters.
void SetGlobalString(int32_t index, ScriptString text);
// Copies the string with its NUL into the script's buffer (cut to the
// buffer's limit).
void GetGlobalString(int32_t index, ScriptBuffer buffer);

}  // namespace script
