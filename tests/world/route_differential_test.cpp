// The route finder against a plain reading of its description
// (route_reference.h) over seeded masks of every class at 320 x 200 and
// 640 x 400: wherever the reading's route keeps to walkable pixels the
// finder's route is the same, point for point. Elsewhere (no route, a stage
// over a wall, too many stages) the finder's route, when it gives one, keeps
// to walkable pixels. Cases where the finder's searches ran out of the work
// they may do for one route are counted, not compared.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "testkit/allegro_env.h"
#include "testkit/route_masks.h"
#include "world/move_list.h"
#include "world/route_finder.h"
#include "world/route_reference.h"
#include "world/route_support.h"

namespace {

using Points = std::vector<std::pair<int, int>>;
constexpr int kSlot = 21;

struct Size {
  int w, h, masks;
};

using RouteDifferential =
    route_test::RouteFixture<::testing::TestWithParam<std::tuple<testkit::MaskClass, Size>>>;

Points engine_points(int slot) {
  Points p;
  if (!slot) return p;
  const world::MoveList& ml = world::move_lists[slot];
  for (int i = 0; i < ml.numstage; i++) p.emplace_back(world::move_point_x(ml.pos[i]), world::move_point_y(ml.pos[i]));
  return p;
}

std::string show(const Points& p) {
  std::string s;
  for (auto& q : p) s += "(" + std::to_string(q.first) + "," + std::to_string(q.second) + ")";
  return s.empty() ? "none" : s;
}

bool stages_walkable(BITMAP* m, const Points& p, size_t from) {
  for (size_t i = from; i + 1 < p.size(); i++)
    if (!route_reference::line_walkable(m, p[i].first, p[i].second, p[i + 1].first, p[i + 1].second)) return false;
  return true;
}

TEST_P(RouteDifferential, SameRouteWhereverThePlainReadingsRouteIsWalkable) {
  const testkit::MaskClass cls = std::get<0>(GetParam());
  const Size size = std::get<1>(GetParam());
  std::mt19937 rng(977u * static_cast<unsigned>(cls) + static_cast<unsigned>(size.w));
  auto rnd = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int compared = 0, out_of_work = 0, theirs_failed = 0, ours_instead = 0;
  for (int k = 0; k < size.masks; k++) {
    BITMAP* m = testkit::make_route_mask(cls, size.w, size.h, static_cast<uint32_t>(rng()));
    for (int q = 0; q < 2; q++) {
      // From a walkable pixel (now and then any), to any point of the mask
      // or just beyond it.
      std::pair<int, int> s = q == 0 || rnd(8) ? testkit::random_walkable_pixel(m, rng)
                                                : std::make_pair(rnd(size.w), rnd(size.h));
      if (s.first < 0) continue;
      const int dx = rnd(size.w + 8) - 4, dy = rnd(size.h + 8) - 4;
      SCOPED_TRACE(std::string(testkit::mask_class_name(cls)) + " mask " + std::to_string(k) + ": (" +
                   std::to_string(s.first) + "," + std::to_string(s.second) + ") to (" + std::to_string(dx) + "," +
                   std::to_string(dy) + ")");
      const route_reference::Route ref = route_reference::find_route(s.first, s.second, dx, dy, m, false);
      world::move_lists[kSlot] = world::MoveList{};
      std::string fatal;
      int slot = 0;
      try {
        slot = world::find_route(s.first, s.second, dx, dy, m, kSlot, 0);
      } catch (const base::EngineExit& e) {
        fatal = e.message;
      }
      const Points ours = engine_points(slot);
      const bool walkable_start = m->line[s.second][s.first] != 0;
      if (!ref.points.empty() && stages_walkable(m, ref.points, 0)) {
        if (world::last_route_search().out_of_work) {
          out_of_work++;
        } else {
          compared++;
          EXPECT_EQ(fatal, "");
          EXPECT_EQ(show(ours), show(ref.points));
        }
      } else {
        theirs_failed++;
        EXPECT_EQ(fatal, "");
        if (!ours.empty()) {
          ours_instead++;
          EXPECT_TRUE(stages_walkable(m, ours, walkable_start ? 0 : 1)) << show(ours);
          EXPECT_LE(ours.size(), 40u);
        }
      }
    }
    destroy_bitmap(m);
  }
  std::printf("%s %dx%d: %d compared, %d out of work; %d without the reading's route, %d of them walked\n",
              testkit::mask_class_name(cls), size.w, size.h, compared, out_of_work, theirs_failed, ours_instead);
  EXPECT_GT(compared, size.masks / 2);
}

const Size kSmall{320, 200, 300}, kLarge{640, 400, 100};

INSTANTIATE_TEST_SUITE_P(
    AllClasses, RouteDifferential,
    ::testing::Combine(::testing::ValuesIn(testkit::kMaskClasses), ::testing::Values(kSmall, kLarge)),
    [](const ::testing::TestParamInfo<RouteDifferential::ParamType>& info) {
      return std::string(testkit::mask_class_name(std::get<0>(info.param))) + "_" +
             std::to_string(std::get<1>(info.param).w);
    });

}  // namespace
