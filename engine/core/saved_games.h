// Saved games and save slots. Not built yet: its steps say so and nothing is
// saved.
#pragma once

#include <cstdio>
#include <string>

namespace core {

// Saves the game into slot `slot` ("qavsave.<slot>") with `description`.
void save_game_slot(int slot, const char* description);

// Writes the running game's state, as a saved game without description,
// into `path`; false when it cannot.
bool write_game_state(const std::string& path);
// Restores the game from a saved state that begins at the file's current
// position; `name` names the file in messages. False on failure.
bool restore_game_state(FILE* file, const std::string& name);
// Restores slot `slot`, with its message on failure.
void restore_game_slot(int slot);
// Restarts the game from its restart point (slot 999).
void restart_game();

}  // namespace core
