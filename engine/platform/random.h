// The engine's own random generator. Games draw from it through Random and
// the idle-view choice; replays store its seed, so no other part of the
// program may draw from it, and nothing in the engine uses the C library's.
#pragma once

#include <cstdint>

namespace platform {

constexpr int32_t kRandomMax = 0x7fffffff;

void random_seed(int32_t seed);
// 0 to kRandomMax; the same sequence for the same seed on every machine.
int32_t random_next();

}  // namespace platform
