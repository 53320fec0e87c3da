// Finding a script's exports by name. The engine runs functions by name for
// every event, several times a frame, so each script keeps a hash index
// instead of searching its export list each time.
#pragma once

#include "data/compiled_script.h"

namespace script {

// Index of the first export (in file order) that `name` selects: the export
// named `name` itself, or one named `name` followed by "$" and anything (the
// suffix that carries a function's parameter count). -1 when none does.
int find_script_export(const data::CompiledScript& script, const char* name);

}  // namespace script
