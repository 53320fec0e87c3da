// The engine's entry point. Start-up goes as far as the engine is built: the
// command line and the resource archive; loading the game comes next.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fatal.h"
#include "core/setup_program.h"
#include "data/archive.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // "--setup": the graphics library is started, then the setup program runs
  // and the program ends with 91. Start-up passes its setup-file path and its
  // reader here once it reads the setup file; until then the program looks
  // in the current directory and every choice starts at 0.
  if (argc > 1 && strcasecmp(argv[1], "--setup") == 0) {
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
      std::printf("Unknown error initializing graphics subsystem.");
      return 91;
    }
    launch_setup_program("mwsetup.cfg", nullptr);
    return 91;
  }
  std::string game_file;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != 0 && a[1] == '?') return 0;
    if (strcasecmp(a, "-updatereg") == 0) return 0;
    if (a[0] != '-') game_file = a;
  }
  archive_open_mode = 2;
  std::string path = game_file.empty() ? files::program_path() : game_file;
  if (open_archive(path.c_str()) != 0) {
    if (!game_file.empty() || open_archive("mw2game.qav") != 0) {
      std::printf("No game data file was found.\n");
      return 91;
    }
    path = "mw2game.qav";
  }
  set_main_archive_path(path);
  const ArchiveDirectory& d = archive_directory();
  std::printf("Opened the game archive %s: %d member files in %d container files.\n",
              current_archive_name(), d.member_count, d.container_count);
  std::printf("This engine build stops here: loading the game data, rooms and drawing are still being built.\n");
  shutdown_with_message("|bye!");
}
