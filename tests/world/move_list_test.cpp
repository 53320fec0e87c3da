#include "world/move_list.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "testkit/allegro_env.h"

namespace {

class MoveListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
  }
  void TearDown() override { base::set_exit_handler({}); }

  // A list through `pts` with its steps from the given speeds.
  static world::MoveList make_list(const std::vector<std::pair<int, int>>& pts, int vx, int vy) {
    world::MoveList ml{};
    world::route_speed_x = vx;
    world::route_speed_y = vy;
    ml.numstage = static_cast<int>(pts.size());
    for (size_t i = 0; i < pts.size(); i++) ml.pos[i] = world::move_point(pts[i].first, pts[i].second);
    for (int i = 0; i + 1 < ml.numstage; i++) world::calculate_move_stage(ml, i);
    ml.fromx = pts[0].first;
    ml.fromy = pts[0].second;
    ml.lastx = ml.lasty = -1;
    return ml;
  }
  // Every move until the list ends: "x,y:result" per move.
  static std::string trace(int slot, int x, int y, int limit = 200) {
    std::string s;
    for (int n = 0; n < limit && slot; n++) {
      int r = world::movelist_move(slot, x, y);
      s += std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(r) + " ";
    }
    return s;
  }
};

TEST_F(MoveListTest, PackedPoints) {
  EXPECT_EQ(world::move_point(3, 5), 0x00030005);
  EXPECT_EQ(world::move_point_x(world::move_point(-2, 7)), -2);
  EXPECT_EQ(world::move_point_y(world::move_point(-2, -7)), -7);
  EXPECT_LT(world::move_point(-1, 0), 0);
}

// Steps from the 16.16 fixed-point arithmetic with its 512-angle tables.
TEST_F(MoveListTest, StageSteps) {
  struct Case {
    int vx, vy, x1, y1, x2, y2, xs, ys;
  };
  const Case cases[] = {
      {3, 3, 0, 0, 10, 10, 139023, 139023},     // diagonal: 3 / sqrt(2)
      {3, 3, 0, 0, 30, 10, 186684, 61671},
      {3, 3, 50, 50, 10, 40, -190716, -47772},  // left and up
      {3, 3, 5, 5, 5, 40, 0, 196608},           // same x
      {3, 3, 5, 40, 5, 5, 0, -196608},
      {3, 3, 5, 5, 40, 5, 196608, 0},           // same y
      {3, 3, 40, 5, 5, 5, -196608, 0},
      {3, 3, 7, 7, 7, 7, 0, 0},                 // no movement
      {4, 2, 0, 0, 10, 10, 139023, 139023},     // unequal speeds: 2 + 2 x 1/2 = 3
      {4, 2, 0, 0, 30, 10, 217798, 71949},
      {4, 2, 50, 50, 10, 40, -228859, -57326},
      {4, 2, 5, 5, 5, 40, 0, 131072},
      {4, 2, 5, 5, 40, 5, 262144, 0},
      {2, 5, 0, 0, 10, 10, 162193, 162193},     // 2 + 1/2 x 3 = 3.5
      {2, 5, 0, 0, 30, 10, 171127, 56531},
      {2, 5, 50, 50, 10, 40, -165286, -41402},
      {2, 5, 5, 5, 5, 40, 0, 327680},
      {2, 5, 5, 5, 40, 5, 131072, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vx) + "/" + std::to_string(c.vy) + " (" + std::to_string(c.x1) + "," +
                 std::to_string(c.y1) + ")-(" + std::to_string(c.x2) + "," + std::to_string(c.y2) + ")");
    world::MoveList ml = make_list({{c.x1, c.y1}, {c.x2, c.y2}}, c.vx, c.vy);
    EXPECT_EQ(ml.xpermove[0], c.xs);
    EXPECT_EQ(ml.ypermove[0], c.ys);
    // Near the exact values: within the tables' half-angle.
    if (c.x1 != c.x2 && c.y1 != c.y2) {
      double a = std::atan2(std::abs(c.y2 - c.y1), std::abs(c.x2 - c.x1));
      double speed = std::hypot(c.xs / 65536.0, c.ys / 65536.0);
      EXPECT_NEAR(std::abs(c.xs / 65536.0), speed * std::cos(a), 0.02 * speed);
    }
  }
  // Out-of-range stages are left alone.
  world::MoveList ml{};
  world::calculate_move_stage(ml, -1);
  world::calculate_move_stage(ml, world::kMaxMovePoints - 1);
  EXPECT_EQ(ml.xpermove[world::kMaxMovePoints - 1], 0);
}

TEST_F(MoveListTest, WalkTraces) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pts;
    int vx, vy;
    const char* trace;
  };
  const Case cases[] = {
      {"right then down: a new stage starts on its start point",
       {{0, 0}, {10, 0}, {10, 6}}, 3, 3,
       "0,0:0 3,0:0 6,0:0 9,0:0 10,0:2 10,0:0 10,3:0 10,6:1 "},
      {"diagonal, x reaches first and y snaps within 3 pixels; the walk ends on the end point, not a step past it",
       {{0, 0}, {10, 7}}, 3, 3, "0,0:0 2,1:0 4,3:0 7,5:0 9,6:0 10,7:1 "},
      {"a y step under a pixel: both finish on the same move, on the end point",
       {{20, 0}, {10, 3}}, 4, 1, "20,0:0 17,0:0 14,1:0 11,2:0 10,3:1 "},
      {"a last step past the end point in both axes",
       {{0, 0}, {8, 8}}, 3, 3, "0,0:0 2,2:0 4,4:0 6,6:0 8,8:1 "},
      {"left and up with unequal speeds",
       {{40, 30}, {12, 25}, {0, 0}}, 2, 5,
       "40,30:0 38,30:0 36,30:0 33,29:0 31,29:0 28,28:0 26,28:0 24,28:0 21,27:0 19,27:0 16,26:0 14,26:0 12,25:2 "
       "12,25:0 11,22:0 9,18:0 7,15:0 6,11:0 4,7:0 2,4:0 0,0:1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world::move_lists[30] = make_list(c.pts, c.vx, c.vy);
    std::string t = trace(30, c.pts[0].first, c.pts[0].second);
    EXPECT_EQ(t, c.trace);
    EXPECT_EQ(world::move_lists[30].numstage, 0);
  }
}

// Once x is done, a y step under a pixel a move aims 3 pixels short of the
// stage's end; the walk ends there.
TEST_F(MoveListTest, SlowYAfterXIsDoneStopsThreePixelsShort) {
  world::MoveList ml = make_list({{0, 0}, {10, 20}}, 3, 3);
  ml.xpermove[0] = 5 << 16;
  ml.ypermove[0] = 1 << 15;
  world::move_lists[31] = ml;
  int slot = 31, x = 0, y = 0, moves = 0, r = 0;
  while (slot && moves < 100) {
    r = world::movelist_move(slot, x, y);
    moves++;
    if (moves == 3) {
      EXPECT_EQ(world::move_lists[31].doneflag, 1);
    }
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 17);
  EXPECT_EQ(moves, 35);  // move n is at y = n / 2, from move 0
}

TEST_F(MoveListTest, BadSlotsAndStages) {
  for (int slot : {0, -1, world::kMoveListSlots}) {
    int x = 0, y = 0;
    try {
      world::movelist_move(slot, x, y);
      ADD_FAILURE() << "slot " << slot;
    } catch (const base::EngineExit& e) {
      EXPECT_EQ(e.message, "movelist_move: attempted to move on a non-exist movelist");
    }
  }
  // A stage number with no next point (a script or a saved game wrote it)
  // ends the walk where the walker stands.
  for (int stage : {-5, 39, 2, 1000}) {
    world::move_lists[40] = make_list({{0, 0}, {10, 0}, {10, 10}}, 3, 3);
    world::move_lists[40].onstage = stage;
    int slot = 40, x = 7, y = 8;
    EXPECT_EQ(world::movelist_move(slot, x, y), 1);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
  }
  // A huge move count stays in range, and the walk ends on the end point.
  world::move_lists[41] = make_list({{0, 0}, {100, 0}}, 3, 3);
  world::move_lists[41].onpart = 2000000000;
  int slot = 41, x = 0, y = 0;
  EXPECT_EQ(world::movelist_move(slot, x, y), 1);
  EXPECT_EQ(x, 100);
}

}  // namespace
