/*
 * Moves walkers along lists of points in 16.16 fixed point. calculate_move_stage turns two
 * neighbouring points and the route speeds into a step per move for x and y, and movelist_move
 * later applies those steps. A position is worked out from the stage's start and the number of
 * moves made, not by adding to the last position, so rounding does not build up within a stage.
 */
#include "world/move_list.h"

#include <allegro.h>

#include <cstdint>
#include <cstdlib>

#include "base/fatal.h"

namespace world {

MoveList move_lists[kMoveListSlots];
int route_speed_x = 1, route_speed_y = 1;

namespace {

// itofix's value without the shift of a negative or large int.
fixed to_fix(int v) { return (v >= 0 && v < 32768) ? itofix(v) : static_cast<fixed>(static_cast<uint32_t>(v) << 16); }
// Unsigned arithmetic wraps, where a signed sum out of range would be undefined.
fixed fix_add(fixed a, fixed b) { return static_cast<fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
fixed fix_neg(fixed a) { return static_cast<fixed>(0u - static_cast<uint32_t>(a)); }

// from + moves x step, the product in floating point truncated towards 0.
int position_after(int32_t from, int32_t moves, fixed step) {
  // A step of 0.5 after 3 moves gives 1.5, cut to 1, so 100 becomes 101. The limits keep the
  // conversion to an integer in range.
  double product = static_cast<double>(step) / 65536.0 * static_cast<double>(moves);
  if (product > 4e9) product = 4e9;
  if (product < -4e9) product = -4e9;
  long long v = static_cast<long long>(from) + static_cast<long long>(product);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

bool move_list_state_valid(const MoveList& m) {
  if (m.numstage == 0) return m.onstage >= 0 && m.onstage < kMaxMovePoints;
  // The current stage must have a point after it, hence numstage - 2: a list of 2 points allows
  // stage 0 only.
  if (m.numstage < 2 || m.numstage > kMaxMovePoints) return false;
  const auto coordinate = [](int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
  return m.onstage >= 0 && m.onstage <= m.numstage - 2 && m.onpart >= 0 && coordinate(m.fromx) && coordinate(m.fromy) &&
         m.doneflag <= 3;
}

void calculate_move_stage(MoveList& list, int stage) {
  if (stage < 0 || stage >= kMaxMovePoints - 1) return;
  int x1 = move_point_x(list.pos[stage]), y1 = move_point_y(list.pos[stage]);
  int x2 = move_point_x(list.pos[stage + 1]), y2 = move_point_y(list.pos[stage + 1]);
  fixed& xs = list.xpermove[stage];
  fixed& ys = list.ypermove[stage];
  if (x1 == x2 && y1 == y2) {
    xs = ys = 0;
    return;
  }
  if (x1 == x2) {
    xs = 0;
    ys = to_fix(route_speed_y);
    if (y2 < y1) ys = fix_neg(ys);
    return;
  }
  if (y1 == y2) {
    xs = to_fix(route_speed_x);
    if (x2 < x1) xs = fix_neg(xs);
    ys = 0;
    return;
  }
  fixed xdist = to_fix(std::abs(x1 - x2));
  fixed ydist = to_fix(std::abs(y1 - y2));
  fixed speed;
  if (route_speed_x == route_speed_y) {
    speed = to_fix(route_speed_x);
  } else {
    // The speed is weighted by each axis's share of the distance. For distances 30 and 10 and
    // speeds 4 and 2, the ratio is 0.75 and the speed 2 + 2 x 0.75 = 3.5.
    fixed ratio = fixdiv(xdist, fix_add(xdist, ydist));
    if (route_speed_y < route_speed_x) {
      speed = fix_add(to_fix(route_speed_y), fixmul(to_fix(route_speed_x - route_speed_y), ratio));
    } else {
      speed = fix_add(to_fix(route_speed_x), fixmul(fix_add(itofix(1), fix_neg(ratio)), to_fix(route_speed_y - route_speed_x)));
    }
  }
  // Distances are absolute, so the angle lies in the first quadrant and the signs are put back
  // below. Distances 30 and 40 at speed 5 give steps of about 3 and 4.
  fixed angle = fixatan(fixdiv(ydist, xdist));
  xs = fixmul(speed, fixcos(angle));
  ys = fixmul(speed, fixsin(angle));
  if (x2 < x1) xs = fix_neg(xs);
  if (y2 < y1) ys = fix_neg(ys);
}

int movelist_move(int& slot, int& x, int& y) {
  if (slot < 1 || slot >= kMoveListSlots)
    base::shutdown_with_message("movelist_move: attempted to move on a non-exist movelist");
  MoveList& cm = move_lists[slot];
  // A list restored from a saved game or written by a script may hold any
  // stage number; one without a next point is finished.
  if (cm.onstage < 0 || cm.onstage >= kMaxMovePoints - 1 || cm.onstage >= cm.numstage - 1) {
    cm.numstage = 0;
    slot = 0;
    return 1;
  }
  // Copied before onstage advances, since the end-point trimming below needs the finished stage's
  // steps.
  const fixed xs = cm.xpermove[cm.onstage], ys = cm.ypermove[cm.onstage];
  int tx = move_point_x(cm.pos[cm.onstage + 1]), ty = move_point_y(cm.pos[cm.onstage + 1]);
  int nx = x, ny = y;

  if (!(cm.doneflag & 1)) {
    nx = position_after(cm.fromx, cm.onpart, xs);
  } else if (ys != 0 && std::abs(static_cast<long long>(ys)) < 65536) {
    ty += ys > 0 ? -3 : 3;
  }
  if (!(cm.doneflag & 2)) {
    ny = position_after(cm.fromy, cm.onpart, ys);
  } else if (xs != 0 && std::abs(static_cast<long long>(xs)) < 65536) {
    tx += xs > 0 ? -3 : 3;
  }

  if (!(cm.doneflag & 1)) {
    bool reached = (xs > 0 && nx >= tx) || (xs < 0 && nx <= tx);
    if (reached || xs == 0) cm.doneflag |= 1;
    // Puts y on its target so that both axes can finish in this move.
    if (reached && std::abs(static_cast<long long>(ny) - ty) <= 3) ny = ty;
  }
  if (!(cm.doneflag & 2)) {
    if ((ys > 0 && ny >= ty) || (ys < 0 && ny <= ty) || ys == 0) cm.doneflag |= 2;
  }

  int result = 0;
  if ((cm.doneflag & 3) == 3) {
    cm.fromx = move_point_x(cm.pos[cm.onstage + 1]);
    cm.fromy = move_point_y(cm.pos[cm.onstage + 1]);
    cm.onstage++;
    // The increment at the end makes this 0, the count for a fresh stage.
    cm.onpart = -1;
    cm.doneflag = 0;
    cm.lastx = -1;
    if (cm.onstage < cm.numstage - 1) {
      nx = cm.fromx;
      ny = cm.fromy;
      result = 2;
    } else {
      // The last move can pass the end point by up to a step, off the
      // walkable ground the route kept to: the walk ends on the end point
      // at the furthest.
      const int ex = cm.fromx, ey = cm.fromy;
      if ((xs > 0 && nx > ex) || (xs < 0 && nx < ex)) nx = ex;
      if ((ys > 0 && ny > ey) || (ys < 0 && ny < ey)) ny = ey;
      cm.numstage = 0;
      slot = 0;
      result = 1;
    }
  }
  if (cm.onpart < INT32_MAX) cm.onpart++;
  x = nx;
  y = ny;
  return result;
}

}  // namespace world
