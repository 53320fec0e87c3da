// The player's inventory.
#pragma once

namespace world {

// Rebuilds the player's inventory list from the player's item counts
// (UpdateInventory).
void update_inventory();

}  // namespace world
