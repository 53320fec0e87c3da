// The main game data file "mw2game.dta": LoadGame reads it out of the
// resource archive into game_definition and the tables it owns; unload_game
// frees them again when the running game switches to another game file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/game_records.h"
#include "data/stream.h"

struct CompiledScript;

constexpr int kMinGameFileVersion = 18;
constexpr int kMaxGameFileVersion = 26;
constexpr int32_t kHungLoopLimit = 150000;  // backward jumps before a script counts as hung

extern GameDefinition game_definition;
// The game file version and the version text of the engine that wrote it.
extern int32_t loaded_game_file_version;
extern char loaded_game_engine_version[kGameVersionTextSize];

extern std::vector<View> views;  // view n of commands and data is views[n - 1]
alignas(8) extern InteractionVariable interaction_variables[kMaxInteractionVariables];
extern int num_interaction_variables;
// The compiled global script; null when the game has none or it did not read.
extern std::unique_ptr<CompiledScript> global_script;
extern std::vector<DialogTopic> dialog_topics;
// Each topic's compiled dialog script (code size + 10 bytes), empty when the
// topic has none; the topic's stored script word only marks its presence.
extern std::vector<std::vector<uint8_t>> dialog_scripts;
extern std::vector<std::string> dialog_lines;

// What loading and unloading need from parts that are built elsewhere. Each
// member serves one step; start-up installs the real ones. The defaults are
// placeholders until those parts land: they do nothing, or report success
// where the step must succeed.
struct GameLoadHooks {
  // Load step 1: the pause level becomes 0 and no GUI is popped up.
  std::function<void()> reset_pause_and_popup;
  // Load step 2: registers every script command and data symbol.
  std::function<void()> register_script_interface;
  // Load step 10: one zero-filled character image cache per character.
  std::function<void(int count)> allocate_character_images;
  // Load step 20: rebuilds the GUI drawing order from the z-orders.
  std::function<void()> update_gui_zorder;
  // Load step 23: loads font 0 .. font count - 1 ("qavfnt%d.ttf", then
  // "qavfnt%d.wfn", then "qavfnt0.wfn").
  std::function<void(const GameDefinition&)> load_fonts;
  // Load step 24: transparent text background, and the game state's fade
  // effect taken from game option 19.
  std::function<void(const GameDefinition&)> apply_text_and_fade_settings;
  // Load step 25: publishes "character" and "player" to the scripts.
  std::function<void(Character* characters, int count, Character* player)> publish_characters;
  // Load step 26: the plug-in hook for a loaded game, then the hung-loop limit.
  std::function<void()> plugin_game_loaded;
  std::function<void(int32_t backward_jumps)> set_hung_loop_limit;
  // Load step 27: the global script's instance (its exports enter the global
  // symbol table) and its fork; false fails the load with -3 and leaves the
  // reason in script_error_text. The default refuses a missing script as
  // instance creation does ("null pointer passed") and accepts any other.
  std::function<bool(const CompiledScript* script)> create_global_script_instance;
  std::function<bool()> create_global_script_fork;

  // Unload step 2: true while the global script instance runs a function.
  std::function<bool()> global_script_running;
  // Unload step 3: frees the fork, then the instance; the character image
  // caches; every GUI's cached bitmap.
  std::function<void()> free_global_script_instances;
  std::function<void()> free_character_images;
  std::function<void()> destroy_gui_bitmaps;
  // Unload step 4: the plug-in shutdown hook, the global symbol table, fonts.
  std::function<void()> plugin_shutdown;
  std::function<void()> clear_script_symbols;
  std::function<void()> free_fonts;
  // Unload step 5: 300 fresh zero-filled room states.
  std::function<void()> reset_room_states;
};

// The hooks in use; change their members to install real ones.
GameLoadHooks& game_load_hooks();
// Puts every hook back to its default.
void reset_game_load_hooks();

// 0 success; -1 "mw2game.dta" cannot be opened; -2 a version outside 18..26
// or a game without fonts; -3 the global script instance or its fork cannot
// be made. Every other fault ends the program through shutdown_with_message.
int LoadGame();
// Frees everything LoadGame built (the property values, the interaction
// variables and the translation stay) and makes fresh room states.
void unload_game();

// Gives global message `number` (500..999) a copy of `text` when it is empty.
void set_default_message(int number, const char* text);
// Steps over the plug-in data block and returns its plug-in count. A block
// version other than 1 ends the program; a plug-in count or data size the
// data cannot hold is a DataError.
int skip_plugin_data(DataReader& in);
