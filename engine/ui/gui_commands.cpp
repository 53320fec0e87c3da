/*
 * Carries out the script commands that show, place, size and fill GUIs and their buttons, labels,
 * text boxes, sliders and list boxes. Commands get plain numbers and script addresses; shared
 * lookups turn these into references to the live records in data::guis, or end the game with a
 * message naming the command. A command then changes the record in place and, where the picture is
 * affected, sets data::guis_changed so that the GUIs are drawn again. Sizes and places arrive in
 * script units and are stored in screen pixels. Two listings, of saved games and of folder
 * entries, fill list boxes from the current folder. The table at the end ties each script name to
 * its function.
 */
#include "ui/gui_commands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "data/save_file.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "gfx/transitions.h"
#include "platform/files.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "script/translation.h"
#include "ui/cursors.h"
#include "ui/gui_runtime.h"
#include "ui/inventory_window.h"
#include "ui/text_display.h"
#include "ui/text_window.h"

namespace ui {


namespace {

const char kNullString[] = "!String argument was null: make sure you pass a string, not an int, as a buffer";
constexpr int kWaitCursor = 7;

// Screen pixels per script unit, across and down. The floor of 1 keeps the divisions in
// GetTextWidth and GetTextHeight from dividing by zero while the multipliers are unset.
int mx() { return std::max(gfx::resolution_multiplier_x, 1); }
int my() { return std::max(gfx::resolution_multiplier_y, 1); }

// Does nothing, not even the formatting, unless the game runs in debug mode. Longer messages are
// cut to 199 characters, as vsnprintf keeps one byte for the terminating null.
__attribute__((format(printf, 1, 2))) void debug(const char* format, ...) {
  if (!script::play_state.debug_mode) return;
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in it is not taken for a second
  // format.
  base::debug_message("%s", text);
}

// The number of GUIs that may be indexed. It is 0 while there is no GUI array, so gui_or_fail then
// refuses every number, and the clamp keeps a wrong count in the game data from reaching past
// kMaxGuis.
int gui_count() {
  if (!data::guis) return 0;
  return std::clamp(data::game_definition.gui_count, 0, data::kMaxGuis);
}
int control_count(const data::GUIMain& g) { return std::clamp(g.control_count, 0, data::kMaxGuiControls); }
// A font must be both defined by the game and within the font tables, so the smaller of the two
// counts is the limit.
bool font_valid(int font) {
  return font >= 0 && font < std::min(data::game_definition.font_count, gfx::kMaxFonts);
}

// The lookups below go straight on to use the record after the check, so they depend on
// shutdown_with_message not returning.
data::GUIMain& gui_or_fail(int32_t gui, const char* message) {
  if (gui < 0 || gui >= gui_count()) base::shutdown_with_message(message);
  return data::guis[gui];
}

// An index out of range becomes a null pointer without g.control being called, so a bad number and
// an empty control place end in the same message.
data::GUIObject& object_or_fail(const data::GUIMain& g, int32_t object, const char* message) {
  data::GUIObject* c = object >= 0 && object < control_count(g) ? g.control(object) : nullptr;
  if (!c) base::shutdown_with_message(message);
  return *c;
}

// The type has to be compared before the cast: static_cast checks nothing at run time, and a wrong
// type would have the caller write over fields of another kind of control.
template <class T>
T& typed_or_fail(const data::GUIMain& g, int32_t object, int type, const char* message) {
  if (g.get_control_type(object) != type || !g.control(object)) base::shutdown_with_message(message);
  return *static_cast<T*>(g.control(object));
}

// The three checks most control commands make, in order.
template <class T>
T& control_of(int32_t gui, int32_t object, int type, const char* bad_gui, const char* bad_object,
              const char* bad_type) {
  // The order decides which message a script with several wrong arguments gets: the GUI first,
  // then the object, then the type.
  data::GUIMain& g = gui_or_fail(gui, bad_gui);
  object_or_fail(g, object, bad_object);
  return typed_or_fail<T>(g, object, type, bad_type);
}

// Finds a list box for all the ListBox commands, which therefore share these three messages. It
// sets guis_changed itself, so the commands that change a box need not, and the ones that only
// read also cause a redraw.
data::GUIListBox& list_box(int32_t gui, int32_t object) {
  data::GUIListBox& box = control_of<data::GUIListBox>(gui, object, data::kGuiListBox, "!ListBox: invalid GUI number",
                                                       "!ListBox: invalid object number",
                                                       "!ListBox: specified control is not a list box");
  data::guis_changed = 1;
  return box;
}

// The number of items that may be indexed in box.items; index checks use this rather than the raw
// item_count.
int list_count(const data::GUIListBox& box) { return std::clamp(box.item_count, 0, data::kMaxListBoxItems); }

// The text at a script address: a null address ends the game; any other bad
// address is a script error, and the result is null.
const char* string_arg(int32_t address) {
  if (script::script_address_is_null(address)) base::shutdown_with_message(kNullString);
  return script::script_string(address);
}

// Copies as much as fits and always ends the result with a null. With size 50, a text of 60
// characters keeps its first 49. The size must be at least 1, because size - 1 would wrap round
// for 0.
void copy_text(char* out, size_t size, const char* text) {
  const size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Cuts a text to the longest item a list box takes; ListBoxAdd and ListBoxDirList pass their texts
// through it.
std::string item_text(const char* text) {
  return std::string(text, std::min(std::strlen(text), kListBoxItemLimit));
}

// ---- Directory scans.
struct DirEntry {
  std::string name;
  // Time of the last change in seconds, as stat gives it; the saved games are ordered by it.
  int64_t mtime;
};

// Every entry of the current folder (plain files and folders alike) whose
// name matches `mask`, in name order so that the listing does not depend on
// the file system.
std::vector<DirEntry> scan_current_folder(const std::string& mask) {
  std::vector<DirEntry> out;
  DIR* d = opendir(".");
  // A folder that cannot be opened gives an empty listing, not an error.
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !platform::mask_matches(mask, name)) continue;
    struct stat st;
    // An entry that stat cannot read, such as one removed since readdir or a link to nothing, is
    // left out rather than listed without a time.
    if (stat(name.c_str(), &st) != 0) continue;
    out.push_back({name, static_cast<int64_t>(st.st_mtime)});
  }
  closedir(d);
  // Names are compared byte by byte, so capitals come before small letters: "B" sorts ahead of
  // "a".
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

// The slot of a listed saved game: "qavsave." and exactly three digits of
// which the first is 0; -1 for every other name (slots from 100 up, the
// restart point, foreign files).
int listed_save_slot(const std::string& name) {
  static const char kPrefix[] = "qavsave.";
  // Leaves out the terminating null, so p is 8, the index of the first digit, and a listed name
  // has exactly 11 characters.
  const size_t p = sizeof kPrefix - 1;
  // The prefix is compared without regard to case, so a name in capitals is listed too.
  if (name.size() != p + 3 || strncasecmp(name.c_str(), kPrefix, p) != 0) return -1;
  for (size_t i = p; i < name.size(); i++)
    if (name[i] < '0' || name[i] > '9') return -1;
  if (name[p] != '0') return -1;
  // The first digit is known to be 0 here, so two digits give the slot: "qavsave.042" gives 4 * 10
  // + 2 = 42, while "qavsave.142" was refused above.
  return (name[p + 1] - '0') * 10 + (name[p + 2] - '0');
}

}  // namespace

bool read_save_slot_description(int slot, std::string& out) { return data::read_save_slot_description(slot, out); }

// ---------------------------------------------------------------- GUIs

void InterfaceOn(int32_t gui) {
  // A popup of the kPopupMouseY style is not shown by this command but armed: it ends with on at
  // 0, and opens later when the mouse goes high enough. Other styles end with on at 1.
  data::GUIMain& g = gui_or_fail(gui, "!GUIOn: invalid GUI specified");
  // Only a running skip reaches the core; the text display's host ends it.
  if (script::play_state.skip_until_char_stops >= 0) text_host().end_skip_until_character_stops();
  // Leaving here also keeps the pause balanced: a modal GUI turned on twice pauses the game once,
  // and InterfaceOff undoes one pause.
  if (g.on == 1) {
    debug("GUIOn(%d) ignored (already on)", gui);
    return;
  }
  data::guis_changed = 1;
  g.on = 1;
  debug("GUI %d turned on", gui);
  if (g.popup_style == data::kPopupModal) script_PauseGame();
  // Comes after the general on = 1 and replaces it with the armed state; -1 would mean that the
  // popup is off.
  if (g.popup_style == data::kPopupMouseY) g.on = 0;
  g.last_mouse_x = -1;
  poll_gui_controls(g);
}

void InterfaceOff(int32_t gui) {
  data::GUIMain& g = gui_or_fail(gui, "!GUIOff: invalid GUI specified");
  // For a kPopupMouseY popup 0 means armed, not off, so the command must go on and disarm it. For
  // the other styles 0 is off, and returning here keeps a modal GUI from undoing a pause it no
  // longer holds.
  if (g.on == 0 && g.popup_style != data::kPopupMouseY) {
    debug("GUIOff(%d) ignored (already off)", gui);
    return;
  }
  debug("GUI %d turned off", gui);
  g.on = 0;
  // The control under the mouse is told that the mouse has left before its index is forgotten;
  // otherwise it would keep its mouse-over state while the GUI is hidden.
  if (g.mouse_over_control >= 0) {
    if (g.control(g.mouse_over_control)) control_mouse_leave(g, g.mouse_over_control);
    g.mouse_over_control = -1;
  }
  data::guis_changed = 1;
  if (g.popup_style == data::kPopupModal) script_UnPauseGame();
  // Has to follow on = 0 above: a popup left at 0 would still be armed and could open again.
  if (g.popup_style == data::kPopupMouseY) g.on = -1;
}

void SetGUIPosition(int32_t gui, int32_t x, int32_t y) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUIPosition: invalid GUI number");
  // Both limits are compared with the values as the script gave them, before scaling. Only the
  // upper side is checked, so negative places pass and can put part of a GUI off the left or top
  // edge.
  if (x >= data::current_room.width || y >= gfx::game_height_units())
    base::shutdown_with_message(
        "!SetGUIPosition: co-ordinates specified are out of range. Remember to use 320-res co-ordinates.");
  g.x = gfx::scaled_script_place(x, mx());
  g.y = gfx::scaled_script_place(y, my());
  data::guis_changed = 1;
}

void SetGUISize(int32_t gui, int32_t width, int32_t height) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUISize: invalid GUI number");
  // Checked in script units before anything is stored, so a refused size leaves the GUI as it was.
  // With multipliers of 2, 160 by 100 is stored as 320 by 200 pixels.
  if (width < 1 || height < 1 || width > game_width_units() || height > gfx::game_height_units())
    base::shutdown_with_message("!SetGUISize: invalid dimensions");
  g.width = width * mx();
  g.height = height * my();
  // The GUI's cached bitmap takes its new size (redrawn at the next frame).
  if (!gfx::recycle_gui_image(gui, g.width, g.height))
    base::shutdown_with_message("SetGUISize: internal error: unable to reallocate gui cache");
  data::guis_changed = 1;
}

void CentreGUI(int32_t gui) {
  data::GUIMain& g = gui_or_fail(gui, "!CentreGUI: invalid GUI number");
  // Works in screen pixels on both sides, so nothing is scaled. On a screen 320 wide, a GUI of 101
  // goes to 160 - 50 = 110; one wider than the screen gets a negative place, such as 160 - 200 =
  // -40 for a width of 400.
  g.x = gfx::screen_width / 2 - g.width / 2;
  g.y = gfx::screen_height / 2 - g.height / 2;
  data::guis_changed = 1;
}

void SetGUIZOrder(int32_t gui, int32_t z) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUIZOrder: invalid GUI number");
  g.z_order = z;
  // The new z_order is stored first because the update works from the records of the GUIs.
  update_gui_zorder();
}

void SetGUIClickable(int32_t gui, int32_t clickable) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUIClickable: invalid GUI number");
  // Bit 0 has the opposite sense of the argument: set, it means not clickable. The other flag bits
  // are kept.
  g.flags = clickable ? (g.flags & ~1) : (g.flags | 1);
}

void SetGUITransparency(int32_t gui, int32_t percent) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUITransparency: invalid GUI number");
  // The cast turns negative values into very large ones, so one comparison refuses both sides: -1
  // becomes 4294967295.
  if (static_cast<uint32_t>(percent) > 100)
    base::shutdown_with_message("!SetGUITransparency: transparency value must be between 0 and 100");
  // The ends have values of their own, 0 for 0 percent and 255 for 100. In between, the stored
  // number falls as the percentage rises: 1 gives 247, 50 gives 125 and 99 gives 2, so the formula
  // never yields 0 or 255 itself.
  g.transparency = percent == 0 ? 0 : percent == 100 ? 255 : (2500 - 25 * percent) / 10;
  data::guis_changed = 1;
}

void SetGUIBackgroundPic(int32_t gui, int32_t sprite) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUIBackgroundPic: invalid GUI number");
  g.background_sprite = sprite;
  data::guis_changed = 1;
}

// ---------------------------------------------------------------- any control

void SetGUIObjectEnabled(int32_t gui, int32_t object, int32_t enabled) {
  // Uses only what all controls have in common, so any type of control is accepted.
  data::GUIMain& g = gui_or_fail(gui, "!SetGUIObjectEnabled: invalid GUI number");
  data::GUIObject& c = object_or_fail(g, object, "!SetGUIObjectEnabled: invalid object number");
  if (enabled)
    c.enable();
  else
    c.disable();
  data::guis_changed = 1;
}

void SetGUIObjectPosition(int32_t gui, int32_t object, int32_t x, int32_t y) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUIObjectPosition: invalid GUI number");
  data::GUIObject& c = object_or_fail(g, object, "!SetGUIObjectPosition: invalid object number");
  // The place is counted from the GUI's own corner, which is why GetGUIObjectAt subtracts that
  // corner before it searches. No range is checked, so a control can be put outside its GUI.
  c.x = gfx::scaled_script_place(x, mx());
  c.y = gfx::scaled_script_place(y, my());
  data::guis_changed = 1;
}

void SetGUIObjectSize(int32_t gui, int32_t object, int32_t width, int32_t height) {
  data::GUIMain& g = gui_or_fail(gui, "!SetGUIObjectSize: invalid GUI number");
  data::GUIObject& c = object_or_fail(g, object, "!SetGUIObjectSize: invalid object number");
  // The least size is in script units; with multipliers of 2 it comes to 4 by 4 pixels. There is
  // no upper limit.
  if (width < 2 || height < 2)
    base::shutdown_with_message("!SetGUIObjectSize: new size is too small (must be at least 2x2)");
  debug("SetGUIObject %d,%d size %d,%d", gui, object, width, height);
  c.width = width * mx();
  c.height = height * my();
  data::guis_changed = 1;
}

// ---------------------------------------------------------------- text measuring

int32_t GetTextWidth(int32_t text, int32_t font) {
  const char* t = string_arg(text);
  // The bad address has already been reported as a script error by string_arg, so the command just
  // gives up with 0.
  if (!t) return 0;
  if (!font_valid(font)) base::shutdown_with_message("!GetTextWidth: invalid font number.");
  // The width is measured in pixels and rounded down to script units: 7 pixels at a multiplier of
  // 2 give 3.
  return gfx::font_text_width(t, font) / mx();
}

int32_t GetTextHeight(int32_t text, int32_t font, int32_t width) {
  const char* t = string_arg(text);
  if (!t) return 0;
  if (!font_valid(font)) base::shutdown_with_message("!GetTextHeight: invalid font number.");
  // The wrapping width goes up to pixels because the splitting measures the font in pixels; the
  // height comes back down in the return.
  const int lines = split_text_into_lines(width * mx(), font, t);
  // Multiplying before dividing loses less: 3 lines of 9 pixels at a multiplier of 2 give 27 / 2 =
  // 13, where halving the line first would give 12.
  return gfx::font_line_height(font) * lines / my();
}

// ---------------------------------------------------------------- buttons

void SetButtonText(int32_t gui, int32_t object, int32_t text) {
  const char* t = string_arg(text);
  if (!t) return;
  // Translated before the length check, so the limit holds for the text that is shown: a short
  // original can still be refused for a long translation.
  const char* translated = script::get_translation(t);
  if (std::strlen(translated) > 49) base::shutdown_with_message("!SetButtonText: text too long, button has 50 chars max");
  auto& b = control_of<data::GUIButton>(gui, object, data::kGuiButton, "!SetButtonText: invalid GUI number",
                                        "!SetButtonText: invalid object number",
                                        "!SetButtonText: specified control is not a button");
  // Setting the same text again, as a script may do in every frame, costs no redraw.
  if (std::strcmp(b.text, translated) == 0) return;
  copy_text(b.text, sizeof b.text, translated);
  data::guis_changed = 1;
}

// Sets one of the three pictures of a button: 1 the normal one, 2 the one under the mouse, 3 the
// pushed one. The picture now on show changes only if the button is in the state that uses the new
// one.
void SetButtonPic(int32_t gui, int32_t object, int32_t which, int32_t sprite) {
  auto& b = control_of<data::GUIButton>(gui, object, data::kGuiButton, "!SetButtonPic: invalid GUI number",
                                        "!SetButtonPic: invalid object number",
                                        "!SetButtonPic: specified control is not a button");
  if (which < 1 || which > 3) base::shutdown_with_message("!SetButtonPic: invalid pic type");
  debug("GUI %d Button %d Pic %d set to slot %d", gui, object, which, sprite);
  if (which == 1) {
    b.picture = sprite;
    // A picture that is not there leaves the button's size as it is.
    if (sprite >= 0 && sprite < gfx::kMaxSprites && gfx::sprite_width[sprite] > 0) {
      b.width = gfx::sprite_width[sprite];
      b.height = gfx::sprite_height[sprite];
    }
    // The normal picture shows unless the button is pushed, or the mouse is over it and it has a
    // mouse-over picture; a number of 0 or below there counts as none.
    if (!b.is_pushed && !(b.is_over && b.mouse_over_picture > 0)) b.current_picture = sprite;
  } else if (which == 2) {
    b.mouse_over_picture = sprite;
    // Pushed comes before mouse-over, so a button held down keeps its pushed picture.
    if (b.is_over && !b.is_pushed) b.current_picture = sprite;
  } else {
    b.pushed_picture = sprite;
    if (b.is_pushed) b.current_picture = sprite;
  }
  // A picture set by hand ends any animation of this button, whichever of the three was set.
  stop_button_animations_for(gui, object);
  data::guis_changed = 1;
}

// Starts an animation in the first free row of animating_gui_buttons and shows its first step at
// once. A button has at most one animation, since its old one is stopped first.
void AnimateButton(int32_t gui, int32_t object, int32_t view, int32_t loop, int32_t speed, int32_t repeat) {
  data::GUIMain& g = gui_or_fail(gui, "!AnimateButton: invalid GUI number");
  object_or_fail(g, object, "!AnimateButton: invalid object number");
  auto& b = typed_or_fail<data::GUIButton>(g, object, data::kGuiButton,
                                           "!AnimateButton: specified control is not a button");
  // Scripts count views from 1 but loops from 0: view 1 is data::views[0], and that index is also
  // what the row stores.
  if (view < 1 || view > static_cast<int>(data::views.size()))
    base::shutdown_with_message("!AnimateButton: invalid view specified");
  const data::View& v = data::views[static_cast<size_t>(view - 1)];
  if (loop < 0 || loop >= std::clamp<int>(v.loop_count, 0, data::kMaxLoops))
    base::shutdown_with_message("!AnimateButton: invalid loop specified for view");
  // A refusal below leaves the button and the animations as they were.
  const data::GUIButton button_before = b;
  // The whole table is kept, not just one row, because stopping this button's animation can change
  // both the rows and the count.
  AnimatingGUIButton rows_before[kMaxAnimatingButtons];
  std::copy(std::begin(animating_gui_buttons), std::end(animating_gui_buttons), rows_before);
  const int count_before = animating_gui_button_count;
  // Puts back the button, the rows and the count before ending the game, so it must be the way out
  // of every failure after the first change.
  auto refuse = [&](const char* message) {
    b = button_before;
    std::copy(std::begin(rows_before), std::end(rows_before), animating_gui_buttons);
    animating_gui_button_count = count_before;
    base::shutdown_with_message(message);
  };
  // The button's own animation gives way to the new one before the count is
  // checked.
  stop_button_animations_for(gui, object);
  if (animating_button_count() >= kMaxAnimatingButtons) refuse("!AnimateButton: too many animating GUI buttons at once");
  // Without these, moving the mouse over the button or pushing it would swap an animation frame
  // for a fixed picture.
  b.mouse_over_picture = 0;
  b.pushed_picture = 0;
  // The count is read again after the old animation was stopped. Rows are filled without gaps, so
  // the count is also the index of the first free one.
  const int row = animating_button_count();
  AnimatingGUIButton& a = animating_gui_buttons[row];
  // A control reference holds the type in its high 16 bits, and the mask keeps the rest:
  // 0x00010003 is a button, type 1, with 3 in the low part.
  a.button = static_cast<int16_t>(g.control_refs[object] & 0xFFFF);
  a.gui = static_cast<int16_t>(gui);
  a.control = static_cast<int16_t>(object);
  a.view = static_cast<int16_t>(view - 1);
  a.loop = static_cast<int16_t>(loop);
  // Stands before the first frame, with no wait left, because the call below makes the first step
  // straight away.
  a.frame = -1;
  a.speed = static_cast<int16_t>(speed);
  a.repeat = static_cast<int16_t>(repeat);
  a.wait = 0;
  // The row is counted before the first step is taken; if that step fails, refuse restores the old
  // count.
  animating_gui_button_count = row + 1;
  if (advance_button_animation(row)) refuse("!AnimateButton: no frames to animate");
}

// ---------------------------------------------------------------- labels and text boxes

void SetLabelText(int32_t gui, int32_t object, int32_t text) {
  const char* t = string_arg(text);
  if (!t) return;
  const char* translated = script::get_translation(t);
  // Checked on the translated text, as for buttons.
  if (std::strlen(translated) > 190) base::shutdown_with_message("!SetLabelText: text too long");
  auto& l = control_of<data::GUILabel>(gui, object, data::kGuiLabel, "!SetLabelText: invalid GUI number",
                                       "!SetLabelTexT: invalid object number",
                                       "!SetLabelText: specified control is not a label");
  if (std::strcmp(l.text, translated) == 0) return;
  copy_text(l.text, sizeof l.text, translated);
  data::guis_changed = 1;
}

void SetLabelColor(int32_t gui, int32_t object, int32_t colour) {
  auto& l = control_of<data::GUILabel>(gui, object, data::kGuiLabel, "!SetLabelColor: invalid GUI number",
                                       "!SetLabelColor: invalid object number",
                                       "!SetLabelColor: specified control is not a label");
  if (l.text_colour == colour) return;
  l.text_colour = colour;
  data::guis_changed = 1;
}

void SetLabelFont(int32_t gui, int32_t object, int32_t font) {
  if (!font_valid(font)) base::shutdown_with_message("!SetLabelFont: invalid font number.");
  auto& l = control_of<data::GUILabel>(gui, object, data::kGuiLabel, "!SetLabelFont: invalid GUI number",
                                       "!SetLabelFont: invalid object number",
                                       "!SetLabelFont: specified control is not a label");
  l.font = font;
  data::guis_changed = 1;
}

void GetTextBoxText(int32_t gui, int32_t object, int32_t buffer) {
  // A null buffer is refused before the control is even looked up.
  if (script::script_address_is_null(buffer)) base::shutdown_with_message(kNullString);
  auto& t = control_of<data::GUITextBox>(gui, object, data::kGuiTextBox, "!GetTextBoxText: invalid GUI number",
                                         "!GetTextBoxText: invalid object number",
                                         "!GetTextBoxText: specified control is not a text box");
  // As large as the field itself, so the copy drops nothing that the text box holds.
  char text[sizeof t.text];
  copy_text(text, sizeof text, t.text);
  script::script_write_string(buffer, text);
}

void SetTextBoxText(int32_t gui, int32_t object, int32_t text) {
  const char* s = string_arg(text);
  if (!s) return;
  // The text is used as it is, without the translation that buttons and labels get.
  if (std::strlen(s) > 190) base::shutdown_with_message("!SetTextBoxText: text too long");
  auto& t = control_of<data::GUITextBox>(gui, object, data::kGuiTextBox, "!SetTextBoxText: invalid GUI number",
                                         "!SetTextBoxText: invalid object number",
                                         "!SetTextBoxText: specified control is not a text box");
  copy_text(t.text, sizeof t.text, s);
  data::guis_changed = 1;
}

void SetTextBoxFont(int32_t gui, int32_t object, int32_t font) {
  if (!font_valid(font)) base::shutdown_with_message("!SetTextBoxFont: invalid font number.");
  auto& t = control_of<data::GUITextBox>(gui, object, data::kGuiTextBox, "!SetTextBoxFont: invalid GUI number",
                                         "!SetTextBoxFont: invalid object number",
                                         "!SetTextBoxFont: specified control is not a text box");
  t.font = font;
  data::guis_changed = 1;
}

// ---------------------------------------------------------------- sliders

void SetSliderValue(int32_t gui, int32_t object, int32_t value) {
  data::GUIMain& g = gui_or_fail(gui, "!SetSliderValue: invalid GUI number");
  // Slider commands skip the object check the other controls get, so they have no message of their
  // own for a bad object number.
  auto& s = typed_or_fail<data::GUISlider>(g, object, data::kGuiSlider,
                                           "!SetSliderValue: specified control is not a slider");
  // A value out of range is moved to the nearer end rather than refused: with a range of 0 to 10,
  // 15 becomes 10 and -3 becomes 0. The minimum is applied last and so wins if the limits are the
  // wrong way round, a case std::clamp does not allow.
  s.value = std::max(std::min(value, s.max_value), s.min_value);
  data::guis_changed = 1;
}

int32_t GetSliderValue(int32_t gui, int32_t object) {
  data::GUIMain& g = gui_or_fail(gui, "!GetSliderValue: invalid GUI number");
  return typed_or_fail<data::GUISlider>(g, object, data::kGuiSlider,
                                        "!GetSliderValue: specified control is not a slider")
      .value;
}

// ---------------------------------------------------------------- list boxes

void ListBoxClear(int32_t gui, int32_t object) { list_box_clear(list_box(gui, object)); }

int32_t ListBoxAdd(int32_t gui, int32_t object, int32_t text) {
  const char* t = string_arg(text);
  if (!t) return 0;
  data::GUIListBox& box = list_box(gui, object);
  // A full list ends the game here, while ListBoxDirList quietly stops adding.
  if (list_count(box) >= data::kMaxListBoxItems)
    base::shutdown_with_message("!ListBoxAdd: too many items added, list is full.");
  return list_box_add_item(box, item_text(t).c_str());
}

void ListBoxRemove(int32_t gui, int32_t object, int32_t index) {
  data::GUIListBox& box = list_box(gui, object);
  // Valid indexes run from 0 to the count less 1, so every index is refused for an empty list.
  if (index < 0 || index >= list_count(box))
    base::shutdown_with_message("!ListBoxRemove: invalid listindex specified");
  list_box_remove_item(box, index);
}

int32_t ListBoxGetSelected(int32_t gui, int32_t object) {
  const data::GUIListBox& box = list_box(gui, object);
  // ListBoxSetSelected stores any number, so the selection is checked here on reading; whatever
  // does not name an item is reported as -1.
  return box.selected >= 0 && box.selected < list_count(box) ? box.selected : -1;
}

int32_t ListBoxGetNumItems(int32_t gui, int32_t object) { return list_count(list_box(gui, object)); }

int32_t ListBoxGetItemText(int32_t gui, int32_t object, int32_t index, int32_t buffer) {
  if (script::script_address_is_null(buffer)) base::shutdown_with_message(kNullString);
  const data::GUIListBox& box = list_box(gui, object);
  if (index < 0 || index >= list_count(box))
    base::shutdown_with_message("!ListBoxGetItemText: invalid item specified");
  // At most 198 characters reach the script's buffer. The command then returns the address it was
  // given.
  const std::string text = box.items[index].substr(0, 198);
  script::script_write_string(buffer, text.c_str());
  return buffer;
}

void ListBoxSetSelected(int32_t gui, int32_t object, int32_t index) {
  data::GUIListBox& box = list_box(gui, object);
  // Stored without a check: a negative index clears the selection, and ListBoxGetSelected reports
  // one past the end as -1.
  box.selected = index;
  if (index < 0) return;
  // Scrolls no further than needed to bring the item into view. With top_item 0 and 5 rows, index
  // 7 gives 7 - 5 + 1 = 3, so rows 3 to 7 show and the item is last; an item above the top becomes
  // the top. The 64-bit sum cannot overflow, and a box with no rows counts as having one.
  if (index < box.top_item) {
    box.top_item = index;
  } else if (static_cast<int64_t>(index) >= static_cast<int64_t>(box.top_item) + box.rows_shown) {
    box.top_item = index - std::max(box.rows_shown, 1) + 1;
  }
}

void ListBoxSetTopItem(int32_t gui, int32_t object, int32_t top) {
  data::GUIListBox& box = list_box(gui, object);
  const int n = list_count(box);
  // An empty list has no valid top, so 0 alone is let through for it.
  if (!(n == 0 && top == 0) && (top < 0 || top >= n))
    base::shutdown_with_message("!ListBoxSetTopItem: tried to set top to beyond top or bottom of list");
  box.top_item = top;
}

// Collects saved games from the current folder, newest first. The limit is applied in name order,
// before sorting by time, so when there are more saves than it allows the lowest slots are the
// ones kept.
std::vector<ListedSave> scan_saved_games(size_t limit, bool valid_only) {
  std::vector<ListedSave> saves;
  for (const DirEntry& e : scan_current_folder("qavsave.*")) {
    if (saves.size() >= limit) break;
    const int slot = listed_save_slot(e.name);
    if (slot < 0) continue;
    ListedSave save;
    save.slot = slot;
    save.mtime = e.mtime;
    save.valid = read_save_slot_description(slot, save.description);
    // Saves skipped here do not count towards the limit.
    if (valid_only && !save.valid) continue;
    saves.push_back(save);
  }
  sort_saves_newest_first(saves);
  return saves;
}

void sort_saves_newest_first(std::vector<ListedSave>& saves) {
  // Newest first; equal times keep the directory order.
  const size_t n = saves.size();
  // Neighbours change places only if the later one is strictly newer, which keeps equal times in
  // order. Times 10, 30, 20 become 30, 10, 20 and then 30, 20, 10 within the first pass. Writing
  // pass + 1 < n rather than pass < n - 1 matters for an empty list, where n - 1 would wrap round.
  for (size_t pass = 0; pass + 1 < n; pass++)
    for (size_t i = 0; i + 1 < n; i++)
      if (saves[i + 1].mtime > saves[i].mtime) std::swap(saves[i], saves[i + 1]);
}

int32_t ListBoxSaveGameList(int32_t gui, int32_t object) {
  data::GUIListBox& box = list_box(gui, object);
  // Must come before the adding, so that row i of the box and save_game_index[i] speak of the same
  // save.
  list_box_clear(box);
  std::vector<ListedSave> saves = scan_saved_games(kSaveListLimit, false);
  const size_t n = saves.size();
  for (size_t i = 0; i < n; i++) {
    // Unreadable saves stay in the list with a made-up description, so their slots still have a
    // row.
    if (!saves[i].valid) {
      char invalid[32];
      std::snprintf(invalid, sizeof invalid, "INVALID SLOT %d", saves[i].slot);
      saves[i].description = invalid;
    }
    // Lets a selected row be turned back into its slot: the rows are in order of time, so the row
    // number alone does not tell it.
    script::play_state.save_game_index[i] = static_cast<int16_t>(saves[i].slot);
    list_box_add_item(box, saves[i].description.c_str());
  }
  // 1 means that the limit was reached. That includes the case of exactly that many saves, so it
  // does not prove that some were left out.
  return n >= static_cast<size_t>(kSaveListLimit) ? 1 : 0;
}

void ListBoxDirList(int32_t gui, int32_t object, int32_t mask) {
  const char* m = string_arg(mask);
  if (!m) return;
  data::GUIListBox& box = list_box(gui, object);
  // The mask names entries of the game's own folder only.
  if (!platform::is_plain_name(m)) base::shutdown_with_message("!ListBoxDirList: invalid file mask");
  list_box_clear(box);
  for (const DirEntry& e : scan_current_folder(m)) {
    // Entries beyond the capacity of the box are dropped without an error; as the scan is sorted,
    // those are the last names.
    if (list_count(box) >= data::kMaxListBoxItems) break;
    list_box_add_item(box, item_text(e.name.c_str()).c_str());
  }
}

// ---------------------------------------------------------------- interface enabling

void DisableInterface() {
  // A count, not a switch: after two calls it takes two EnableInterface calls to bring the
  // interface back.
  script::play_state.disabled_user_interface++;
  data::guis_changed = 1;
  set_mouse_cursor(kWaitCursor);
}

void EnableInterface() {
  data::guis_changed = 1;
  script::play_state.disabled_user_interface--;
  // Only the call that brings the count to 0 restores the cursor. An extra call would leave -1,
  // which is put back to 0 so that the next DisableInterface still takes effect.
  if (script::play_state.disabled_user_interface <= 0) {
    script::play_state.disabled_user_interface = 0;
    set_default_cursor();
  }
}

int32_t IsInterfaceEnabled() { return script::play_state.disabled_user_interface <= 0 ? 1 : 0; }

// ---------------------------------------------------------------- the table

namespace {

// ---- The GUI lookups.

int32_t GetGUIAt(int32_t x, int32_t y) { return gui_at_point(x, y); }

// Returns -1 if no GUI is at the point. The point is in script units and the GUI's corner in
// pixels, so it is scaled before the corner is subtracted: x 50 at a multiplier of 2, on a GUI at
// 80, is 20 pixels into it.
int32_t GetGUIObjectAt(int32_t x, int32_t y) {
  const int gui = gui_at_point(x, y);
  const data::GUIMain* g = gui_record(gui);
  if (!g) return -1;
  return find_control_at(*g, x * gfx::resolution_multiplier_x - g->x, y * gfx::resolution_multiplier_y - g->y, 0);
}

int32_t IsGUIOn(int32_t gui) {
  const data::GUIMain* g = gui_record(gui);
  if (!g) base::shutdown_with_message("!IsGUIOn: invalid GUI number specified");
  // A popup that is armed (0) and one that is off (-1) both give 0; only a GUI on show gives 1.
  return g->on > 0 ? 1 : 0;
}

int32_t FindGUIID(script::ScriptString name) {
  for (int i = 0; i < data::game_definition.gui_count; i++) {
    const data::GUIMain* g = gui_record(i);
    // The length limit keeps the comparison inside the name field even if the name fills it
    // without a null. Case matters, and of two GUIs with the same name the lower number is found.
    if (g && std::strncmp(g->name, name.text, sizeof g->name) == 0) return i;
  }
  // An unknown name ends the game, so scripts never receive a number that stands for "not found".
  base::shutdown_with_message("FindGUIID: No matching GUI found: GUI may have been deleted");
}

// A command can be reached by script name only through its row here. The number and types of its
// arguments come from the function's own signature through the template, so a changed signature
// needs no change in the row.
const script::ScriptCommand kGuiCommands[] = {
    {"FindGUIID", script::script_command<&FindGUIID>},
    {"GetGUIAt", script::script_command<&GetGUIAt>},
    {"GetGUIObjectAt", script::script_command<&GetGUIObjectAt>},
    {"IsGUIOn", script::script_command<&IsGUIOn>},
    {"InterfaceOn", script::script_command<&InterfaceOn>},
    {"InterfaceOff", script::script_command<&InterfaceOff>},
    {"SetGUIPosition", script::script_command<&SetGUIPosition>},
    {"SetGUISize", script::script_command<&SetGUISize>},
    {"CentreGUI", script::script_command<&CentreGUI>},
    {"SetGUIZOrder", script::script_command<&SetGUIZOrder>},
    {"SetGUIClickable", script::script_command<&SetGUIClickable>},
    {"SetGUITransparency", script::script_command<&SetGUITransparency>},
    {"SetGUIBackgroundPic", script::script_command<&SetGUIBackgroundPic>},
    {"SetGUIObjectEnabled", script::script_command<&SetGUIObjectEnabled>},
    {"SetGUIObjectPosition", script::script_command<&SetGUIObjectPosition>},
    {"SetGUIObjectSize", script::script_command<&SetGUIObjectSize>},
    {"GetTextWidth", script::script_command<&GetTextWidth>},
    {"GetTextHeight", script::script_command<&GetTextHeight>},
    {"SetButtonText", script::script_command<&SetButtonText>},
    {"SetButtonPic", script::script_command<&SetButtonPic>},
    {"AnimateButton", script::script_command<&AnimateButton>},
    {"SetLabelText", script::script_command<&SetLabelText>},
    {"SetLabelColor", script::script_command<&SetLabelColor>},
    {"SetLabelFont", script::script_command<&SetLabelFont>},
    {"GetTextBoxText", script::script_command<&GetTextBoxText>},
    {"SetTextBoxText", script::script_command<&SetTextBoxText>},
    {"SetTextBoxFont", script::script_command<&SetTextBoxFont>},
    {"SetSliderValue", script::script_command<&SetSliderValue>},
    {"GetSliderValue", script::script_command<&GetSliderValue>},
    {"ListBoxClear", script::script_command<&ListBoxClear>},
    {"ListBoxAdd", script::script_command<&ListBoxAdd>},
    {"ListBoxRemove", script::script_command<&ListBoxRemove>},
    {"ListBoxGetSelected", script::script_command<&ListBoxGetSelected>},
    {"ListBoxGetNumItems", script::script_command<&ListBoxGetNumItems>},
    {"ListBoxGetItemText", script::script_command<&ListBoxGetItemText>},
    {"ListBoxSetSelected", script::script_command<&ListBoxSetSelected>},
    {"ListBoxSetTopItem", script::script_command<&ListBoxSetTopItem>},
    {"ListBoxSaveGameList", script::script_command<&ListBoxSaveGameList>},
    {"ListBoxDirList", script::script_command<&ListBoxDirList>},
    {"DisableInterface", script::script_command<&DisableInterface>},
    {"EnableInterface", script::script_command<&EnableInterface>},
    {"IsInterfaceEnabled", script::script_command<&IsInterfaceEnabled>},
    {"SetInvDimensions", script::script_command<&SetInvDimensions>},
};

}  // namespace

// The array has static storage, so it stays valid for as long as the program runs.
script::ScriptCommandTable gui_script_commands() { return kGuiCommands; }

}  // namespace ui
