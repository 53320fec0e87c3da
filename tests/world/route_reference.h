// A plain reading of the route finder's description, for the differential
// test: the searches as the text tells them, written as directly as it
// reads (a recursive depth-first search, plain scans of the frontier and of
// the mask, the graphics library's line routine and flood fill), sharing no
// code with the engine's finder.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct BITMAP;

namespace route_reference {

struct Route {
  // The fatal message the search ended with, "" when none.
  std::string fatal;
  // The points of the move list, empty when there is no route.
  std::vector<std::pair<int, int>> points;
};

// A route from (sx, sy) to (dx, dy) on the 8-bit memory mask `mask`.
Route find_route(int sx, int sy, int dx, int dy, BITMAP* mask, bool direct);

// Whether every pixel of the line (the library's line routine) is walkable.
bool line_walkable(BITMAP* mask, int x1, int y1, int x2, int y2);

}  // namespace route_reference
