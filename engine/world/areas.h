// Regions, walkable areas, light levels and scaling: what lies at a room
// position, and how large a character standing there is drawn.
#pragma once

namespace world {

// The region and the walkable area at a room position in game units; 0 none.
int region_at(int x, int y);
int walkable_area_at(int x, int y);
// Whether walkable area n is scaled (its minimum zoom is not 100), and its
// zoom in percent at room row y.
bool walkable_area_scaled(int area);
int area_zoom_at_y(int area, int y);

}  // namespace world
