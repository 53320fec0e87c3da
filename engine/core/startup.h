// Start-up and shutdown: the program's entry (engine_main), its single
// controlled exit (the handler behind shutdown_with_message) and the crash
// report of an uncontrolled one (exit_handler).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "script/system_info.h"

// ---- Globals of the run ----------------------------------------------------

namespace core {

// 0 until a controlled end is under way; exit_handler reports any other end.
extern int exited_properly;
// Set by the window-close hook, which the library calls from its own thread.
extern std::atomic<uint8_t> quit_requested;
extern std::atomic<uint8_t> abort_requested;
extern int debug_flags;
// A pending switch to another game data file; 0 when none.
extern int run_game_request;
// The game's resource archive as finally opened.
extern std::string game_file_path;
extern std::string speech_archive_path;
extern std::string music_archive_path;
// "--fps": show the frames-per-second counter.
extern bool show_fps;

// Shows "preload.pcx" from the archive, stretched to the screen, for half a
// second; nothing when the game has none.
void show_preload_image();

enum DebugFlags : int {
  kDebugNoInterface = 0x1,     // "-noiface"
  kDebugNoSpriteDraw = 0x2,    // "-nosprdisp"
  kDebugNoSprites = 0x4,       // "-nospr"
  kDebugNoUpdate = 0x8,        // "-noupdate"
  kDebugNoSound = 0x10,        // "-nosound"
  kDebugNoMusic = 0x20,        // "-nomusic"
  kDebugNoScript = 0x40,       // "-noscript"
  kDebugScript = 0x80,         // "-dbgscript"
  kDebugTestMode = 0x100,      // "--test"
  kDebugUpdateRegistry = 0x200,  // "-updatereg"
  kDebugNoVideo = 0x400,       // "-novideo"
};

// ---- The "system" record (a script data symbol) ----------------------------

// Fills script::system_info from the mode and screen globals; start-up calls
// it once the graphics mode is set.
void fill_system_info(script::SystemInfo& info);

// ---- Command line ----------------------------------------------------------

struct CommandLine {
  bool shell_launch = false;
  int window_choice = 0;  // 1 "-windowed", 2 "-fullscreen"
  bool hicolor = false;
  int force_depth = 0;    // 15 "--15bit", 24 "--24bit"
  std::string game_file;  // empty when none was named
};

// Reads the arguments after the program name. False when the program is to
// end at once with exit code 0 (an argument whose second character is "?").
// Sets debug_flags, show_fps, the replay and takeover fields and the forced
// letterbox.
bool read_command_line(int argc, const char* const* argv, CommandLine& out);
// The directory of a named game file becomes the current directory; the
// name is made absolute first so that it still opens from there.
void enter_game_file_directory(CommandLine& line);

// ---- Finding the game ------------------------------------------------------

// The named file (or the program itself), then the setup file's data file in
// the data directory, then "mw2game.qav" there. Sets game_file_path and
// adjusts the setup record's data file and directory. The open's result.
int find_game_archive(const CommandLine& line, const std::string& program_path);
// What start-up prints when the archive could not be opened.
std::string archive_failure_message(int result);

// ---- Machine checks --------------------------------------------------------

// Free megabytes (millions of bytes, rounded down) of the current directory's
// file system; 0 when unknown.
unsigned free_disk_megabytes();
unsigned megabytes_of(int64_t bytes);
// 1 when there is more than 1 megabyte free and a test file can be created,
// written and deleted in the current directory.
int test_current_dir_writable();

// ---- Graphics mode ---------------------------------------------------------

// Sets a graphics mode of w x h; `depth` 0 leaves the library's colour depth
// alone (8-bit games). Returns 0 or above on success. Tests replace it.
using GraphicsModeSetter = std::function<int(int w, int h, int depth)>;
void set_graphics_mode_setter(GraphicsModeSetter setter);  // empty: the library's

// The mode asked for last, and its result.
extern int gfx_mode_width, gfx_mode_height, gfx_mode_depth;
extern int last_mode_result;
// "--15bit" / "--24bit" (15 or 24; 0 none) and "-hicolor".
extern int mode_force_depth;
extern bool mode_hicolor;

// One attempt; once a mode is set every later call returns 0 at once.
int try_graphics_mode(int w, int h, int depth);
// What the loaded game says about its screen.
struct GameScreenSpec {
  int colour_depth = 1;  // 1: 8-bit, 2: 16-bit, 3 and above: 32-bit
  int resolution = 1;    // above 4: the 400 x 300 base size
  int letterbox = 0;     // game option 13; the choice may change it
};
// Computes the screen sizes from the game and the setup, then tries the modes
// in their order of preference. The last attempt's result.
int select_graphics_mode(GameScreenSpec& game);
// The letterbox band and the colour layout of the mode just set.
void finish_graphics_mode();

// ---- Shutdown --------------------------------------------------------------

// "(%s script line %d)\n" for the running script; empty when none runs.
std::string current_script_line_text();
// The program's end behind shutdown_with_message: stops everything, prints
// the report and exits with 91.
[[noreturn]] void program_shutdown(const std::string& message);
// True once program_shutdown has begun (its replay prompts still wait for
// input then, and a quit request must not start the shutdown again).
bool shutdown_in_progress();
// Registered with atexit: the crash report of an end that was not asked for.
void exit_handler();
// The library's window-close hook.
void on_window_close();

// ---- The whole run ---------------------------------------------------------

// Start-up, up to the first room shown: kEngineStarted, or the exit code of
// a start that failed.
constexpr int kEngineStarted = -1;
int engine_start(int argc, char** argv);
// The main loop; it ends the program.
[[noreturn]] void engine_main_loop();
// engine_start, then engine_main_loop.
int engine_main(int argc, char** argv);

}  // namespace core
