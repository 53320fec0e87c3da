// The script commands that the script engine implements itself.
#pragma once

#include "script/script_api.h"

namespace script {

// ClaimEvent, the global variables and the script data files.
ScriptCommandTable script_commands();
// StrComp, StrCaseComp and StrLen: the C library's own string functions.
ScriptCommandTable standard_library_commands();

}  // namespace script
