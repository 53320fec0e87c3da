#include "world/move_list.h"

#include "base/not_built.h"

namespace world {

MoveList move_lists[kMoveListSlots];
int route_speed_x = 1, route_speed_y = 1;

int find_route(int, int, int, int, BITMAP*, int, int) {
  QAV_NOT_BUILT("world::find_route");
  return 0;
}

int movelist_move(int& slot, int&, int&) {
  QAV_NOT_BUILT("world::movelist_move");
  slot = 0;
  return 1;
}

int can_see_from(int, int, int, int) {
  QAV_NOT_BUILT("world::can_see_from");
  return 0;
}

void calculate_move_stage(MoveList& list, int stage) {
  QAV_NOT_BUILT("world::calculate_move_stage");
  if (stage >= 0 && stage < kMaxMovePoints) list.xpermove[stage] = list.ypermove[stage] = 0;
}

}  // namespace world
