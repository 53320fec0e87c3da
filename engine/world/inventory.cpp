/*
 * Keeps two records of what the player carries in step: a count per item on the player character,
 * and a flat list in the play state that holds the entries to show and their order. Giving and
 * taking change the count first and then patch the list, while update_inventory builds the list
 * anew from the counts. Selecting an item ties the character's active item to the cursor, reached
 * through hooks that must be installed first. Running an item's interaction turns a cursor mode
 * into an event number and hands the item's record to the script side.
 */
#include "world/inventory.h"

#include <cstdio>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/interactions.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "script/translation.h"

namespace world {

namespace {

InventoryCursorHooks g_cursor_hooks;

// on_event types.
constexpr int kEventItemAdded = 7;
constexpr int kEventItemLost = 8;

// Nonzero gives each carried copy its own list entry; zero gives one entry per item, however many
// are held.
bool list_every_copy() { return data::game_definition.options[data::kOptionListEveryCopy] != 0; }

// Returns a reference into the character table, so changes to counts and to the active item land
// on the live record.
data::Character& player() {
  const int n = data::game_definition.player_character;
  if (!script::characters || n < 0 || n >= data::game_definition.character_count)
    base::shutdown_with_message("!Inventory: invalid player character");
  return script::characters[n];
}

// The game's items that have records (the item count, within the 301 slots).
int item_count() {
  const int n = data::game_definition.inventory_count;
  return n < 0 ? 0 : n > data::kMaxInventoryItems ? data::kMaxInventoryItems : n;
}

// The list's length as the list can hold it: a script may have written
// anything into the count.
int listed() {
  // The reference makes the clamp write back to the play state: a stored -3 becomes 0 for later
  // readers too.
  int& n = script::play_state.inventory_list_count;
  if (n < 0) n = 0;
  if (n > script::kInventoryListSize) n = script::kInventoryListSize;
  return n;
}

// With several copies listed this finds the first; -1 means the item is not shown.
int find_listing(int item) {
  const int n = listed();
  for (int i = 0; i < n; i++)
    if (script::play_state.inventory_list[i] == item) return i;
  return -1;
}

// Use-inventory mode needs an active item, so it falls back to walking; other modes are left
// alone.
void lose_active_item(data::Character& p) {
  p.active_inventory = -1;
  const InventoryCursorHooks& cursor = inventory_cursor_hooks();
  if (cursor.cursor_mode() == kUseInventoryMode) cursor.set_cursor_mode(kWalkMode);
}

// Items without a record share one empty interaction, so the caller gets a usable reference either
// way. The index is not checked here; run_inventory_event does that first.
data::NewInteraction& item_interaction(int item) {
  static data::NewInteraction empty;
  data::NewInteraction* record = data::game_definition.inventory_interactions[item].get();
  return record ? *record : empty;
}

}  // namespace

void set_inventory_cursor_hooks(const InventoryCursorHooks& hooks) { g_cursor_hooks = hooks; }

const InventoryCursorHooks& inventory_cursor_hooks() {
  // Each of the six hooks is required, so callers can use the result without null tests.
  if (!g_cursor_hooks.cursor_mode || !g_cursor_hooks.set_cursor_mode || !g_cursor_hooks.refresh_inventory_cursor ||
      !g_cursor_hooks.current_cursor || !g_cursor_hooks.show_cursor || !g_cursor_hooks.next_cursor_mode)
    base::shutdown_with_message("inventory: the cursors are not installed");
  return g_cursor_hooks;
}

void update_inventory() {
  data::Character& p = player();
  int n = 0;
  // Going by item number drops the order of picking up: a list of 5, 2 becomes 2, 5. Three copies
  // of item 2 give three entries or one, depending on the option.
  for (int item = 0; item < item_count(); item++) {
    int copies = p.inventory[item];
    if (copies > 1 && !list_every_copy()) copies = 1;
    for (int k = 0; k < copies; k++) {
      if (n >= script::kInventoryListSize) base::shutdown_with_message("!Too many inventory items to display: 500 max");
      script::play_state.inventory_list[n++] = static_cast<int16_t>(item);
    }
  }
  script::play_state.inventory_list_count = n;
  data::guis_changed = 1;
}

void UpdateInventory() { update_inventory(); }

void AddInventory(int item) {
  if (item < 0 || item >= data::kMaxInventoryItems) base::shutdown_with_message("!AddInventory: invalid invnetory number");
  data::Character& p = player();
  if (p.inventory[item] >= kMaxCarried)
    base::shutdown_with_message("!AddInventory: cannot carry more than 32000 of one inventory item");
  p.inventory[item]++;
  // A new entry goes to the end. With one entry per item, a second copy only raises the count and
  // leaves the list alone.
  if (list_every_copy() || find_listing(item) < 0) {
    const int n = listed();
    if (n >= script::kInventoryListSize) base::shutdown_with_message("!Too many inventory items added, max 500 display at one time");
    script::play_state.inventory_list[n] = static_cast<int16_t>(item);
    script::play_state.inventory_list_count = n + 1;
    data::guis_changed = 1;
  }
  // Sent last, so a handler sees the new count and list.
  script::dispatch_on_event(kEventItemAdded, item);
}

void LoseInventory(int item) {
  if (item < 0 || item >= data::kMaxInventoryItems) base::shutdown_with_message("!LoseInventory: invalid inventory number");
  data::Character& p = player();
  if (p.inventory[item] > 0) p.inventory[item]--;
  // The active item is given up only with its last copy: going from 2 to 1 keeps it selected.
  if (p.active_inventory == item && p.inventory[item] < 1) lose_active_item(p);
  // Going from 3 to 2 keeps a single shared entry, but takes out the first matching one when every
  // copy is listed.
  if (p.inventory[item] == 0 || list_every_copy()) {
    const int at = find_listing(item);
    if (at >= 0) {
      const int n = listed();
      // Moves later entries down one place, which keeps their order: taking 7 from 4, 7, 9 leaves
      // 4, 9.
      for (int i = at; i + 1 < n; i++) script::play_state.inventory_list[i] = script::play_state.inventory_list[i + 1];
      script::play_state.inventory_list_count = n - 1;
    }
  }
  data::guis_changed = 1;
  script::dispatch_on_event(kEventItemLost, item);
}

void set_active_inventory(int item) {
  data::Character& p = player();
  data::guis_changed = 1;
  const InventoryCursorHooks& cursor = inventory_cursor_hooks();
  // Handled before the range check, which would refuse -1.
  if (item == -1) {
    p.active_inventory = -1;
    if (cursor.cursor_mode() == kUseInventoryMode) cursor.set_cursor_mode(kWalkMode);
    return;
  }
  if (item < 1 || item >= data::kMaxInventoryItems)
    base::shutdown_with_message("!SetActiveInventory: invalid inventory number");
  if (p.inventory[item] < 1) base::shutdown_with_message("!SetActiveInventory: player doesn't have any of that inventory");
  // The picture and the active item are set before the mode, so both are in place when the cursor
  // switches.
  cursor.refresh_inventory_cursor(item);
  p.active_inventory = item;
  cursor.set_cursor_mode(kUseInventoryMode);
}

void SetActiveInventory(int item) { set_active_inventory(item); }

void SetInvItemPic(int item, int sprite) {
  if (item < 1 || item > data::game_definition.inventory_count || item >= data::kMaxInventoryItems)
    base::shutdown_with_message("!SetInvItemPic: invalid inventory item specified");
  data::game_definition.inventory_items[item].picture = sprite;
  const InventoryCursorHooks& cursor = inventory_cursor_hooks();
  // Only a cursor now showing this very item has to be redrawn with the new picture.
  if (cursor.current_cursor() == kUseInventoryMode && player().active_inventory == item) {
    cursor.refresh_inventory_cursor(item);
    cursor.show_cursor(kUseInventoryMode);
  }
  data::guis_changed = 1;
}

void SetInvItemName(int item, const char* name) {
  if (item < 1 || item > data::game_definition.inventory_count || item >= data::kMaxInventoryItems)
    base::shutdown_with_message("!SetInvName: invalid inventory item specified");
  data::InventoryItem& it = data::game_definition.inventory_items[item];
  std::snprintf(it.name, sizeof it.name, "%.24s", name);
  data::guis_changed = 1;
}

namespace {

void script_SetInvItemName(int32_t item, script::ScriptString name) { SetInvItemName(item, name.text); }

void GetInvName(int32_t item, script::ScriptBuffer buffer) {
  if (item < 0 || item >= item_count()) base::shutdown_with_message("!GetInvName: invalid inventory item specified");
  char name[sizeof data::game_definition.inventory_items[0].name];
  std::snprintf(name, sizeof name, "%.24s", data::game_definition.inventory_items[item].name);
  buffer.write(script::get_translation(name));
}

}  // namespace

int GetInvGraphic(int item) {
  if (item < 0 || item >= item_count()) base::shutdown_with_message("!GetInvGraphic: invalid inventory item specified");
  return data::game_definition.inventory_items[item].picture;
}

void run_inventory_event(int item, int event) {
  if (item < 0 || item >= item_count()) base::shutdown_with_message("!RunInventoryInteraction: invalid inventory number");
  // The target is set before the event runs, so it is in place for the event's commands.
  script::set_interaction_target("inventory%d", item);
  script::run_interaction_event(item_interaction(item), event, -1, false);
}

// Modes 1, 2 and 3 become events 0, 1 and 2, the use mode becomes 3 and anything else 4. Checking
// the item first keeps a bad number from changing used_inventory_item.
void run_inventory_interaction(int item, int mode) {
  if (item < 0 || item >= item_count()) base::shutdown_with_message("!RunInventoryInteraction: invalid inventory number");
  int event;
  switch (mode) {
    case 1: event = 0; break;
    case 2: event = 1; break;
    case 3: event = 2; break;
    case kUseInventoryMode:
      script::play_state.used_inventory_item = player().active_inventory;
      event = 3;
      break;
    default: event = 4; break;
  }
  run_inventory_event(item, event);
}

void RunInventoryInteraction(int item, int mode) { run_inventory_interaction(item, mode); }

namespace {

const script::ScriptCommand kInventoryCommands[] = {
    {"AddInventory", script::script_command<&AddInventory>},
    {"GetInvGraphic", script::script_command<&GetInvGraphic>},
    {"GetInvName", script::script_command<&GetInvName>},
    {"LoseInventory", script::script_command<&LoseInventory>},
    {"RunInventoryInteraction", script::script_command<&RunInventoryInteraction>},
    {"SetActiveInventory", script::script_command<&SetActiveInventory>},
    {"SetInvItemName", script::script_command<&script_SetInvItemName>},
    {"SetInvItemPic", script::script_command<&SetInvItemPic>},
    {"UpdateInventory", script::script_command<&UpdateInventory>},
};

}  // namespace

script::ScriptCommandTable inventory_script_commands() { return kInventoryCommands; }

}  // namespace world
