// A 64-bit linear congruential generator; the top 31 bits are returned.
#include "platform/random.h"

namespace platform {

namespace {
uint64_t g_state = 1;
}

void random_seed(int32_t seed) { g_state = static_cast<uint64_t>(static_cast<uint32_t>(seed)) ^ 0x5DEECE66DULL; }

int32_t random_next() {
  g_state = g_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<int32_t>(g_state >> 33);
}

}  // namespace platform
