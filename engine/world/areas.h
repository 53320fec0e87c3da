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
