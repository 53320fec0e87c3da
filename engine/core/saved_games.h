// Saved games and save slots. Not built yet: its steps say so and nothing is
// saved.
#pragma once

namespace core {

// Saves the game into slot `slot` ("qavsave.<slot>") with `description`.
void save_game_slot(int slot, const char* description);

}  // namespace core
