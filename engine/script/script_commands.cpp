/*
 * Lists the script engine's own commands in two constant tables, which the accessors return as
 * views for register_engine_symbols. Each entry pairs a script name with an adapter that checks
 * and converts arguments before calling the function. The string functions are thin wrappers
 * defined here; the others come from the included headers.
 */
#include "script/script_commands.h"

#include <strings.h>

#include <cstring>

#include "script/script_files.h"
#include "script/script_globals.h"
#include "script/script_runs.h"

namespace script {

namespace {

// Only the sign of the result has meaning. The adapter has already ensured that both texts are
// non-null.
int32_t StrComp(ScriptString a, ScriptString b) { return std::strcmp(a.text, b.text); }
int32_t StrCaseComp(ScriptString a, ScriptString b) { return strcasecmp(a.text, b.text); }
// Counts bytes before the NUL, so an empty string gives 0.
int32_t StrLen(ScriptString s) { return static_cast<int32_t>(std::strlen(s.text)); }

// Entries are registered from top to bottom, so moving one changes the registration order.
const ScriptCommand kScriptCommands[] = {
    // script runs
    {"ClaimEvent", script_command<&ClaimEvent>},
    // global variables
    {"SetGlobalInt", script_command<&SetGlobalInt>},
    {"GetGlobalInt", script_command<&GetGlobalInt>},
    {"SetGlobalString", script_command<&SetGlobalString>},
    {"GetGlobalString", script_command<&GetGlobalString>},
    // script data files
    {"FileOpen", script_command<&FileOpen>},
    {"FileClose", script_command<&FileClose>},
    {"FileWrite", script_command<&FileWrite>},
    {"FileWriteRawLine", script_command<&FileWriteRawLine>},
    {"FileRead", script_command<&FileRead>},
    {"FileIsEOF", script_command<&FileIsEOF>},
    {"FileIsError", script_command<&FileIsError>},
    {"FileWriteInt", script_command<&FileWriteInt>},
    {"FileReadInt", script_command<&FileReadInt>},
    {"FileReadRawChar", script_command<&FileReadRawChar>},
    {"FileReadRawInt", script_command<&FileReadRawInt>},
};

const ScriptCommand kStandardLibraryCommands[] = {
    {"StrCaseComp", script_command<&StrCaseComp>},
    {"StrComp", script_command<&StrComp>},
    {"StrLen", script_command<&StrLen>},
};

}  // namespace

// The array converts implicitly to a view that takes its length from the array type. Nothing is
// copied, and the view stays valid because the array has static storage.
ScriptCommandTable script_commands() { return kScriptCommands; }

ScriptCommandTable standard_library_commands() { return kStandardLibraryCommands; }

}  // namespace script
