// The marker of a step whose part is not built yet. Each such step is a named
// function in the folder that will own it, whose body starts with
// QAV_NOT_BUILT("name") and then does the least harmful thing (nothing, or
// "none"); `git grep QAV_NOT_BUILT` lists what is left. Debug builds say
// "not built: name" once per name on stderr.
#pragma once

#include <atomic>

// Each place says it once: the steps run every frame, and after the first
// time the marker costs one relaxed load.
#define QAV_NOT_BUILT(name)                                                  \
  do {                                                                       \
    static std::atomic<bool> qav_said_not_built{false};                      \
    if (!qav_said_not_built.load(std::memory_order_relaxed) &&               \
        !qav_said_not_built.exchange(true)) {                                \
      ::base::not_built(name);                                               \
    }                                                                        \
  } while (0)

namespace base {
void not_built(const char* name);
}  // namespace base
