// Move lists and the route finder. Characters and room objects walk along
// move lists: up to 40 points and, for each stage between two points, a
// 16.16 fixed-point step per move in x and in y. find_route builds a list on
// an 8-bit walkable mask (0 not walkable, 1 to 15 walkable areas);
// movelist_move advances a walker by one move along it.
#pragma once

#include <cstddef>
#include <cstdint>

struct BITMAP;

namespace world {

constexpr int kMaxMovePoints = 40;
// Slot 0 is never used; room object n has slot n + 1, character n slot n + 21.
constexpr int kMoveListSlots = 171;
constexpr int kObjectMoveListBase = 1;
constexpr int kCharacterMoveListBase = 21;

// 512 bytes, saved whole (slots 0 to 169), so its layout is a file format.
struct MoveList {
  int32_t pos[kMaxMovePoints];  // x in the high 16 bits, y in the low 16 (both signed)
  int32_t numstage;             // number of points; 0 a free slot
  int32_t xpermove[kMaxMovePoints];
  int32_t ypermove[kMaxMovePoints];
  int32_t fromx, fromy;  // start of the current stage
  int32_t onstage;       // current stage
  int32_t onpart;        // moves made in the current stage
  int32_t lastx, lasty;  // -1 when built and at each stage change; not read
  uint8_t doneflag;      // bit 0 x reached the stage's end, bit 1 y
  uint8_t direct;        // 1: the walk ignores walkable areas
  uint8_t padding[2];
};
static_assert(sizeof(MoveList) == 512, "a move list is 512 bytes");
static_assert(offsetof(MoveList, numstage) == 160, "layout");
static_assert(offsetof(MoveList, xpermove) == 164, "layout");
static_assert(offsetof(MoveList, ypermove) == 324, "layout");
static_assert(offsetof(MoveList, fromx) == 484, "layout");
static_assert(offsetof(MoveList, onstage) == 492, "layout");
static_assert(offsetof(MoveList, lastx) == 500, "layout");
static_assert(offsetof(MoveList, doneflag) == 508, "layout");
static_assert(offsetof(MoveList, direct) == 509, "layout");

extern MoveList move_lists[kMoveListSlots];

// Whether `list` holds a state the walk code leaves behind and can go on
// from: a free slot (no points; the fields of its last walk stay, `onstage`
// on the walk's last point), or 2 to 40 points with the current stage before
// the last point, a count of moves made of 0 or more and a stage start that
// is a room coordinate. Saved games accept exactly these.
bool move_list_state_valid(const MoveList& list);

// The walker's speeds for the next find_route / calculate_move_stage.
extern int route_speed_x, route_speed_y;

// Fills slot `slot` with a route from (sx, sy) to (dx, dy) on `mask` and
// returns `slot`, or 0 when there is no route or no movement. Coordinates are
// taken as int16. With `from_nearest_walkable` a start off walkable ground
// (a character a script or a restored game put there) walks as from the
// nearest walkable pixel, its first stage taking it there; without it such a
// start has no route.
int find_route(int sx, int sy, int dx, int dy, BITMAP* mask, int slot, int direct, bool from_nearest_walkable = false);
// One move of the walker on slot `slot` at (x, y): 0, 2 when a new stage
// begins, 1 when the list is finished (then the list's numstage and `slot`
// become 0).
int movelist_move(int& slot, int& x, int& y);
// 1 when every pixel of the straight line is walkable on the mask of the
// route search now running (or last run), else 0.
int can_see_from(int x1, int y1, int x2, int y2);
// The steps of stage `stage` of `list` from route_speed_x and route_speed_y.
void calculate_move_stage(MoveList& list, int stage);

// Packs and unpacks a move-list point.
inline int32_t move_point(int x, int y) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16 | static_cast<uint16_t>(y));
}
inline int move_point_x(int32_t p) { return static_cast<int16_t>(static_cast<uint32_t>(p) >> 16); }
inline int move_point_y(int32_t p) { return static_cast<int16_t>(p & 0xFFFF); }

}  // namespace world
