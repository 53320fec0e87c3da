// Saved games and save slots: saving the running game into a slot file
// ("qavsave.NNN"), restoring it, the restart point in slot 999, and the
// script commands that work on slots. The state itself is core/save_state.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "script/script_api.h"

namespace core {

// Saves the game into slot `slot` ("qavsave.<slot>") with `description`.
// A failure leaves the slot's previous file as it was and says so.
void save_game_slot(int slot, const char* description);
// The same without messages: false with the reason in `error`.
bool save_game_to_slot(int slot, const std::string& description, std::string& error);

// Writes the running game's state, as a saved game without description,
// into `path`; false when it cannot.
bool write_game_state(const std::string& path);
// Restores the game from a saved state that begins at the file's current
// position; `name` names the file in messages. False on failure, and then
// the running game is unchanged.
bool restore_game_state(FILE* file, const std::string& name);
// Restores slot `slot`: 0, or an error code of data/save_file.h (then the
// running game is unchanged). A saved game of another game file starts the
// switch to that game, which restores the slot once it is loaded. `message`
// receives the reason of a refusal.
int open_save_slot(int slot, std::string* message = nullptr);
// Restores slot `slot`, with its message on failure.
void restore_game_slot(int slot);
// Restarts the game from its restart point (slot 999).
void restart_game();

// The script commands of saved games.
script::ScriptCommandTable saved_game_script_commands();
void SaveGameSlot(int32_t slot, int32_t description);
void RestoreGameSlot(int32_t slot);
void DeleteSaveSlot(int32_t slot);
int32_t GetSaveSlotDescription(int32_t slot, int32_t buffer);
int32_t LoadSaveSlotScreenshot(int32_t slot, int32_t width, int32_t height);
int32_t LoadImageFile(int32_t file_name);
void RestartGame();

// How messages of these commands are shown (Display by default); tests
// install their own.
using SaveMessageSink = void (*)(const char* text);
void set_save_message_sink(SaveMessageSink sink);

}  // namespace core
