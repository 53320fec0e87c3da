// Builds the sample game into a folder: make_sample_game DIR.
// The game grows with the engine; for now its archive holds a minimal game
// data file and a readme.
#include <cstdio>
#include <cstring>
#include <string>

#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_game DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  testkit::GameSpec game = testkit::minimal_game();
  std::strncpy(game.header.game_name, "Sample game", sizeof game.header.game_name - 1);
  testkit::ArchiveSpec spec;
  testkit::add_game(spec, game);
  spec.add("readme.txt", std::string("The sample game of the engine.\n"));
  testkit::write_archive(dir, "mw2game.qav", spec);
  std::printf("Sample game written to %s/mw2game.qav\n", dir.c_str());
  return 0;
}
