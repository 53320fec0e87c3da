/*
 * Answers which region or walkable area lies at a point and what scaling applies there, by reading
 * room masks whose pixel values are area numbers, with 0 for none. Walkable-area switches are
 * applied to the working mask by rebuild_walkable_mask, so later look-ups and the nearest-point
 * search see a switched-off area as blocked; region switches are checked at each look-up instead.
 * The rest prepares the light table and runs hotspot and region events.
 */
#include "world/areas.h"

#include <allegro.h>

#include <cmath>
#include <cstdint>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "world/hit_test.h"
#include "world/room.h"

namespace world {

namespace {

constexpr int kLocationNameSize = 200;
constexpr int kFixedZoomMarker = data::kNoContinuousScaling;
constexpr int kFarthestNearestPoint = 89999;

// The mask's value at (x, y); -1 outside it (or without a mask).
int mask_value(BITMAP* m, int x, int y) {
  if (!m || x < 0 || y < 0 || x >= m->w || y >= m->h) return -1;
  // Reads one byte per pixel, so the masks must be 8-bit bitmaps.
  return m->line[y][x];
}

bool valid_area(int area) { return area >= 0 && area < data::kMaxWalkableAreas; }

// The light table of the regions' light levels, made the library's colour map.
COLOR_MAP light_table;

}  // namespace

int region_at(int x, int y) {
  const int value = mask_value(data::current_room.region_mask, x, y);
  // Covers both no region (0) and a point outside the mask (-1).
  if (value <= 0) return 0;
  if (value >= data::kMaxRegions)
    base::shutdown_with_messagef("!An invalid pixel was found on the room region mask (colour %d, location: %d, %d)",
                                 value, x, y);
  if (current_room_state && current_room_state->region_enabled[value] == 0) return 0;
  return value;
}

int walkable_area_at(int x, int y) {
  BITMAP* m = data::current_room.walkable_mask;
  if (!m) return 0;
  // Both axes are brought inside the mask.
  if (x >= m->w) x = m->w - 1;
  if (x < 0) x = 0;
  if (y >= m->h) y = m->h - 1;
  // A point above the mask uses row 1, or row 0 if the mask has a single row.
  if (y < 0) y = 1 < m->h ? 1 : 0;
  auto at = [m](int px, int py) {
    const int v = mask_value(m, px, py);
    return v < 0 ? 0 : v;
  };
  // An empty pixel is retried two pixels to the right, left, below and above, and the first hit
  // wins. Probes that fall off the mask count as 0.
  int r = at(x, y);
  if (r < 1) r = at(x + 2, y);
  if (r < 1) r = at(x - 2, y);
  if (r < 1) r = at(x, y + 2);
  if (r < 1) r = at(x, y - 2);
  // A value beyond the area tables names no area.
  return r >= data::kMaxWalkableAreas ? 0 : r;
}

bool walkable_area_scaled(int area) { return valid_area(area) && data::current_room.area_zoom[area] != 0; }

int area_zoom_at_y(int area, int y) {
  if (!valid_area(area)) return 100;
  const data::RoomDefinition& r = data::current_room;
  const int min = r.area_zoom[area], max = r.area_bottom_zoom[area];
  const int top = r.area_top[area], bottom = r.area_bottom[area];
  int zoom;
  // An area whose top and bottom rows are the same has no slope: its
  // minimum holds everywhere.
  if (max == kFixedZoomMarker || bottom == top) {
    zoom = min + 100;
  } else {
    // p is the percentage of the way from the top row to the bottom row, and is not limited to
    // 0-100. With min -50, max 0, rows 100 to 200 and y 150, p is 50 and the zoom is -50 + 25 +
    // 100 = 75.
    const long long p = (static_cast<long long>(y) - top) * 100 / (static_cast<long long>(bottom) - top);
    zoom = static_cast<int>(min + (static_cast<long long>(max) - min) * p / 100 + 100);
  }
  return zoom == 0 ? 100 : zoom;
}

// Reads the exact pixel, without the neighbour probes of walkable_area_at.
int scaling_at(int x, int y) {
  const int area = mask_value(data::current_room.walkable_mask, x, y);
  if (area < 0) return 100;
  return area_zoom_at_y(area, y);
}

void rebuild_walkable_mask() {
  BITMAP* from = walkable_mask_saved;
  BITMAP* to = data::current_room.walkable_mask;
  if (!from || !to) return;
  // Starting from the saved copy brings back areas that an earlier run zeroed and that are now
  // switched on again.
  blit(from, to, 0, 0, 0, 0, to->w, to->h);
  const uint8_t* enabled = script::play_state.walkable_area_enabled;
  for (int y = 0; y < to->h; y++)
    for (int x = 0; x < to->w; x++) {
      const int v = to->line[y][x];
      // Values beyond the area switches stay: the route search refuses them.
      if (v > 0 && v < data::kMaxWalkableAreas && enabled[v] == 0) to->line[y][x] = 0;
    }
}

// Leaves a walkable point alone. Otherwise it tests a grid (x 0, 5, 10...; y 14, 19, 24...)
// strictly inside the room's edges, so the result is the nearest grid point, not necessarily the
// nearest walkable pixel.
void find_nearest_walkable_point(int& x, int& y) {
  BITMAP* m = data::current_room.walkable_mask;
  if (!m || mask_value(m, x, y) > 0) return;
  const data::RoomDefinition& r = data::current_room;
  long long best = -1;
  int best_x = x, best_y = y;
  for (int gx = 0; gx < r.width; gx += 5)
    for (int gy = 14; gy < r.height; gy += 5) {
      if (mask_value(m, gx, gy) <= 0) continue;
      if (!(r.left < gx && gx < r.right && r.top < gy && gy < r.bottom)) continue;
      const long long dx = gx - x, dy = gy - y;
      const long long d = static_cast<long long>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      // Distances are cut to whole numbers, and a tie keeps the first point found: leftmost
      // column, then topmost row.
      if (best < 0 || d < best) {
        best = d;
        best_x = gx;
        best_y = gy;
      }
    }
  if (best >= 0 && best <= kFarthestNearestPoint) {
    x = best_x;
    y = best_y;
  }
}

void move_to_walkable_area(int n) {
  if (!script::characters || n < 0 || n >= data::game_definition.character_count)
    base::shutdown_with_message("!MoveToWalkableArea: invalid character specified");
  data::Character& c = script::characters[n];
  int x = c.x, y = c.y;
  // When no point qualifies, x and y are unchanged and the character stays put.
  find_nearest_walkable_point(x, y);
  c.x = x;
  c.y = y;
}

void rebuild_light_table() {
  if (data::game_definition.color_depth > 1 || color_map) return;
  bool darkened = false;
  for (int i = 0; i < data::kMaxRegions; i++) darkened = darkened || data::current_room.region_light[i] < 0;
  if (!darkened) return;
  // Allegro's table fades the palette towards the given colour, here black. color_map only points
  // to the table, so it cannot be a local.
  create_light_table(&light_table, gfx::game_palette(), 0, 0, 0, nullptr);
  color_map = &light_table;
}

// The events of the frame (standing on a hotspot, walking onto a region) run
// with the hotspot or region as the target and put back the one before.
void run_hotspot_event(int hotspot, int event) {
  if (hotspot < 0 || hotspot >= data::kMaxHotspots || !data::current_room.hotspot_interactions[hotspot]) return;
  // Must come before set_interaction_target, or the old target would already be lost.
  script::InteractionTargetGuard previous;
  script::set_interaction_target("hotspot%d", hotspot);
  script::run_interaction_event(*data::current_room.hotspot_interactions[hotspot], event, -1, false);
}

void run_region_event(int region, int event) {
  if (region < 0 || region >= data::kMaxRegions || !data::current_room.region_interactions[region]) return;
  script::InteractionTargetGuard previous;
  script::set_interaction_target("region%d", region);
  script::run_interaction_event(*data::current_room.region_interactions[region], event, -1, false);
}

void update_location_under(int x, int y) {
  char name[kLocationNameSize];
  // The name is dropped on return, so any lasting effect comes from location_name_at itself.
  location_name_at(x, y, name, sizeof name);
}

}  // namespace world
