// Regions, walkable areas, light levels and scaling. Not built yet: its steps
// say so and change nothing.
#pragma once

namespace world {

// The working walkable mask from the copy kept at room load
// (walkable_mask_saved), with the disabled walkable areas taken out.
void rebuild_walkable_mask();
// The 8-bit light table for the regions' light levels, made the colour map.
void rebuild_light_table();

}  // namespace world
