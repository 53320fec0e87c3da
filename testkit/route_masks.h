// Seeded walkable masks for the route finder's tests and benchmark, in five
// classes of room: open floors, obstacle fields, rooms crossed by thin walls,
// corridors and spirals, at any size.
#pragma once

#include <cstdint>
#include <random>
#include <utility>

struct BITMAP;

namespace testkit {

enum class MaskClass { kOpen, kObstacles, kThinWalls, kCorridors, kSpirals };
constexpr int kMaskClassCount = 5;
constexpr MaskClass kMaskClasses[kMaskClassCount] = {MaskClass::kOpen, MaskClass::kObstacles, MaskClass::kThinWalls,
                                                      MaskClass::kCorridors, MaskClass::kSpirals};
const char* mask_class_name(MaskClass c);

// A new 8-bit memory bitmap of w x h (0 not walkable, 1 to 4 walkable areas)
// of class c, the same for the same seed; the caller destroys it.
//  open:       one to three areas in bands, now and then a few blocks;
//  obstacles:  blocks of 2 to 12 pixels (times the room's size over
//              320 x 200) covering 10, 25 or 40 percent;
//  thin_walls: one to five walls 1 to 3 pixels thick across the room, most
//              with a gap;
//  corridors:  a comb of corridors 3 to 6 pixels wide off a spine, or rooms
//              stacked between walls with one or two doors each (their
//              spacing grows with the room);
//  spirals:    two to six nested square rings 2 pixels thick, each open on
//              one side, the sides alternating.
BITMAP* make_route_mask(MaskClass c, int w, int h, uint32_t seed);

// A walkable pixel of `mask` picked with `rng`, (-1, -1) when none is found.
std::pair<int, int> random_walkable_pixel(BITMAP* mask, std::mt19937& rng);

}  // namespace testkit
