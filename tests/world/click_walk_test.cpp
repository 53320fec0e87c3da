// The player's walks that clicks and hotspot interactions make with the
// hotspots' walk-to points switched on: a walk-mode click on a hotspot goes
// to its walk-to point, and an interaction with a hotspot first walks there
// and waits, before its event runs.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/interactions.h"
#include "script/interaction_events.h"
#include "script/script_runs.h"
#include "world/character_commands.h"
#include "world/interaction_commands.h"
#include "world/world_fixture.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/hit_test_queries.h"

namespace {

constexpr int kWalkToX = 60, kWalkToY = 160;

class ClickWalks : public world_test::WorldTest {
 protected:
  testkit::InstalledInteractionHost interactions_;
  void SetUp() override {
    WorldTest::SetUp();
    world::set_hit_test_gui_queries(testkit::no_gui_queries());
    data::RoomDefinition& r = data::current_room;
    fill(r.walkable_mask, 0, 0, world_test::kRoomW - 1, world_test::kRoomH - 1, 1);
    r.hotspot_mask = blank_mask();
    fill(r.hotspot_mask, 100, 50, 199, 149, 1);
    r.hotspot_walk_to[1].x = kWalkToX;
    r.hotspot_walk_to[1].y = kWalkToY;
    // Hotspot 1's look (1) and interact (2) events each run a script handler.
    auto record = std::make_unique<data::NewInteraction>();
    record->event_count = data::kMaxInteractionEvents;
    for (int e : {1, 2}) {
      record->responses[e] = new data::NewInteractionCommandList();
      record->responses[e]->command_count = 1;
      record->responses[e]->commands[0].type = 1;
      record->responses[e]->commands[0].args[0].value = e;
    }
    r.hotspot_interactions[1] = std::move(record);
    chars[0].x = 20, chars[0].y = 180;
    chars[0].walk_speed = 3;
    data::game_definition.player_character = 0;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    script::play_state.auto_walk_to_points = 1;
    script::play_state.interaction_dry_run = 0;
    level.init();
    script::current_executing_script = &level;
    script::in_script_count = 1;
    script::reset_interaction_events();
    // A blocking walk ends at once: the player arrives.
    host.frame = [this] {
      handlers_before_arrival = level.queued_call_count;
      world::StopMoving(0);
      chars[0].x = kWalkToX, chars[0].y = kWalkToY;
      return false;
    };
  }
  void TearDown() override {
    world::set_hit_test_gui_queries({});
    script::current_executing_script = nullptr;
    script::in_script_count = 0;
    data::RoomDefinition& r = data::current_room;
    destroy_bitmap(r.hotspot_mask);
    r.hotspot_mask = nullptr;
    r.hotspot_walk_to[1] = data::RoomPoint{};
    r.hotspot_interactions[1] = std::make_unique<data::NewInteraction>();
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    WorldTest::TearDown();
  }
  // Where the player's current walk ends, as "x,y", or "" when it stands.
  std::string walk_end() const {
    if (chars[0].walking <= 0) return "";
    const world::MoveList& m = world::move_lists[chars[0].walking % 1000];
    const int32_t last = m.pos[m.numstage - 1];
    return std::to_string(static_cast<int16_t>(last >> 16)) + "," + std::to_string(static_cast<int16_t>(last & 0xffff));
  }
  std::vector<std::string> handlers() {
    std::vector<std::string> out;
    for (int i = 0; i < level.queued_call_count; i++) out.emplace_back(level.queued_call_names[i]);
    return out;
  }

  script::ExecutingScript level;
  int handlers_before_arrival = -1;
};

TEST_F(ClickWalks, AWalkClickOnAHotspotGoesToItsWalkToPoint) {
  world::ProcessClick(150, 100, 0);
  EXPECT_EQ(walk_end(), "60,160");
  EXPECT_TRUE(host.wait_kinds.empty()) << "a walk click does not block";
  EXPECT_TRUE(handlers().empty());
  // Beside the hotspot the click's own point is the goal.
  world::StopMoving(0);
  world::ProcessClick(250, 100, 0);
  EXPECT_EQ(walk_end(), "250,100");
  // Without walk-to points the hotspot's point is the goal too.
  world::StopMoving(0);
  script::play_state.auto_walk_to_points = 0;
  world::ProcessClick(150, 100, 0);
  EXPECT_EQ(walk_end(), "150,100");
}

struct InteractCase {
  const char* name;
  int mode;
  int auto_walk;
  int walk_in_look;
  bool walks;
  const char* handler;
};

class HotspotInteractionWalks : public ClickWalks, public ::testing::WithParamInterface<InteractCase> {};

TEST_P(HotspotInteractionWalks, TheWalkComesFirstAndIsWaitedFor) {
  const InteractCase& c = GetParam();
  script::play_state.auto_walk_to_points = c.auto_walk;
  data::game_definition.options[data::kOptionWalkInLookMode] = c.walk_in_look;
  world::ProcessClick(150, 100, c.mode);
  EXPECT_EQ(handlers(), std::vector<std::string>{c.handler});
  if (c.walks) {
    EXPECT_EQ(host.wait_kinds.size(), 1u);
    EXPECT_EQ(handlers_before_arrival, 0) << "the event runs after the walk";
    EXPECT_EQ(chars[0].x, kWalkToX);
    EXPECT_EQ(chars[0].y, kWalkToY);
  } else {
    EXPECT_TRUE(host.wait_kinds.empty());
    EXPECT_EQ(chars[0].walking, 0);
    EXPECT_EQ(chars[0].x, 20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HotspotInteractionWalks,
    ::testing::Values(InteractCase{"Interact", 2, 1, 0, true, "|hotspot1_c"},
                      InteractCase{"LookStaysPut", 1, 1, 0, false, "|hotspot1_b"},
                      InteractCase{"LookWalksWithTheOption", 1, 1, 1, true, "|hotspot1_b"},
                      InteractCase{"NoWalkToPoints", 2, 0, 0, false, "|hotspot1_c"}),
    [](const ::testing::TestParamInfo<InteractCase>& i) { return std::string(i.param.name); });

// With game option 12 a walk-mode click is an interaction like the others:
// it runs the hotspot's walk event (0) without walking first.
TEST_F(ClickWalks, WithoutTheWalkModeAModeZeroClickDoesNotWalk) {
  data::game_definition.options[data::kOptionNoWalkMode] = 1;
  world::ProcessClick(150, 100, 0);
  EXPECT_EQ(chars[0].walking, 0);
  EXPECT_TRUE(host.wait_kinds.empty());
}

}  // namespace
