// TEMPORARY: stands in for the game-data-file loader (data/game_file.h) until
// it is merged. Delete this header and load_game_stub.cpp then, include
// data/game_file.h in startup.cpp and read the header values below from the
// loaded game definition.
#pragma once

// 0 loaded; -1 "mw2game.dta" is not in the archive; -2 not a game file of a
// version this engine reads; -3 the global script did not link.
int LoadGame();
void unload_game();

// The loaded game's header values that start-up reads.
const char* loaded_game_name();
int loaded_game_option(int option);
void set_loaded_game_option(int option, int value);
int loaded_game_colour_depth();  // 1: 8-bit, 2: 16-bit, 3 and above: 32-bit
int loaded_game_resolution();    // above 4: the 400 x 300 base size
