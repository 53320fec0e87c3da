// The player's inventory: the display list with and without a listing per
// copy, its limits, the active item and the cursor mode, the item commands'
// checks, and the items' interaction events.
#include "world/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/interactions.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"

namespace {

// Both the cursor_mode and current_cursor hooks read this and set_cursor_mode writes it, so a mode
// set by the code under test is the mode it reads back.
int g_mode = 0;
// Keeps the hook calls in the order they came, as "mode 4", "picture 3", "show 4" or "next". The
// two hooks that only read the mode add nothing.
std::vector<std::string> g_cursor_calls;

// The table tests call SetUp and TearDown by hand around their cases, on top of the calls gtest
// makes, so both must bear being run twice in a row.
class Inventory : public ::testing::Test {
 protected:
  testkit::InstalledInteractionHost interactions_;
  void SetUp() override {
    base::set_throwing_exit_handler();
    std::memset(chars, 0, sizeof chars);
    // -1 is the value for no active item, so the zero left by the memset will not do.
    chars[0].active_inventory = -1;
    chars[1].active_inventory = -1;
    script::characters = chars;
    script::player_character = &chars[0];
    data::game_definition.character_count = 2;
    data::game_definition.player_character = 0;
    data::game_definition.inventory_count = 6;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    for (int i = 0; i < 6; i++) {
      // Each item gets its own name and picture, 100 to 105, so a test can tell a changed picture
      // such as 77 from the starting one.
      std::snprintf(data::game_definition.inventory_items[i].name, 25, "Item %d", i);
      data::game_definition.inventory_items[i].picture = 100 + i;
    }
    // Resetting the count is enough to empty the list, since list() reads no further than the
    // count.
    script::play_state.inventory_list_count = 0;
    data::guis_changed = 0;
    g_mode = 0;
    g_cursor_calls.clear();
    world::InventoryCursorHooks hooks;
    hooks.cursor_mode = [] { return g_mode; };
    hooks.set_cursor_mode = [](int m) {
      g_mode = m;
      g_cursor_calls.push_back("mode " + std::to_string(m));
    };
    hooks.refresh_inventory_cursor = [](int item) { g_cursor_calls.push_back("picture " + std::to_string(item)); };
    hooks.current_cursor = [] { return g_mode; };
    hooks.show_cursor = [](int c) { g_cursor_calls.push_back("show " + std::to_string(c)); };
    hooks.next_cursor_mode = [] { g_cursor_calls.push_back("next"); };
    world::set_inventory_cursor_hooks(hooks);
    // on_event calls are queued behind a running script.
    level.init();
    script::current_executing_script = &level;
    script::in_script_count = 1;
  }
  void TearDown() override {
    // The script, character and player pointers lead into members of the fixture and would dangle
    // once it is destroyed.
    script::current_executing_script = nullptr;
    script::in_script_count = 0;
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.character_count = 0;
    data::game_definition.inventory_count = 0;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    // Frees the interaction records that a test moved into the game data; resetting an empty entry
    // does nothing.
    for (auto& r : data::game_definition.inventory_interactions) r.reset();
    world::set_inventory_cursor_hooks({});
  }

  // Returns a copy, so a listing taken before UpdateInventory can still be compared after it. The
  // count must not be negative when this is called.
  std::vector<int> list() {
    return std::vector<int>(script::play_state.inventory_list,
                            script::play_state.inventory_list + script::play_state.inventory_list_count);
  }
  // Writes the queued calls as "#on_event(7,2)", parted by spaces, and then empties the queue, so
  // a second call reports only what was queued in between.
  std::string events() {
    std::string s;
    for (int i = 0; i < level.queued_call_count; i++)
      s += (s.empty() ? "" : " ") + std::string(level.queued_call_names[i]) + "(" +
           std::to_string(level.queued_call_first[i]) + "," + std::to_string(level.queued_call_second[i]) + ")";
    level.init();
    return s;
  }

  script::ExecutingScript level;
  data::Character chars[2];
};

TEST_F(Inventory, ListingsOncePerItemOrPerCopy) {
  struct Case {
    const char* what;
    int every_copy;
    std::vector<int> adds, loses;
    std::vector<int> listed;
    int count_of_2;
  };
  // With a listing per copy, it is the item's first listing that goes: 2 3 2 2 becomes 3 2 2, and
  // the others keep their order.
  const std::vector<Case> cases = {
      {"a second copy changes the count, not the list", 0, {2, 3, 2}, {}, {2, 3}, 2},
      {"each copy listed with option 29", 29, {2, 3, 2, 2}, {}, {2, 3, 2, 2}, 3},
      {"losing one copy of three removes one listing", 29, {2, 3, 2, 2}, {2}, {3, 2, 2}, 2},
      {"losing one of two copies keeps the single listing", 0, {2, 3, 2}, {2}, {2, 3}, 1},
      {"losing the last copy removes it, later ones move up", 0, {2, 3, 4}, {2}, {3, 4}, 0},
      {"losing what is not carried changes nothing", 0, {3}, {2}, {3}, 0},
      {"item 0 is accepted and counted", 0, {0}, {}, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // This has to follow SetUp, which clears the options.
    data::game_definition.options[data::kOptionListEveryCopy] = c.every_copy ? 1 : 0;
    for (int item : c.adds) world::AddInventory(item);
    for (int item : c.loses) world::LoseInventory(item);
    EXPECT_EQ(list(), c.listed);
    EXPECT_EQ(chars[0].inventory[2], c.count_of_2);
    // A flag and not a tally: it is 1 after four adds as after one. In the case that loses an item
    // not carried, the add before it has already set the flag.
    EXPECT_EQ(data::guis_changed, 1);
    // UpdateInventory builds the same list from the counts alone.
    const std::vector<int> kept = list();
    // The counts hold no order of picking up, so the rebuilt list comes out by item number: 2 3 2
    // 2 turns into 2 2 2 3. That is why it is compared with a sorted copy.
    world::UpdateInventory();
    std::vector<int> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list(), sorted);
    TearDown();
  }
}

// Event 7 reports a gain and 8 a loss, with the item number second. The second copy is reported
// too, although it adds no listing.
TEST_F(Inventory, AddAndLoseTellTheScripts) {
  world::AddInventory(2);
  world::AddInventory(2);
  world::LoseInventory(2);
  EXPECT_EQ(events(), "#on_event(7,2) #on_event(7,2) #on_event(8,2)");
}

TEST_F(Inventory, TheActiveItemAndTheUseInventoryMode) {
  world::AddInventory(3);
  world::AddInventory(3);
  world::SetActiveInventory(3);
  EXPECT_EQ(chars[0].active_inventory, 3);
  EXPECT_EQ(g_mode, world::kUseInventoryMode);
  // A copy left keeps it active; losing the last copy in mode 4 goes back to
  // the walk mode.
  world::LoseInventory(3);
  EXPECT_EQ(chars[0].active_inventory, 3);
  world::LoseInventory(3);
  EXPECT_EQ(chars[0].active_inventory, -1);
  EXPECT_EQ(g_mode, world::kWalkMode);
  // The picture is set before the mode changes. The first LoseInventory left no entry here,
  // because a copy remained.
  EXPECT_EQ(g_cursor_calls, (std::vector<std::string>{"picture 3", "mode 4", "mode 0"}));
  // A new picture for the active item in the use-inventory mode shows at once.
  world::AddInventory(4);
  world::SetActiveInventory(4);
  // Activating item 4 logged its own picture and mode calls, which would hide those made by
  // SetInvItemPic.
  g_cursor_calls.clear();
  world::SetInvItemPic(4, 77);
  EXPECT_EQ(data::game_definition.inventory_items[4].picture, 77);
  EXPECT_EQ(world::GetInvGraphic(4), 77);
  EXPECT_EQ(g_cursor_calls, (std::vector<std::string>{"picture 4", "show 4"}));
  world::SetActiveInventory(-1);
  EXPECT_EQ(chars[0].active_inventory, -1);
  EXPECT_EQ(g_mode, world::kWalkMode);
  // The name field holds 25 bytes, so 24 characters and the closing zero fit; the cut falls just
  // after the space that follows "an".
  world::SetInvItemName(4, "A very long name for an item indeed");
  EXPECT_STREQ(data::game_definition.inventory_items[4].name, "A very long name for an ");
}

TEST_F(Inventory, ChecksEndTheGame) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const std::vector<Case> cases = {
      {[] { world::AddInventory(-1); }, "!AddInventory: invalid invnetory number"},
      {[] { world::AddInventory(301); }, "!AddInventory: invalid invnetory number"},
      {[this] { chars[0].inventory[2] = 32000, world::AddInventory(2); },
       "!AddInventory: cannot carry more than 32000 of one inventory item"},
      {[] {
         data::game_definition.options[data::kOptionListEveryCopy] = 1;
         // The list is already full, so one more listing would be the 501st.
         script::play_state.inventory_list_count = 500;
         world::AddInventory(2);
       },
       "!Too many inventory items added, max 500 display at one time"},
      {[this] {
         data::game_definition.options[data::kOptionListEveryCopy] = 1;
         // 300 and 201 copies make 501 listings, one over the limit, though neither count is too
         // large by itself.
         chars[0].inventory[2] = 300, chars[0].inventory[3] = 201;
         world::UpdateInventory();
       },
       "!Too many inventory items to display: 500 max"},
      {[] { world::LoseInventory(301); }, "!LoseInventory: invalid inventory number"},
      {[] { world::SetActiveInventory(0); }, "!SetActiveInventory: invalid inventory number"},
      {[] { world::SetActiveInventory(2); }, "!SetActiveInventory: player doesn't have any of that inventory"},
      {[] { world::SetInvItemPic(7, 1); }, "!SetInvItemPic: invalid inventory item specified"},
      {[] { world::SetInvItemName(0, "x"); }, "!SetInvName: invalid inventory item specified"},
      {[] { world::GetInvGraphic(6); }, "!GetInvGraphic: invalid inventory item specified"},
      {[] { world::RunInventoryInteraction(6, 1); }, "!RunInventoryInteraction: invalid inventory number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // SetUp wipes counts and options, so a case that needs a full list or a large count sets it
    // inside its own call.
    SetUp();
    EXPECT_EQ(testkit::fatal_message_of(c.call), c.message);
    TearDown();
  }
  // A count a script wrote out of range is taken as the list's own bounds.
  SetUp();
  script::play_state.inventory_list_count = -5;
  // The add starts from an empty list instead of writing in front of the array, which leaves item
  // 1 as the sole entry.
  world::AddInventory(1);
  EXPECT_EQ(list(), std::vector<int>{1});
}

TEST_F(Inventory, InteractionsRunTheEventOfTheCursorMode) {
  // Item 2's events each run its "Run script" handler with the event's
  // letter, queued as global-script calls.
  auto record = std::make_unique<data::NewInteraction>();
  for (int e = 0; e < 5; e++) {
    record->responses[e] = new data::NewInteractionCommandList();
    record->responses[e]->command_count = 1;
    record->responses[e]->commands[0].type = 1;
    // The argument picks the letter at the end of the handler's name: 0 gives "_a" and 4 gives
    // "_e".
    record->responses[e]->commands[0].args[0].value = e;
  }
  data::game_definition.inventory_interactions[2] = std::move(record);
  struct Case {
    int mode;
    const char* handler;
  };
  // Modes 1 to 4 map to the first four events in order, while 5 and 8 both run the fifth.
  const Case cases[] = {{1, "inventory2_a"}, {2, "inventory2_b"}, {3, "inventory2_c"}, {4, "inventory2_d"}, {5, "inventory2_e"}, {8, "inventory2_e"}};
  // Item 3 is active while item 2 is the one acted on, so the 3 checked at the end can only be the
  // active item. It is written directly because SetActiveInventory refuses an item the player has
  // no copy of.
  chars[0].active_inventory = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    world::RunInventoryInteraction(2, c.mode);
    ASSERT_EQ(level.queued_call_count, 1);
    EXPECT_STREQ(level.queued_call_names[0], c.handler);
    // Emptied so that the next mode must again queue exactly one call.
    level.init();
  }
  EXPECT_EQ(script::play_state.used_inventory_item, 3);
}

}  // namespace
