// Loading a game data file and unloading it again. load_game_file reads the
// file (LoadGame, data/game_file.h) and then takes, in their order, the steps
// that make the loaded game ready to start: the script interface, the
// character image caches, the GUI drawing order, the fonts, the text and fade
// settings, the characters in script memory, the hung-loop limit and the
// global script's instances. unload_game_file undoes them when the running
// game switches to another game file.
#pragma once

#include <cstdint>

namespace core {

// Backward jumps before a script counts as hung.
constexpr int32_t kHungLoopLimit = 150000;

// 0 success; -1 "mw2game.dta" cannot be opened; -2 a version outside 18..26
// or a game without fonts; -3 the global script's instance or its fork cannot
// be made (the reason in script_error_text). Every other fault ends the
// program through shutdown_with_message.
int load_game_file();
// Frees everything load_game_file built (the property values, the interaction
// variables and the translation stay) and makes fresh room states. Ends the
// program while the global script still runs a function.
void unload_game_file();

// Mode flags of a switch to another game data file: keep the global ints,
// and the switch is ready to be performed (RunQAVGame only prepares it).
constexpr int32_t kGameSwitchKeepGlobals = 1;
constexpr int32_t kGameSwitchReady = 0x8000000;

// The slot a switch restores after loading the other game (a saved game of
// another game file), -1 to begin a new game.
extern int restore_after_switch_slot;

// The switch to another game data file (game_file_path) that a script asked
// for; `mode` carries kGameSwitchReady.
void run_qav_game(int mode);

// RunQAVGame(file name, mode, data): prepares the switch to the game file
// `file` in the game's folder, performed when the running script returns or
// after the current frame; the new game finds `data` in
// PlayState::takeover_data.
int32_t RunQAVGame(const char* file, int32_t mode, int32_t data);

}  // namespace core
