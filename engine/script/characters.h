// The loaded game's character array, which lives in script memory: scripts
// reach it as "character" and the player's record as "player".
#pragma once

#include "data/character.h"

namespace script {

// The loaded game's characters (count in the game definition) and the
// player's record among them; both null while no game is loaded.
extern data::Character* characters;
extern data::Character* player_character;

// Moves the loaded game's `count` records into script memory, where scripts
// reach them as "character" (the array) and "player" (record `player`), and
// points characters and player_character there. False, with nothing moved,
// when they do not fit or the player is not one of them.
bool move_characters_into_script_memory(int count, int player);

}  // namespace script
