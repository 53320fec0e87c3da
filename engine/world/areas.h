// The room's hotspots and regions: which one lies at a point, their events,
// and the location under the mouse.
#pragma once

namespace world {

// The hotspot / region at a point of the room (game units); 0 none.
int hotspot_at(int x, int y);
int region_at(int x, int y);
// Runs interaction event `event` of hotspot / region `n` of the current room.
void run_hotspot_event(int hotspot, int event);
void run_region_event(int region, int event);
// GetLocationName for a point in game units, the text dropped: keeps
// PlayState::location_under_mouse current.
void update_location_under(int x, int y);

}  // namespace world
