// The sample game's room size, colour arithmetic and walkable ground, shared
// by the builder that paints its rooms and the tests that look at them on
// screen or follow the player over them.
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

// The player's colours (the walking view paints every pose with them).
inline uint32_t player_shirt() { return rgb(200, 40, 40); }
inline uint32_t player_trousers() { return rgb(40, 60, 150); }

// Where the player stands on entering each room: in the meadow in the open
// right of the tree (and, back from the harbour, by the signpost), in the
// harbour on the pier right of the crates.
constexpr int kMeadowEntryX = 160, kMeadowEntryY = 172;
constexpr int kMeadowReturnX = 206, kMeadowReturnY = 168;
constexpr int kHarbourEntryX = 152, kHarbourEntryY = 184;
// On the lighthouse island: on the shore at the front, where the boat lands.
constexpr int kLighthouseEntryX = 180, kLighthouseEntryY = 190;

// Where the player stands to act on each thing (the objects' and the near
// hotspots' walk-to points). The meadow: the signpost, the key, the tree and
// the bush; the harbour: the boat, the lantern, the padlock and the crates;
// the island: the lighthouse and the rock. The cat is walked up to where it
// is, kCatWalkDX pixels to its left.
constexpr int kSignpostWalkX = 232, kSignpostWalkY = 174;
constexpr int kKeyWalkX = 50, kKeyWalkY = 188;
constexpr int kTreeWalkX = 118, kTreeWalkY = 184;
constexpr int kBushWalkX = 206, kBushWalkY = 192;
constexpr int kBoatWalkX = 228, kBoatWalkY = 158;
constexpr int kLanternWalkX = 180, kLanternWalkY = 168;
constexpr int kPadlockWalkX = 240, kPadlockWalkY = 160;
constexpr int kCratesWalkX = 146, kCratesWalkY = 186;
constexpr int kLighthouseWalkX = 206, kLighthouseWalkY = 140;
constexpr int kRockWalkX = 124, kRockWalkY = 184;
constexpr int kCatWalkDX = 18;

// The meadow's near hill: the grass starts at this row.
inline int meadow_grass_top(int x) { return 118 + static_cast<int>(6 * std::sin(x / 31.0 + 2)); }

// The ground the player can stand on. The meadow: the grass some way below
// the hills' edge, but not the feet of the tree, the signpost and the bush.
inline bool meadow_walkable(int x, int y) {
  if (x < 4 || x >= kRoomW - 4 || y >= kRoomH - 2 || y < meadow_grass_top(x) + 10) return false;
  if (x >= 86 && x < 110 && y >= 174 && y < 186) return false;   // the trunk
  if (x >= 243 && x < 252 && y >= 176 && y < 183) return false;  // the signpost's pole
  if (x >= 216 && x < 279 && y >= 184 && y < 195) return false;  // the bush
  return true;
}

// The harbour: the pier's planks, but not the sea, nor the crates' and the
// lantern's feet. Walking off the pier's left end (x kHarbourLeftEdge or
// less) leads back to the meadow.
constexpr int kHarbourLeftEdge = 10;
inline bool harbour_walkable(int x, int y) {
  if (x < 4 || x >= kRoomW - 4 || y < 154 || y >= kRoomH - 2) return false;
  if (x >= 66 && x < 142 && y >= 178 && y < 195) return false;   // the crates
  if (x >= 157 && x < 175 && y >= 162 && y < 171) return false;  // the lantern
  return true;
}

// The lighthouse island: the shore starts at this row.
inline int lighthouse_ground_top(int x) { return 108 + static_cast<int>(3 * std::sin(x / 19.0)); }

// Its ground: the island from just below the lighthouse's door down to the
// front, but not the rock's foot. The player is drawn at half their size at
// the top (row kLighthouseFarY) growing to their full size at the bottom
// (kLighthouseNearY).
constexpr int kLighthouseFarY = 114, kLighthouseNearY = 196;
inline bool lighthouse_walkable(int x, int y) {
  if (x < 6 || x >= kRoomW - 6 || y < kLighthouseFarY || y > kLighthouseNearY) return false;
  if (x >= 30 && x < 118 && y >= 176 && y < 192) return false;  // the rock
  return true;
}

}  // namespace sample
