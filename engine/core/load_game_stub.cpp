// TEMPORARY stand-in for LoadGame (see load_game_stub.h). It checks only what
// start-up's reports need: the main game data file's presence and its version
// (the int32 behind the 30-byte signature, 18 to 26); everything else keeps
// the values of a plain 320 x 200, 8-bit game.
#include "core/load_game_stub.h"

#include <cstdio>

#include "data/archive.h"
#include "data/stream.h"

namespace {
int options[100];
}

int LoadGame() {
  FILE* f = archive_fopen("mw2game.dta", "rb");
  if (!f) return -1;
  int result = 0;
  try {
    DataReader in(f, archive_file_length);
    in.skip(30);
    int32_t version = in.i32();
    if (version < 18 || version > 26) result = -2;
  } catch (const DataError&) {
    result = -2;
  }
  std::fclose(f);
  return result;
}

void unload_game() {}

const char* loaded_game_name() { return ""; }
int loaded_game_option(int option) { return option >= 0 && option < 100 ? options[option] : 0; }
void set_loaded_game_option(int option, int value) {
  if (option >= 0 && option < 100) options[option] = value;
}
int loaded_game_colour_depth() { return 1; }
int loaded_game_resolution() { return 1; }
