// The built-in dialogs on the dialog toolkit: restore a saved game, save the
// game (with a replace window when the save list is full), confirm quitting,
// and the one-line input box. Their texts are the game's global messages
// 984..995; only the input box's "OK" is fixed. Each caller brackets a
// dialog with begin_builtin_dialog and end_builtin_dialog, which put the
// frame on the display, draw there and put the back buffer back after.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "script/script_api.h"

namespace ui {

constexpr int kSaveDialogListSize = 20;
constexpr size_t kDialogTextBufferSize = 160;  // 159 characters and the NUL
constexpr int kHighestNewSaveSlot = 91;       // a new save above it is refused
constexpr int kInputNumberEmpty = -9999;

// Global messages of the dialogs.
constexpr int kMsgRestoreButton = 984;
constexpr int kMsgCancel = 985;
constexpr int kMsgRestorePrompt = 986;
constexpr int kMsgSaveButton = 987;
constexpr int kMsgSavePrompt = 988;
constexpr int kMsgReplaceButton = 989;
constexpr int kMsgSaveListFull = 990;
constexpr int kMsgReplaceFirst = 991;
constexpr int kMsgReplaceWith = 992;
constexpr int kMsgQuitYes = 993;
constexpr int kMsgQuitNo = 994;
constexpr int kMsgQuitPrompt = 995;

// The save list of the last dialog that filled one: newest first.
extern int dialog_save_slots[kSaveDialogListSize];
extern int64_t dialog_save_times[kSaveDialogListSize];
extern int dialog_save_count;
extern int dialog_save_list_full;
// The text read from the dialog's text box; the save dialog leaves the
// chosen description here. Never longer than kDialogTextBufferSize - 1.
extern std::string dialog_text_buffer;

void begin_builtin_dialog();
void end_builtin_dialog();

// Fills list box `list` with the saved games of the current folder.
void fill_save_game_list(int list);
// The slot chosen, or -1.
int restore_dialog_window();
// The slot to save to, or -1; the description is in dialog_text_buffer.
int save_dialog_window();
// A prompt starting with "!" adds a cancel button (the "!" is not shown);
// cancelling gives the empty text. At most 48 characters come back.
std::string input_text_dialog(const std::string& prompt);
// The number at the start of the typed text (0 when there is none),
// kInputNumberEmpty for an empty text.
int input_number_window(const std::string& prompt);
// True when the yes button was pressed; an empty `no` shows no no-button
// (the yes button then takes Escape too).
bool yes_no_dialog(const std::string& prompt, const std::string& yes, const std::string& no);
bool quit_confirm_dialog();
// The quit question between begin_builtin_dialog and end_builtin_dialog.
bool ask_quit_confirmation();

// The restore dialog (RestoreGameDialog, and the restore request a script
// left behind): a chosen slot is restored.
void restore_game_dialog();
// The save dialog (SaveGameDialog): the game is saved in the chosen slot.
void save_game_dialog();

// What the dialogs ask of the saved games above them; the core installs
// both. A slot chosen before that is a fatal error.
struct SavedGameHooks {
  std::function<void(int slot, const char* description)> save_slot;
  std::function<void(int slot)> restore_slot;  // shows its message on failure
};
void set_saved_game_hooks(SavedGameHooks hooks);

// Back to the state at program start (tests).
void reset_standard_dialogs();
// The shutdown's step before the graphics library goes: the screens that
// open dialog windows keep are freed (the windows are not closed).
void free_dialog_windows();

void SaveGameDialog();
void RestoreGameDialog();
void InputBox(int32_t prompt, int32_t buffer);

script::ScriptCommandTable standard_dialog_script_commands();

}  // namespace ui
