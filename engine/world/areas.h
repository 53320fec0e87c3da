// Regions, walkable areas, light levels and scaling: what lies at a room
// position, and how large a character standing there is drawn.
#pragma once

namespace world {

// GetRegionAt: the enabled region at a room position in game units; 0 none.
// A mask value of 16 or more ends the game.
int region_at(int x, int y);
// The walkable area under feet at a room position (the points 2 pixels to
// the right, left, below and above tried when it is 0); 0 none.
int walkable_area_at(int x, int y);
// Whether walkable area n is scaled (its minimum zoom is not 100), and its
// zoom in percent at room row y.
bool walkable_area_scaled(int area);
int area_zoom_at_y(int area, int y);
// GetScalingAt: the zoom of the walkable area under a room point; 100
// outside the mask.
int scaling_at(int x, int y);
// Moves (x, y) onto the nearest walkable point of the working mask when it
// is not on one: the nearest point of a 5-pixel lattice inside the room's
// edges.
void find_nearest_walkable_point(int& x, int& y);

// The working walkable mask from the copy kept at room load
// (walkable_mask_saved), with the disabled walkable areas taken out.
void rebuild_walkable_mask();
// MoveToWalkableArea: puts character `character` on the nearest walkable
// point of the room.
void move_to_walkable_area(int character);
// The 8-bit light table for the regions' light levels, made the colour map.
void rebuild_light_table();

// Runs interaction event `event` of hotspot / region `n` of the current room.
void run_hotspot_event(int hotspot, int event);
void run_region_event(int region, int event);
// GetLocationName for a point in game units, the text dropped: keeps
// PlayState::location_under_mouse current.
void update_location_under(int x, int y);

}  // namespace world
