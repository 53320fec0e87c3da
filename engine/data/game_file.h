// The main game data file "mw2game.dta": LoadGame reads it out of the
// resource archive into game_definition and the tables it owns; unload_game
// frees them again when the running game switches to another game file.
// Reading is all this part does: what a loaded game needs from the other
// parts before it can start (core/game_load.h) runs after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/character.h"
#include "data/game_records.h"
#include "data/stream.h"

namespace data {

struct CompiledScript;

constexpr int kMinGameFileVersion = 18;
constexpr int kMaxGameFileVersion = 26;

extern GameDefinition game_definition;
// The game file version and the version text of the engine that wrote it.
extern int32_t loaded_game_file_version;
extern char loaded_game_engine_version[kGameVersionTextSize];

extern std::vector<View> views;  // view n of commands and data is views[n - 1]
// The frame of views[view] that `loop` and `frame` name, or null when any of
// them (all writable by scripts) is outside the loaded views.
const ViewFrame* view_frame(int view, int loop, int frame);
alignas(8) extern InteractionVariable interaction_variables[kMaxInteractionVariables];
extern int num_interaction_variables;
// The compiled global script; null when the game has none or it did not read.
extern std::unique_ptr<CompiledScript> global_script;
extern std::vector<DialogTopic> dialog_topics;
// Each topic's compiled dialog script (code size + 10 bytes), empty when the
// topic has none; the topic's stored script word only marks its presence.
extern std::vector<std::vector<uint8_t>> dialog_scripts;
extern std::vector<std::string> dialog_lines;
// The character records as read and fixed up (game_definition.character_count
// of them; the player is game_definition.player_character). Game start moves
// them into script memory, which leaves this empty.
std::vector<Character>& loaded_characters();

// 0 success; -1 "mw2game.dta" cannot be opened; -2 a version outside 18..26
// or a game without fonts. Every other fault ends the program through
// shutdown_with_message. A global script that does not read leaves
// global_script null (making its instance then fails).
int LoadGame();
// Frees everything LoadGame read (the property values and the interaction
// variables stay).
void unload_game();

// Gives global message `number` (500..999) a copy of `text` when it is empty.
void set_default_message(int number, const char* text);
// Steps over the plug-in data block and returns its plug-in count. A block
// version other than 1 ends the program; a plug-in count or data size the
// data cannot hold is a DataError.
int skip_plugin_data(DataReader& in);

}  // namespace data
