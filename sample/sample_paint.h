// The sample game's room size and colour arithmetic, shared by the builder
// that paints its rooms and the tests that look at them on screen.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sample {

constexpr int kRoomW = 320, kRoomH = 200;

inline uint32_t rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

// a to b by t (0..1), channel by channel, rounded.
inline uint32_t mix(uint32_t a, uint32_t b, double t) {
  auto ch = [&](int s) {
    const double x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
    return static_cast<int>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
  };
  return rgb(ch(16), ch(8), ch(0));
}

}  // namespace sample
