// The formatter of the texts scripts format (Display, speech, overlays): a
// format from a script or a data file, with the script's int32 arguments.
// It knows %d %i %u %x %X %o %c %s and %%, with the flags - + space # 0, a
// width and a precision (digits only); %s reads a string at a script address
// through script memory. Anything else, a missing argument or a bad address
// is a script error. The result is cut at `limit` - 1 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace script {

// False (with the script error set) when the format could not be used; `out`
// then holds what was formatted before the fault.
bool format_script_text(const char* format, const int32_t* args, int argc, size_t limit, std::string& out);

}  // namespace script
