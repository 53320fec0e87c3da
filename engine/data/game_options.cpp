/*
 * Reads and writes slots 0..99 of game_definition.options in place; the next LoadGame resets them.
 */
#include "data/game_options.h"

#include "data/game_file.h"

namespace data {

int game_option(int n) { return n >= 0 && n < kMaxGameOptions ? game_definition.options[n] : 0; }

void set_game_option(int n, int value) {
  if (n >= 0 && n < kMaxGameOptions) game_definition.options[n] = value;
}

}  // namespace data
