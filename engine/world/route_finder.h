// The route finder over the walkable areas. find_route (move_list.h) is its
// entry; what is here is the search state shared with the straight-line
// walks and what tests look at.
#pragma once

#include <utility>
#include <vector>

struct BITMAP;

namespace world {

// Prepares the route finder's tables, once at start-up.
void init_pathfinder();

// The mask that can_see_from tests lines on. find_route sets it to the mask it
// searches; a straight walk sets its own. Null: every line is blocked.
void set_route_mask(BITMAP* mask);
BITMAP* route_mask();
// The last walkable pixel before the first blocked one on the line of the
// last can_see_from (the line's start when its first pixel is blocked).
void last_clear_point(int& x, int& y);

// The limits of the search.
constexpr int kMaxRouteMaskHeight = 1400;
constexpr int kMaxWaypoints = 1000;
constexpr int kMaxSearchDepth = 7000;
constexpr int kGridFrontierSize = 3000;

// One reachability pass over a copy of `mask` (what the search runs before it
// looks for a way): the grid step of every area and whether (dx, dy) lies in
// the start's walkable region; when it does not, (nearest_x, nearest_y) is the
// nearest filled point of the 5-pixel lattice, x -1 when there is none.
struct Reachability {
  bool reachable = false;
  int nearest_x = -1, nearest_y = -1;
  int grid_step[16] = {};
};
Reachability calculate_route(int sx, int sy, int dx, int dy, BITMAP* mask);

// Which search gave the last route of find_route: 0 none (a straight line or no
// route), 1 the grid search, 2 the depth-first search, 3 the flood over the
// pixels; its turn mode; and whether the grid and depth-first searches ran
// out of the work they may do for one route (the flood then finds it).
struct RouteSearchInfo {
  int search = 0;
  int turn_mode = 0;
  int waypoints = 0;
  bool out_of_work = false;
};
const RouteSearchInfo& last_route_search();
// How many routes find_route has searched for (not counting straight lines
// and walks that ignore walkable areas) since the program started.
long routes_searched();

// The grid search alone, as find_route runs it first: a reachability pass
// over `mask` for its grid steps, then the search from (sx, sy) to (dx, dy);
// `strict` takes only steps whose pixels are all walkable. Whether it found
// a way, and then its waypoints from the destination end back.
bool search_grid(int sx, int sy, int dx, int dy, BITMAP* mask, bool strict, std::vector<std::pair<int, int>>& waypoints);

}  // namespace world
