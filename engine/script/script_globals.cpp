#include "script/script_globals.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "script/play_state.h"

namespace script {

void SetGlobalInt(int32_t index, int32_t value) {
  if (index < 0 || index >= kGlobalIntCount) base::shutdown_with_message("!SetGlobalInt: invalid index");
  if (play_state.debug_mode) base::debug_message("GlobalInt %d set to %d", index, value);
  play_state.global_ints[index] = value;
}

int32_t GetGlobalInt(int32_t index) {
  if (index < 0 || index >= kGlobalIntCount) base::shutdown_with_message("!GetGlobalInt: invalid index");
  return play_state.global_ints[index];
}

void SetGlobalString(int32_t index, ScriptString text) {
  if (index < 0 || index >= kGlobalStringCount) base::shutdown_with_message("!SetGlobalString: invalid index");
  if (play_state.debug_mode) base::debug_message("GlobalString %d set to '%s'", index, text.text);
  char* slot = play_state.global_strings[index];
  size_t n = strnlen(text.text, kGlobalStringSize - 1);
  // The text may be this very slot, or overlap it: scripts can pass any
  // address inside the game state record.
  std::memmove(slot, text.text, n);
  slot[n] = 0;
}

void GetGlobalString(int32_t index, ScriptBuffer buffer) {
  if (index < 0 || index >= kGlobalStringCount) base::shutdown_with_message("!GetGlobalString: invalid index");
  // Scripts may have overwritten the slot's NUL: the copy reads at most 199
  // characters of it whatever it holds.
  buffer.write(play_state.global_strings[index]);
}

}  // namespace script
