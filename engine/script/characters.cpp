/*
 * Moves the character records into script memory and, once their script symbols are published,
 * points the two shared globals at the new place.
 */
#include "script/characters.h"

#include <cstring>
#include <vector>

#include "script/script_api.h"

namespace script {

data::Character* characters = nullptr;
data::Character* player_character = nullptr;

bool move_characters_into_script_memory(int count, int player) {
  // A count of zero is accepted with any player and leaves both globals null; otherwise the player
  // must be from 0 to count - 1.
  if (count < 0 || (count > 0 && (!characters || player < 0 || player >= count))) return false;
  // Placing the records clears them, and they may be the ones moved.
  std::vector<data::Character> loaded(characters, characters + count);
  uint8_t* records = place_character_records(count);
  if (!records || !publish_character_symbols(count, player)) return false;
  auto* moved = reinterpret_cast<data::Character*>(records);
  if (count > 0) std::memcpy(moved, loaded.data(), loaded.size() * sizeof(data::Character));
  characters = count > 0 ? moved : nullptr;
  player_character = count > 0 ? &moved[player] : nullptr;
  return true;
}

}  // namespace script
