// The player's inventory: items' interactions and the active item.
#pragma once

namespace world {

// Runs item `item`'s interaction event `event` (0 look at it).
void run_inventory_event(int item, int event);
// Makes `item` the player's active inventory item.
void set_active_inventory(int item);
// Runs the interaction of `item` for cursor mode `mode`.
void run_inventory_interaction(int item, int mode);

}  // namespace world
