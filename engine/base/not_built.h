// The marker of a step whose part is not built yet. Each such step is a named
// function in the folder that will own it, whose body starts with
// QAV_NOT_BUILT("name") and then does the least harmful thing (nothing, or
// "none"); `git grep QAV_NOT_BUILT` lists what is left. Debug builds say
// "not built: name" once per name on stderr.
#pragma once

#define QAV_NOT_BUILT(name) ::base::not_built(name)

namespace base {
void not_built(const char* name);
}  // namespace base
