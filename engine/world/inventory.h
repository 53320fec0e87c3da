// The player's inventory: the ordered list of carried items that inventory
// windows show (PlayState::inventory_list), the commands that give, take,
// select, rename and re-picture items, and running an item's interactions.
#pragma once

#include "script/script_api.h"

namespace world {

// The use-inventory cursor mode and the walk mode it falls back to.
constexpr int kUseInventoryMode = 4;
constexpr int kWalkMode = 0;
constexpr int kMaxCarried = 32000;

// What the inventory asks of the cursors above it; installed by the engine.
struct InventoryCursorHooks {
  int (*cursor_mode)() = nullptr;
  void (*set_cursor_mode)(int mode) = nullptr;
  // The use-inventory cursor takes item `item`'s picture.
  void (*refresh_inventory_cursor)(int item) = nullptr;
  // The cursor on show, and showing cursor `cursor` (SetMouseCursor).
  int (*current_cursor)() = nullptr;
  void (*show_cursor)(int cursor) = nullptr;
  void (*next_cursor_mode)() = nullptr;
};
void set_inventory_cursor_hooks(const InventoryCursorHooks& hooks);
// The installed hooks; ends the game when none are.
const InventoryCursorHooks& inventory_cursor_hooks();

script::ScriptCommandTable inventory_script_commands();

// Rebuilds the player's inventory list from the player's item counts
// (UpdateInventory).
void update_inventory();
void UpdateInventory();
void AddInventory(int item);
void LoseInventory(int item);
void SetActiveInventory(int item);
void SetInvItemPic(int item, int sprite);
void SetInvItemName(int item, const char* name);
int GetInvGraphic(int item);
void RunInventoryInteraction(int item, int mode);

// Runs item `item`'s interaction event `event` (0 look at it).
void run_inventory_event(int item, int event);
// Makes `item` the player's active inventory item (-1 none).
void set_active_inventory(int item);
// Runs the interaction of `item` for cursor mode `mode`.
void run_inventory_interaction(int item, int mode);

}  // namespace world
