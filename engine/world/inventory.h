// The player's inventory.
#pragma once

namespace world {

// Rebuilds the player's inventory list from the player's item counts
// (UpdateInventory).
void update_inventory();

// Runs item `item`'s interaction event `event` (0 look at it).
void run_inventory_event(int item, int event);
// Makes `item` the player's active inventory item.
void set_active_inventory(int item);
// Runs the interaction of `item` for cursor mode `mode`.
void run_inventory_interaction(int item, int mode);

}  // namespace world
