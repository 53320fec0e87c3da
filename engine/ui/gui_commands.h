// The GUI commands scripts use: showing, hiding, moving, sizing and ordering
// GUIs, their controls' texts, fonts, colours, pictures, positions, sizes and
// enabled flags, button animations, slider values, text boxes, list boxes
// (with the saved-game and file-name lists), text measuring, and disabling and
// enabling the player's interface. Every GUI, control, font, view and index
// a script passes is checked; a failing check ends the game with its message
// before anything changes. Coordinates and sizes are in game units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/script_api.h"

namespace ui {

// ---- GUIs.
void InterfaceOn(int32_t gui);
void InterfaceOff(int32_t gui);
void SetGUIPosition(int32_t gui, int32_t x, int32_t y);
void SetGUISize(int32_t gui, int32_t width, int32_t height);
void CentreGUI(int32_t gui);
void SetGUIZOrder(int32_t gui, int32_t z);
void SetGUIClickable(int32_t gui, int32_t clickable);
void SetGUITransparency(int32_t gui, int32_t percent);
void SetGUIBackgroundPic(int32_t gui, int32_t sprite);

// ---- Controls of any type.
void SetGUIObjectEnabled(int32_t gui, int32_t object, int32_t enabled);
void SetGUIObjectPosition(int32_t gui, int32_t object, int32_t x, int32_t y);
void SetGUIObjectSize(int32_t gui, int32_t object, int32_t width, int32_t height);

// ---- Text measuring (text: a script string address).
int32_t GetTextWidth(int32_t text, int32_t font);
int32_t GetTextHeight(int32_t text, int32_t font, int32_t width);

// ---- Buttons.
void SetButtonText(int32_t gui, int32_t object, int32_t text);
void SetButtonPic(int32_t gui, int32_t object, int32_t which, int32_t sprite);
void AnimateButton(int32_t gui, int32_t object, int32_t view, int32_t loop, int32_t speed, int32_t repeat);

// ---- Labels and text boxes.
void SetLabelText(int32_t gui, int32_t object, int32_t text);
void SetLabelColor(int32_t gui, int32_t object, int32_t colour);
void SetLabelFont(int32_t gui, int32_t object, int32_t font);
void GetTextBoxText(int32_t gui, int32_t object, int32_t buffer);
void SetTextBoxText(int32_t gui, int32_t object, int32_t text);
void SetTextBoxFont(int32_t gui, int32_t object, int32_t font);

// ---- Sliders.
void SetSliderValue(int32_t gui, int32_t object, int32_t value);
int32_t GetSliderValue(int32_t gui, int32_t object);

// ---- List boxes.
void ListBoxClear(int32_t gui, int32_t object);
int32_t ListBoxAdd(int32_t gui, int32_t object, int32_t text);
void ListBoxRemove(int32_t gui, int32_t object, int32_t index);
int32_t ListBoxGetSelected(int32_t gui, int32_t object);
int32_t ListBoxGetNumItems(int32_t gui, int32_t object);
int32_t ListBoxGetItemText(int32_t gui, int32_t object, int32_t index, int32_t buffer);
void ListBoxSetSelected(int32_t gui, int32_t object, int32_t index);
void ListBoxSetTopItem(int32_t gui, int32_t object, int32_t top);
// Lists the saved games of the current folder, newest first, and their slot
// numbers in PlayState::save_game_index; 1 when 20 were listed.
int32_t ListBoxSaveGameList(int32_t gui, int32_t object);
// Lists the names in the current folder that match a mask (a plain name
// pattern: a mask that reaches another folder ends the game).
void ListBoxDirList(int32_t gui, int32_t object, int32_t mask);

// ---- Interface enabling.
void DisableInterface();
void EnableInterface();
int32_t IsInterfaceEnabled();

// Longest list-box item text kept; longer texts are cut.
constexpr size_t kListBoxItemLimit = 500;
constexpr int kSaveListLimit = 20;

// The description of saved game `slot` ("qavsave.NNN" in the current
// folder): false when the file is missing or is not a saved game. At most
// 50 characters, cut at the first byte of 0x80 or above.
bool read_save_slot_description(int slot, std::string& out);

// A saved game of the current folder's listing: "qavsave." and three
// digits of which the first is 0 (slots 0..99); `valid` is false for a file
// that is not a saved game (its description is then empty).
struct ListedSave {
  std::string description;
  int slot = -1;
  int64_t mtime = 0;
  bool valid = false;
};
// The first `limit` such files in name order (only the valid ones when
// `valid_only`), then sorted newest first.
std::vector<ListedSave> scan_saved_games(size_t limit, bool valid_only);
// Newest first by neighbour swaps; equal times keep their order.
void sort_saves_newest_first(std::vector<ListedSave>& saves);

script::ScriptCommandTable gui_script_commands();

}  // namespace ui
