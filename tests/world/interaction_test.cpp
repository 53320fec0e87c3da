// The interaction dispatcher, seen from the calls it queues behind a running
// script: each event's command list is one "Run script" command whose letter
// is the event's ('a' + event), so the handler names tell which events ran,
// and "#unhandled_event" calls carry (kind, event).
#include "world/interaction_commands.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/interactions.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "testkit/allegro_env.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"
#include "testkit/hit_test_queries.h"
#include "world/hit_test.h"
#include "world/room.h"

namespace {

// A record whose listed events each hold one "Run script" command for
// letter 'a' + event; `other` events hold a command of another type.
std::unique_ptr<data::NewInteraction> record(std::vector<int> events, std::vector<int> other = {}) {
  // All event slots are in range, but an event in neither list gets no command list. That is how
  // the tests express an event without commands.
  auto r = std::make_unique<data::NewInteraction>();
  r->event_count = data::kMaxInteractionEvents;
  for (int e : events) {
    r->responses[e] = new data::NewInteractionCommandList();
    r->responses[e]->command_count = 1;
    r->responses[e]->commands[0].type = 1;
    r->responses[e]->commands[0].args[0].value = e;
  }
  // These events do have a command list, but it is a condition on item 9 while the fixture's
  // player holds item 3. No handler gets queued, so the event still counts as unhandled.
  for (int e : other) {
    r->responses[e] = new data::NewInteractionCommandList();
    r->responses[e]->command_count = 1;
    r->responses[e]->commands[0].type = 20;  // "If inventory item was used"
    r->responses[e]->commands[0].args[0].value = 9;
  }
  return r;
}

// Makes `level` the running script, so that handlers the dispatcher wants to run are queued in it
// instead of being executed. The tests then read that queue. Room state and characters are the
// fixture's own, reached by the engine through global pointers.
class Interactions : public ::testing::Test {
 protected:
  // As a member it is constructed before SetUp runs and destroyed after TearDown, so the host is
  // there for the whole test.
  testkit::InstalledInteractionHost interactions_;
  void SetUp() override {
    testkit::start_allegro_headless();
    world::set_hit_test_gui_queries(testkit::no_gui_queries());
    base::set_throwing_exit_handler();
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    gfx::viewport_x = gfx::viewport_y = 0;
    level.init();
    script::current_executing_script = &level;
    // Together with current_executing_script this makes the engine believe a script is in
    // progress, which is what sends calls to the queue.
    script::in_script_count = 1;
    script::play_state.interaction_dry_run = 0;
    // With walk-to points off, an interaction runs its event at once instead of walking the player
    // to the hotspot first.
    script::play_state.auto_walk_to_points = 0;
    std::memset(&state, 0, sizeof state);
    // Objects 0 and 1 exist, which makes 2 the first invalid number in the range checks.
    state.object_count = 2;
    state.hotspot_enabled[1] = 1;
    world::current_room_state = &state;
    world::current_room_objects = state.objects;
    world::displayed_room = 1;
    std::memset(chars, 0, sizeof chars);
    // Mode 4 uses this item; the tests expect to find 3 in used_inventory_item afterwards.
    chars[0].active_inventory = 3;
    script::characters = chars;
    data::game_definition.character_count = 2;
    data::game_definition.player_character = 0;
    data::current_room.width = 320;
    data::current_room.height = 200;
    data::current_room.hotspot_mask = create_bitmap_ex(8, 320, 200);
    clear_bitmap(data::current_room.hotspot_mask);
    rectfill(data::current_room.hotspot_mask, 100, 50, 199, 149, 1);
    script::reset_interaction_events();
  }
  void TearDown() override {
    world::set_hit_test_gui_queries({});
    // `level` is a member and goes away with the fixture, so the global pointer must not outlive
    // it.
    script::current_executing_script = nullptr;
    script::in_script_count = 0;
    world::current_room_state = nullptr;
    world::current_room_objects = nullptr;
    script::characters = nullptr;
    data::game_definition.character_count = 0;
    world::displayed_room = world::kNoRoomYet;
    destroy_bitmap(data::current_room.hotspot_mask);
    data::current_room.hotspot_mask = nullptr;
    // The room's slots get fresh empty records rather than null, while the character's slot is
    // left without a record. Either way no handler set up by one test is seen by the next.
    for (auto& r : data::current_room.hotspot_interactions) r = std::make_unique<data::NewInteraction>();
    for (auto& r : data::current_room.object_interactions) r = std::make_unique<data::NewInteraction>();
    for (auto& r : data::current_room.region_interactions) r = std::make_unique<data::NewInteraction>();
    data::game_definition.character_interactions[0].reset();
  }

  // The queued calls, as "name" or "name(a, b)" for the two-argument ones.
  std::vector<std::string> queued() {
    std::vector<std::string> out;
    for (int i = 0; i < level.queued_call_count; i++) {
      std::string s = level.queued_call_names[i];
      // Names that begin with '#' are the reports, whose two arguments matter; for handlers the
      // name alone is compared.
      if (s[0] == '#') s += "(" + std::to_string(level.queued_call_first[i]) + ", " + std::to_string(level.queued_call_second[i]) + ")";
      out.push_back(s);
    }
    // Reading also empties the queue, so each check sees just the calls made since the last one. A
    // second call in a row returns an empty list.
    level.init();
    return out;
  }

  script::ExecutingScript level;
  world::RoomState state;
  data::Character chars[2];
};

using Calls = std::vector<std::string>;

// Objects and characters map modes 1, 2, 3 to events 0, 1, 2, with 4 as the any-click event.
// Hotspots map modes 1, 2, 3, 4 to events 1, 2, 4, 3, with 5 as any-click. A report's kind is 1
// for a hotspot, 2 for an object, 3 for a character and 4 for the background. Handlers of things
// in the room carry a leading '|', a character's do not.
TEST_F(Interactions, ModesEventsFallbacksAndUnhandledReports) {
  struct Case {
    const char* what;
    // Installs the record and makes the call in one step. It runs in the loop, not when the table
    // is built, so rows that share a slot do not overwrite each other's record too early.
    std::function<int()> run;
    Calls calls;
    int result;
  };
  const Case cases[] = {
      {"look at an object with only an any-click event runs that alone",
       [] {
         // Mode 1 asks for event 0, which has no commands. As the any-click event 4 handles the
         // click, nothing is reported as unhandled.
         data::current_room.object_interactions[0] = record({4});
         return world::RunObjectInteraction(0, 1);
       },
       {"|object0_e"}, 0},
      {"interact with an object: its event, then the any-click event",
       [] {
         data::current_room.object_interactions[0] = record({1, 4});
         return world::RunObjectInteraction(0, 2);
       },
       {"|object0_b", "|object0_e"}, 0},
      {"a character in mode 3 runs event 2 and the any-click event (global handlers)",
       [] {
         data::game_definition.character_interactions[0] = record({2, 4});
         return world::RunCharacterInteraction(0, 3);
       },
       {"character0_c", "character0_e"}, 0},
      {"talk to a character without commands reports (3, 2)",
       [] {
         data::game_definition.character_interactions[0] = record({});
         return world::RunCharacterInteraction(0, 3);
       },
       {"#unhandled_event(3, 2)"}, 0},
      {"an object's empty any-click event is not reported",
       [] {
         // Events 1 and 4 are both empty, yet there is a single report, and it names the event of
         // the mode.
         data::current_room.object_interactions[1] = record({});
         return world::RunObjectInteraction(1, 2);
       },
       {"#unhandled_event(2, 1)"}, 0},
      {"look at the background without commands reports kind 4",
       [] {
         data::current_room.hotspot_interactions[0] = record({});
         return world::RunHotspotInteraction(0, 1);
       },
       {"#unhandled_event(4, 1)"}, 0},
      {"interact with a hotspot runs its event 2",
       [] {
         data::current_room.hotspot_interactions[1] = record({2});
         return world::RunHotspotInteraction(1, 2);
       },
       {"|hotspot1_c"}, 0},
      {"mode 3 on a hotspot is event 4, then the any-click event 5",
       [] {
         data::current_room.hotspot_interactions[1] = record({4, 5});
         return world::RunHotspotInteraction(1, 3);
       },
       {"|hotspot1_e", "|hotspot1_f"}, 0},
      {"walk mode on a hotspot without commands reports nothing",
       [] {
         data::current_room.hotspot_interactions[1] = record({});
         return world::RunHotspotInteraction(1, 0);
       },
       {}, 0},
      {"a mode without an event runs the any-click event",
       [] {
         // Mode 6 has no event of its own on a hotspot, which leaves the any-click event 5, letter
         // 'f'.
         data::current_room.hotspot_interactions[1] = record({5});
         return world::RunHotspotInteraction(1, 6);
       },
       {"|hotspot1_f"}, 0},
      {"an item used on a hotspot whose conditions count nothing reports (1, 3)",
       [] {
         data::current_room.hotspot_interactions[1] = record({}, {3});
         return world::RunHotspotInteraction(1, 4);
       },
       {"#unhandled_event(1, 3)"}, 0},
      {"a region event without commands reports nothing",
       [] {
         data::current_room.region_interactions[2] = record({});
         return world::RunRegionInteraction(2, 1);
       },
       {}, 0},
      {"a region event runs with the region's target",
       [] {
         data::current_room.region_interactions[2] = record({0});
         return world::RunRegionInteraction(2, 0);
       },
       {"|region2_a"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The run has to come before queued(), which reads and clears what the run left behind.
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(queued(), c.calls);
  }
}

// A target is the name format and number from which handler names are made. Running a hotspot's
// event sets the target for the time of the run and restores the earlier one, while an object's
// stays set.
TEST_F(Interactions, TargetsAndTheUsedItem) {
  script::set_interaction_target("room", 0);
  data::current_room.hotspot_interactions[1] = record({3});
  world::RunHotspotInteraction(1, 4);
  EXPECT_EQ(queued(), Calls{"|hotspot1_d"});
  EXPECT_STREQ(script::interaction_target_format(), "room") << "the hotspot puts the previous target back";
  EXPECT_EQ(script::play_state.used_inventory_item, 3);
  data::current_room.object_interactions[1] = record({0});
  world::RunObjectInteraction(1, 1);
  EXPECT_STREQ(script::interaction_target_format(), "object%d") << "objects leave theirs";
  EXPECT_EQ(script::interaction_target_id(), 1);
  // The number fills the %d and the event picks the letter: 3 and 1 give hotspot3_b. The format
  // "room" has no place for a number, so the 0 does not show.
  EXPECT_STREQ(script::make_interaction_function_name("hotspot%d", 3, 1), "hotspot3_b");
  EXPECT_STREQ(script::make_interaction_function_name("room", 0, 2), "room_c");
}

// The zeroed characters are not in displayed room 1 and the zeroed objects are not on, so a click
// here can find just hotspot 1 or the background.
TEST_F(Interactions, ClicksAndDryRuns) {
  data::current_room.hotspot_interactions[0] = record({});
  // Only the look event has a command, so mode 1 is available on this hotspot and mode 2 is not.
  data::current_room.hotspot_interactions[1] = record({1});
  // A look click on hotspot 1 runs its look event and keeps the mode.
  world::ProcessClick(150, 100, 1);
  EXPECT_EQ(queued(), Calls{"|hotspot1_b"});
  EXPECT_EQ(script::play_state.used_cursor_mode, 1);
  // Dry runs run nothing and report nothing.
  EXPECT_EQ(world::IsInteractionAvailable(150, 100, 1), 1);
  EXPECT_EQ(world::IsInteractionAvailable(150, 100, 2), 0);
  EXPECT_EQ(world::IsInteractionAvailable(20, 20, 1), 0);
  EXPECT_EQ(world::IsInteractionAvailable(20, 20, 0), 1) << "walking is always available";
  EXPECT_EQ(queued(), Calls{});
  // The availability queries switch the dry run on for their own duration; left on, it would keep
  // the click below from queueing its report.
  EXPECT_EQ(script::play_state.interaction_dry_run, 0);
  // The background: hotspot 0's look event, reported as kind 4.
  world::ProcessClick(20, 20, 1);
  EXPECT_EQ(queued(), Calls{"#unhandled_event(4, 1)"});
}

// The bounds are the fixture's two objects and two characters, 20 hotspots, 16 regions with events
// 0 to 2, and item numbers up to 300.
TEST_F(Interactions, NumbersAreChecked) {
  struct Bad {
    std::function<void()> f;
    const char* message;
  };
  const Bad bad[] = {
      {[] { world::RunObjectInteraction(2, 1); }, "!RunObjectInteraction: invalid object number for current room"},
      {[] { world::RunObjectInteraction(-1, 1); }, "!RunObjectInteraction: invalid object number for current room"},
      {[] { world::RunCharacterInteraction(2, 1); }, "!RunCharacterInteraction: invalid character"},
      {[] { world::RunHotspotInteraction(20, 1); }, "!RunHotspotInteraction: invalid hotspot specified"},
      {[] { world::RunRegionInteraction(16, 0); }, "!RunRegionInteraction: invalid region speicfied"},
      {[] { world::RunRegionInteraction(0, 3); }, "!RunRegionInteraction: invalid event specified"},
      {[] { world::IsInventoryInteractionAvailable(301, 1); }, "!IsInventoryInteractionAvailable: invalid invnetory number"},
      {[] { script::get_interaction_variable(10000); }, "!invalid interaction variable specified"},
      {[] { script::GetGraphicalVariable("nothing"); }, "!GetGraphicalVariable: interaction variable 'nothing' not found"},
  };
  // The whole text is compared, spelling included, so a change to a message in the engine must be
  // made here too.
  for (const Bad& b : bad) EXPECT_EQ(testkit::fatal_message_of(b.f), b.message);
}

// Variables are found by name without regard to case, in the game's list as well as the room's. By
// number, the room's start at 10000, so 10001 is local variable 1.
TEST_F(Interactions, GlobalAndRoomVariables) {
  data::num_interaction_variables = 1;
  std::strcpy(data::interaction_variables[0].name, "Door open");
  data::interaction_variables[0].value = 4;
  // The lamp goes in slot 1 so that a lookup which ignored the offset within the room's list would
  // not find its value.
  data::current_room.local_variables.resize(2);
  std::strcpy(data::current_room.local_variables[1].name, "Lamp");
  data::current_room.local_variables[1].value = 7;
  EXPECT_EQ(script::GetGraphicalVariable("door OPEN"), 4);
  EXPECT_EQ(script::get_interaction_variable(10001).value, 7);
  script::SetGraphicalVariable("lamp", 9);
  EXPECT_EQ(data::current_room.local_variables[1].value, 9);
  // TearDown does not reset the variables, and the range checks count on 10000 being invalid,
  // which holds while the room has no variables.
  data::num_interaction_variables = 0;
  data::current_room.local_variables.clear();
}

}  // namespace
