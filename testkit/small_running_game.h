// A small running game in the engine's records, for tests and fuzz targets
// that save and restore its state: two characters, three items, four
// cursors, two dialog topics, one view of three frames, one GUI, two
// interaction variables, the room states, room 4 shown, an 8-bit screen of
// 200 rows and a cleared game state record.
#pragma once

#include <vector>

#include "data/character.h"
#include "data/gui.h"

namespace testkit {

struct SmallRunningGame {
  std::vector<data::Character> characters;
  data::GUIMain guis[2];

  // Starts the library headless, makes fatal errors throw and puts the game
  // in place with `player` as the player character.
  void set_up(int player);
  // Lets go of what set_up put in place.
  void tear_down();
};

}  // namespace testkit
