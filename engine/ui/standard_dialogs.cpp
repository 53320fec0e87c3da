/*
 * Runs the built-in modal windows for restoring, saving, confirming a quit and typing a line. Each
 * window function creates its controls, waits for one to be activated, reads the results while the
 * controls still exist, then deletes them and closes the window. The restore and save dialogs wrap
 * such a window between begin_builtin_dialog and end_builtin_dialog, and pass the chosen slot to
 * an installed hook once the screen has been handed back. The save list arrays tie a list box row
 * to its slot, and dialog_text_buffer carries the description from the save window to the hook.
 */
#include "ui/standard_dialogs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/present.h"
#include "gfx/render.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "script/translation.h"
#include "ui/cursors.h"
#include "ui/dialog_toolkit.h"
#include "ui/gui_commands.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_commands.h"
#include "ui/text_display.h"
#include "ui/text_window.h"

namespace ui {

// Entry i of the slots and times belongs to row i of the list box, and entries from
// dialog_save_count on are stale or zero. Code that picks a slot must check the selected row
// against that count first.
int dialog_save_slots[kSaveDialogListSize] = {};
int64_t dialog_save_times[kSaveDialogListSize] = {};
int dialog_save_count = 0;
int dialog_save_list_full = 0;
std::string dialog_text_buffer;

namespace {

constexpr int kPointerCursor = 6;
constexpr int kDefaultButton = kControlPushButton | kControlDefault;                   // 257
constexpr int kCancelButton = kControlPushButton | kControlCancel;                     // 513
constexpr int kDefaultCancelButton = kControlPushButton | kControlDefault | kControlCancel;  // 769

// The cursor to put back when the dialog ends; -1 means none has been recorded.
int g_cursor_before_dialog = -1;
SavedGameHooks g_saved_game_hooks;

// Global message n as the dialogs show it: translated.
std::string message(int n) {
  // The result is a string of its own, so several messages can be held at once, as
  // quit_confirm_dialog does with three.
  const std::string text = global_message_text(n);
  const char* translated = script::get_translation(text.c_str());
  return translated ? translated : text;
}

void set_text_buffer(const std::string& text) {
  // Cuts the text to 159 characters, the limit the header promises for this buffer.
  dialog_text_buffer = text.substr(0, kDialogTextBufferSize - 1);
}

int list_selection(int list) { return static_cast<int>(send_control_message(list, kListGetSelected, 0, 0)); }

// Waits until a control is activated; its handle.
int wait_for_activation() {
  DialogEvent event;
  do {
    // Other events, such as a changed list selection, are dropped here. The save window needs
    // those, so it runs its own loop.
    wait_dialog_event(event);
  } while (event.type != kDialogEventActivated);
  return event.control;
}

int button(int type_word, int x, int y, const std::string& text) {
  return create_control(type_word, x, y, 60, 10, text.c_str());
}
int label(int x, int y, int width, const std::string& text) {
  return create_control(kControlLabel, x, y, width, 0, text.c_str());
}

// The replace window of a full save list: the slot of the selected save with
// the new description in dialog_text_buffer, or -1.
int replace_save_window(int list) {
  // The selection and the old description come from the save window's list, so that window must
  // still be open with its controls intact.
  const int selected = list_selection(list);
  const std::string old_description = list_item_text(list, selected);
  const int window = open_dialog_window(65, 60, 190, 65);
  const int first = label(80, 65, 160, message(kMsgReplaceFirst));
  const int old_text = label(90, 74, 160, old_description);
  const int with = label(80, 85, 160, message(kMsgReplaceWith));
  // The box starts with the old description, so confirming without typing keeps it.
  const int box = create_control(kControlTextBox, 80, 95, 160, 0, old_description.c_str());
  const int confirm = button(kDefaultButton, 90, 110, message(kMsgReplaceButton));
  const int cancel = button(kCancelButton, 160, 110, message(kMsgCancel));
  const int pressed = wait_for_activation();
  // The typed text must be read before the controls are deleted. The buffer is overwritten even
  // when the window is cancelled, but then -1 tells the caller not to save.
  set_text_buffer(control_text(box));
  for (int c : {first, old_text, with, box, confirm, cancel}) delete_control(c);
  close_dialog_window(window);
  if (pressed != confirm || selected < 0 || selected >= dialog_save_count) return -1;
  return dialog_save_slots[selected];
}

}  // namespace

void set_saved_game_hooks(SavedGameHooks hooks) { g_saved_game_hooks = std::move(hooks); }

void begin_builtin_dialog() {
  const int normal = script::play_state.normal_font;
  // The normal font is written by scripts and saved games: a number without
  // a font falls back to font 0.
  dialog_font_number = normal >= 0 && normal < gfx::kMaxFonts && gfx::fonts[normal] ? normal : 0;
  dialog_font = gfx::fonts[dialog_font_number];
  dialog_row_height = gfx::font_line_height(0) + 1;
  gfx::present_screen_direct();
  BITMAP* display = gfx::draw_target;
  // The pointer gets the dialog's drawing surface before it is shown, otherwise it would be drawn
  // on the previous target.
  mouse_set_draw_target(display);
  input_mouse_update(kMouseShow);
  // The current cursor is recorded before the dialog's own replaces it. A game with fewer than 7
  // cursors has no cursor 6 and keeps the one it had.
  g_cursor_before_dialog = current_cursor();
  if (kPointerCursor < data::game_definition.cursor_count) set_mouse_cursor(kPointerCursor);
}

void end_builtin_dialog() {
  if (g_cursor_before_dialog >= 0) set_mouse_cursor(g_cursor_before_dialog);
  // The pointer is hidden while its target is still the display, so the background saved under it
  // goes back where it came from. Only then does the target return to the back buffer.
  input_mouse_update(kMouseHide);
  mouse_set_draw_target(gfx::back_buffer);
  gfx::present_and_invalidate();
}

void fill_save_game_list(int list) {
  dialog_save_count = 0;
  dialog_save_list_full = 0;
  // Only files that are saved games are listed: anything else could not be
  // restored or overwritten safely.
  const std::vector<ListedSave> saves = scan_saved_games(kSaveDialogListSize, true);
  for (const ListedSave& s : saves) {
    send_control_message(list, kListAddItem, 0, reinterpret_cast<intptr_t>(s.description.c_str()));
    send_control_message(list, kListSetSelected, 0, 0);
    // The slot is stored under the running count, which matches the row number only if the list
    // box was empty at the start; both callers clear it first.
    dialog_save_slots[dialog_save_count] = s.slot;
    dialog_save_times[dialog_save_count] = s.mtime;
    dialog_save_count++;
  }
  // At 20 saves the list counts as full, and the save window then offers to replace a save instead
  // of adding one.
  if (dialog_save_count >= kSaveDialogListSize) dialog_save_list_full = 1;
}

int restore_dialog_window() {
  const int rh = dialog_row_height;
  const int window = open_dialog_window(60, 40, 200, 120);
  const int restore = button(kDefaultButton, 195, 45, message(kMsgRestoreButton));
  // Cancel sits one text row and 5 units below the first button: with a row height of 11 its y is
  // 45 + 11 + 5 = 61.
  const int cancel = button(kCancelButton, 195, 45 + rh + 5, message(kMsgCancel));
  const int list = create_control(kControlListBox, 70, 70, 120, 80, nullptr);
  const int prompt = label(70, 45, 120, message(kMsgRestorePrompt));
  send_control_message(list, kListClear, 0, 0);
  fill_save_game_list(list);
  const int pressed = wait_for_activation();
  const int selected = list_selection(list);
  int slot = -1;
  // With no saves the count is 0, so no selection passes the test and the slot stays -1, even if
  // the restore button was pressed.
  if (pressed == restore && selected >= 0 && selected < dialog_save_count) slot = dialog_save_slots[selected];
  for (int c : {prompt, list, cancel, restore}) delete_control(c);
  close_dialog_window(window);
  return slot;
}

int save_dialog_window() {
  const int rh = dialog_row_height;
  const int window = open_dialog_window(60, 40, 200, 120);
  const int cancel = button(kCancelButton, 195, 45 + rh + 5, message(kMsgCancel));
  const int list = create_control(kControlListBox, 70, 80, 120, 80, nullptr);
  send_control_message(list, kListClear, 0, 0);
  fill_save_game_list(list);
  const bool full = dialog_save_list_full != 0;
  // A full list gets no text box here, because the new description is typed in the replace window.
  const int box = full ? -1 : create_control(kControlTextBox, 70, 69, 120, 0, nullptr);
  const int save = button(kDefaultButton, 195, 45, message(full ? kMsgReplaceButton : kMsgSaveButton));
  const int prompt = full ? label(70, 42, 120, message(kMsgSaveListFull)) : label(70, 45, 120, message(kMsgSavePrompt));
  // The suggested description is that of the first row, or empty when there are no saves.
  set_text_buffer(dialog_save_count > 0 ? list_item_text(list, 0) : std::string());
  send_control_message(box, kTextBoxSetText, 0, reinterpret_cast<intptr_t>(dialog_text_buffer.c_str()));

  DialogEvent event;
  while (true) {
    wait_dialog_event(event);
    if (event.type == kDialogEventActivated) break;
    if (event.type != kDialogEventSelection) continue;
    const int selected = list_selection(list);
    if (selected < 0) continue;
    // Selecting a row copies its description to the text box, which is what lets an unchanged text
    // mean "overwrite this save" below.
    set_text_buffer(list_item_text(list, selected));
    send_control_message(box, kTextBoxSetText, 0, reinterpret_cast<intptr_t>(dialog_text_buffer.c_str()));
  }

  int slot = -1;
  if (event.control == save) {
    const int selected = list_selection(list);
    if (full) {
      slot = replace_save_window(list);
    } else {
      set_text_buffer(control_text(box));
      // The selected save is overwritten only if the text still equals its description. Editing
      // the text makes a new save, even though the row stays selected.
      const bool overwrite = dialog_save_count > 0 && selected >= 0 && selected < dialog_save_count &&
                             dialog_text_buffer == list_item_text(list, selected);
      if (overwrite) {
        slot = dialog_save_slots[selected];
      } else {
        // A new save goes one above the highest listed slot, and gaps are not reused: slots 3, 7
        // and 5 give 8, and an empty list gives 1. A highest slot of 90 still gives 91, while 91
        // ends the game with the message.
        int highest = 0;
        for (int i = 0; i < dialog_save_count; i++) highest = std::max(highest, dialog_save_slots[i]);
        if (highest > kHighestNewSaveSlot - 1) base::shutdown_with_message("Save game directory overflow");
        slot = highest + 1;
      }
    }
  }
  for (int c : {prompt, save, box, list, cancel}) delete_control(c);
  close_dialog_window(window);
  return slot;
}

std::string input_text_dialog(const std::string& prompt) {
  // "!Your name?" is shown as "Your name?" and gets a cancel button.
  const bool with_cancel = !prompt.empty() && prompt[0] == '!';
  const std::string shown = with_cancel ? prompt.substr(1) : prompt;
  const int window = open_dialog_window(60, 80, 200, 40);
  const int ok = button(kDefaultButton, 195, 85, "OK");
  const int cancel = with_cancel ? button(kCancelButton, 195, 100, message(kMsgCancel)) : -1;
  const int box = create_control(kControlTextBox, 70, 109, 120, 0, nullptr);
  const int text_label = label(70, 85, 120, shown);
  const int pressed = wait_for_activation();
  // Any activation other than the cancel button takes the text as typed.
  std::string text = pressed == cancel ? std::string() : control_text(box);
  if (text.size() > static_cast<size_t>(kTextBoxMaxTyped)) text.resize(kTextBoxMaxTyped);
  for (int c : {text_label, box, cancel, ok}) delete_control(c);
  close_dialog_window(window);
  set_text_buffer(text);
  return text;
}

int input_number_window(const std::string& prompt) {
  const std::string text = input_text_dialog(prompt);
  if (text.empty()) return kInputNumberEmpty;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // A number too large for int is held at the limit instead of wrapping: 3000000000 gives
  // 2147483647. Text such as "12abc" gives 12.
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

bool yes_no_dialog(const std::string& prompt, const std::string& yes, const std::string& no) {
  const int window = open_dialog_window(80, 80, 160, 40);
  const int text_label = label(90, 85, 150, prompt);
  // A lone button carries both the default and the cancel flag, so either way of dismissing the
  // window activates it and the answer is true.
  const int yes_button = button(no.empty() ? kDefaultCancelButton : kDefaultButton, 90, 105, yes);
  const int no_button = no.empty() ? -1 : button(kCancelButton, 165, 105, no);
  const int pressed = wait_for_activation();
  for (int c : {text_label, yes_button, no_button}) delete_control(c);
  close_dialog_window(window);
  return pressed == yes_button;
}

bool quit_confirm_dialog() {
  return yes_no_dialog(message(kMsgQuitPrompt), message(kMsgQuitYes), message(kMsgQuitNo));
}

bool ask_quit_confirmation() {
  if (!gfx::back_buffer) return true;  // nothing can be shown yet: the quit goes ahead
  begin_builtin_dialog();
  const bool quit = quit_confirm_dialog();
  end_builtin_dialog();
  return quit;
}

void restore_game_dialog() {
  begin_builtin_dialog();
  const int slot = restore_dialog_window();
  // The dialog is ended before the slot is restored, so the cursor and draw target are back to
  // normal when the hook runs.
  end_builtin_dialog();
  if (slot < 0) return;
  // The hook is checked after a slot was chosen, so a cancelled dialog works without one.
  if (!g_saved_game_hooks.restore_slot) base::shutdown_with_message("The restore dialog was used before the engine installed its saved-game calls");
  g_saved_game_hooks.restore_slot(slot);
}

void save_game_dialog() {
  begin_builtin_dialog();
  const int slot = save_dialog_window();
  end_builtin_dialog();
  if (slot < 0) return;
  if (!g_saved_game_hooks.save_slot) base::shutdown_with_message("The save dialog was used before the engine installed its saved-game calls");
  // The hook gets a pointer into this copy, which stays valid even if dialog_text_buffer changes
  // during the save.
  const std::string description = dialog_text_buffer;
  g_saved_game_hooks.save_slot(slot, description.c_str());
}

void free_dialog_windows() { reset_dialog_toolkit(); }

// The installed saved-game hooks are not cleared, so they need not be set again.
void reset_standard_dialogs() {
  std::fill(std::begin(dialog_save_slots), std::end(dialog_save_slots), 0);
  std::fill(std::begin(dialog_save_times), std::end(dialog_save_times), 0);
  dialog_save_count = 0;
  dialog_save_list_full = 0;
  dialog_text_buffer.clear();
  g_cursor_before_dialog = -1;
}

// ---- Script commands.

namespace {

bool saving_refused_here() {
  // Only the value 1 refuses; the room option applies to the save and the restore command alike.
  return data::current_room.options[data::kRoomOptionSaveRefused] == 1;
}

}  // namespace

void SaveGameDialog() {
  script::forbid_in_rep_exec_always();
  if (saving_refused_here()) {
    DisplayMessage(983);
    return;
  }
  save_game_dialog();
}

void RestoreGameDialog() {
  script::forbid_in_rep_exec_always();
  if (saving_refused_here()) {
    DisplayMessage(983);
    return;
  }
  if (script::in_script_count > 0 && script::current_executing_script) {
    // While a script is running, the dialog is not opened here. The request is left on that
    // script, and the restore follows from it later.
    script::current_executing_script->restore = script::kRestoreDialogRequest;
    return;
  }
  restore_game_dialog();
}

void InputBox(int32_t prompt, int32_t buffer) {
  // The buffer is checked before the window opens, so the player does not type a text that has
  // nowhere to go.
  if (script::script_address_is_null(buffer))
    base::shutdown_with_message(
        "!String argument was null: make sure you pass a string, not an int, as a buffer");
  const char* text = script::script_string(prompt);
  if (!text) return;
  const char* translated = script::get_translation(text);
  std::string typed;
  // When the window reports failure, the script's buffer receives an empty string and does not
  // keep its old contents. A null prompt returns earlier and leaves the buffer untouched.
  if (!input_text_window(translated ? translated : text, typed, kTextBoxMaxTyped)) typed.clear();
  script::script_write_string(buffer, typed.c_str());
}

namespace {

// The quit question and the number window have no entry here; they are called from engine code.
const script::ScriptCommand kStandardDialogCommands[] = {
    {"InputBox", script::script_command<&InputBox>},
    {"RestoreGameDialog", script::script_command<&RestoreGameDialog>},
    {"SaveGameDialog", script::script_command<&SaveGameDialog>},
};

}  // namespace

script::ScriptCommandTable standard_dialog_script_commands() { return kStandardDialogCommands; }

}  // namespace ui
