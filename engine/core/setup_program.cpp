// The text-mode setup program: title screen, settings box, menus, driver
// detection and the new setup file.
#include "core/setup_program.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/fatal.h"
#include "platform/sound_drivers.h"

namespace core {

using platform::attr;
using platform::four_cc;

// The position in this list is saved as "digiindx" and the identifier as "digiid". Inserting or
// reordering entries therefore changes what a stored position selects in the menu.
const std::vector<SetupDriverEntry> setup_digital_drivers = {
    {"Autodetect sound card", -1},
    {"No digital sound", 0},
    {"Sound Blaster", four_cc('S', 'B', '2', '0')},
    {"Sound Blaster Pro", four_cc('S', 'B', 'P', ' ')},
    {"Sound Blaster 16/AWE32", four_cc('S', 'B', '1', '6')},
    {"ESS Audiodrive", four_cc('E', 'S', 'S', ' ')},
    {"ALSA digital sound", four_cc('A', 'L', 'S', 'A')},
};

// Two entries share the identifier OPL2, so an identifier alone can't tell which one was picked.
// The saved "midiindx" position does.
const std::vector<SetupDriverEntry> setup_midi_drivers = {
    {"Autodetect music card", -1},
    {"No music", 0},
    {"Adlib", four_cc('O', 'P', 'L', '2')},
    {"Sound Blaster", four_cc('O', 'P', 'L', '2')},
    {"Sound Blaster Pro-II/SB16", four_cc('O', 'P', 'L', '3')},
    {"Sound Blaster AWE32", four_cc('A', 'W', 'E', ' ')},
    {"SB MIDI out", four_cc('S', 'B', ' ', ' ')},
    {"General MIDI (SB Live!/MPU-401)", four_cc('M', 'P', 'U', ' ')},
    {"Software wavetable synth", four_cc('D', 'I', 'G', 'I')},
    {"ALSA MIDI sequencer", four_cc('A', 'M', 'I', 'D')},
};

// The position is the value stored as "screenres", the multiplier minus 1: entry 2 is 320 x 200
// times 3, or 960 x 600. A longer list would also need a higher kMaxScreenResolution, which limits
// the value on loading.
const std::vector<std::string> setup_resolutions = {"320 x 200", "640 x 400", "960 x 600"};

namespace {

// Code-page-437 frame and fill characters.
constexpr uint8_t kLightShade = 0xB0;
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr uint8_t kHorizontal = 0xCD, kVertical = 0xBA;

const uint8_t kTitleAttr = attr(platform::kBlack, platform::kLightGrey);
const uint8_t kBackdropAttr = attr(platform::kBlue, platform::kLightGrey);
const uint8_t kSettingsAttr = attr(platform::kBlack, platform::kCyan);
const uint8_t kMenuAttr = attr(platform::kWhite, platform::kBlue);
const uint8_t kSelectedAttr = attr(platform::kBlue, platform::kLightGrey);
const uint8_t kHelpAttr = attr(platform::kBlack, platform::kLightGrey);
const uint8_t kHelpMarkAttr = attr(platform::kRed, platform::kLightGrey);
const uint8_t kAlertAttr = attr(platform::kWhite, platform::kRed);
const uint8_t kShadowAttr = attr(platform::kDarkGrey, platform::kBlack);
const uint8_t kPlainAttr = attr(platform::kLightGrey, platform::kBlack);

// Rows and columns count from 1, so this is the bottom row of the screen.
constexpr int kHelpRow = platform::kRows;
constexpr int kMenuCentreColumn = 40;
constexpr int kMenuCentreRow = 13;

// Settings box and the places of its texts.
constexpr int kSettingsLeft = 12, kSettingsTop = 3, kSettingsRight = 67, kSettingsBottom = 7;
constexpr int kLabelColumn = 14, kValueColumn = 34;

// Rows below the centre at which the menus stand, clear of the settings box.
constexpr int kMainMenuOffset = 2;
constexpr int kChoiceMenuOffset = 2;
// With two entries the question menu is 4 rows high and starts at row 13 - 2 + 3 = 14, directly
// below the question box, which ends at row 13.
constexpr int kQuestionMenuOffset = 3;

// run_menus acts on the positions in this list, so a change of order must be made there, in
// kMainMenuHelp and in kMainExitAndSave as well.
const std::vector<std::string> kMainMenu = {
    "Select digital sound driver", "Select MIDI music driver", "Select screen resolution",
    "Exit and save changes"};
const std::vector<std::string> kMainMenuHelp = {
    "Specify which digital sound card you have.", "Specify which sound card you use for Midi music",
    "Choose whether to use VGA or SVGA", "Saves your settings and exits Setup"};
const std::vector<std::string> kResolutionHelp = {
    "Low-res VGA (fastest game speed)", "High-res VESA SVGA 640x400 (Pentium133+ only)",
    "Ultra-hires (at 1024x768), hi-spec only"};
constexpr int kMainExitAndSave = 3;

std::vector<std::string> names_of(const std::vector<SetupDriverEntry>& drivers) {
  std::vector<std::string> names;
  for (const SetupDriverEntry& d : drivers) names.push_back(d.name);
  return names;
}

// Positions in the three lists above, not driver identifiers. They must stay within those lists,
// because drawing and saving index with them unchecked.
struct Choices {
  int digital = 0;
  int midi = 0;
  int resolution = 0;
};

// A stored menu position: negative ones and ones past the menu's end (a file
// of another build, or edited by hand) become the first entry.
int stored_position(int value, size_t entries) {
  // With seven entries, 6 is kept and 7 becomes 0. A missing item, read as -1, also becomes 0.
  return value < 0 || static_cast<size_t>(value) >= entries ? 0 : value;
}

// Without a reader function or a file that opens, the choices stay at the first entry of each
// list. The file is opened here only to see whether it can be.
Choices read_choices(const SetupProgramEnv& env) {
  Choices c;
  if (!env.read_setup_int) return c;
  FILE* f = std::fopen(env.setup_file_path.c_str(), "rb");
  if (f == nullptr) return c;
  std::fclose(f);
  c.digital = stored_position(env.read_setup_int("sound", "digiindx"), setup_digital_drivers.size());
  c.midi = stored_position(env.read_setup_int("sound", "midiindx"), setup_midi_drivers.size());
  c.resolution = stored_position(env.read_setup_int("misc", "screenres"), setup_resolutions.size());
  return c;
}

void draw_title_screen(platform::TextScreen& s) {
  s.set_cursor_visible(false);
  s.clear(kTitleAttr);
  s.write(2, 1, "Mosswood Workshop Setup", kTitleAttr);
  const std::string right = "Sound and screen settings";
  // The 25 characters end one column before the right edge, matching the free column left of the
  // title.
  s.write(platform::kColumns - static_cast<int>(right.size()), 1, right, kTitleAttr);
  s.fill(1, 2, platform::kColumns, 24, kLightShade, kBackdropAttr);
}

void draw_settings(platform::TextScreen& s, const Choices& c) {
  const char* values[3] = {setup_digital_drivers[c.digital].name, setup_midi_drivers[c.midi].name,
                           setup_resolutions[c.resolution].c_str()};
  const char* labels[3] = {"Digital sound:", "MIDI music:", "Screen resolution:"};
  for (int i = 0; i < 3; i++) {
    const int row = kSettingsTop + 1 + i;
    s.write(kLabelColumn, row, labels[i], kSettingsAttr);
    // The value field runs to the frame, so a shorter name leaves nothing of
    // a longer one behind.
    s.fill(kValueColumn, row, kSettingsRight - 1, row, ' ', kSettingsAttr);
    char text[64];
    std::snprintf(text, sizeof text, "%-29s", values[i]);
    // The value field has 67 - 34 = 33 cells, columns 34 to 66, and the cut keeps a longer name
    // off the frame at column 67. The padding to 29 doesn't shorten anything: the 31 characters of
    // the General MIDI entry are shown whole.
    s.write(kValueColumn, row, std::string(text).substr(0, kSettingsRight - kValueColumn), kSettingsAttr);
  }
}

bool write_setup_file(const std::string& path, const Choices& c) {
  const std::string text = setup_file_text(c.digital, setup_digital_drivers[c.digital].id, c.midi,
                                           setup_midi_drivers[c.midi].id, c.resolution);
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  // Both results are taken before either is judged, so the file is closed even after a short
  // write. The close counts too, because buffered text may reach the disk only then, and a full
  // disk shows up there.
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

// A driver menu until its choice is made or cancelled: a choice whose driver
// is not present is reported, falls back to autodetect and opens the menu
// again.
int choose_driver(SetupTextUi& ui, const std::vector<SetupDriverEntry>& drivers, int current,
                  const std::function<bool(int)>& present, const char* not_found) {
  const std::vector<std::string> names = names_of(drivers);
  for (;;) {
    const int chosen = ui.text_menu(names, {}, current, kChoiceMenuOffset);
    // Escape keeps the current position. After a failed choice that is already 0, so cancelling
    // then leaves autodetect and not the driver that was set before the menu opened.
    if (chosen < 0) return current;
    current = chosen;
    const int id = drivers[static_cast<size_t>(chosen)].id;
    // Autodetect (-1) and no driver (0) need no hardware and are accepted at once. For other
    // identifiers a missing `present` function counts as not found.
    if (id == -1 || id == 0 || (present && present(id))) return current;
    ui.message_box({not_found, "Choose Autodetect if you are not sure."}, kAlertAttr);
    current = 0;
  }
}

// Escape in the main menu: 1 save, 0 end without saving, -1 back to the menu.
int ask_to_save(SetupTextUi& ui) {
  const std::string question = "Do you want to save your settings?";
  // The question has 34 characters, so the box is 40 wide and spans columns 20 to 59. The text
  // fills columns 23 to 56, with two blanks and the frame on either side.
  const int width = static_cast<int>(question.size()) + 6;
  const int left = kMenuCentreColumn - width / 2;
  const int top = 9;
  ui.open_box(left, top, left + width - 1, top + 4, kMenuAttr);
  ui.screen().write(left + 3, top + 2, question, kMenuAttr);
  const int answer = ui.text_menu({"Yes", "No"}, {}, 0, kQuestionMenuOffset);
  // text_menu has closed its own box by now, so the box on top of the stack is the question's.
  ui.close_box();
  return answer == 0 ? 1 : answer == 1 ? 0 : -1;
}

// Loops over the main menu until the settings are saved, saving fails or the player declines to
// save. Choices change `c` in memory only; the file is written once, on the way out.
SetupOutcome run_menus(SetupTextUi& ui, const SetupProgramEnv& env, Choices& c) {
  int selected = 0;
  for (;;) {
    const int chosen = ui.text_menu(kMainMenu, kMainMenuHelp, selected, kMainMenuOffset);
    bool save = false;
    if (chosen < 0) {
      const int answer = ask_to_save(ui);
      // Escape at the question returns to the main menu, with the entry last chosen still
      // selected.
      if (answer < 0) continue;
      if (answer == 0) return SetupOutcome::not_saved;
      save = true;
    } else {
      selected = chosen;
      if (chosen == 0) {
        c.digital = choose_driver(ui, setup_digital_drivers, c.digital, env.digital_present,
                                  "The chosen sound hardware was not found.");
      } else if (chosen == 1) {
        c.midi = choose_driver(ui, setup_midi_drivers, c.midi, env.midi_present,
                               "The chosen music hardware was not found.");
      } else if (chosen == 2) {
        const int r = ui.text_menu(setup_resolutions, kResolutionHelp, c.resolution, kChoiceMenuOffset);
        if (r >= 0) c.resolution = r;
      } else if (chosen == kMainExitAndSave) {
        save = true;
      }
      // Runs after each choice, since the settings box shows the values in `c` and isn't redrawn
      // by the menus.
      draw_settings(ui.screen(), c);
    }
    if (save) {
      // A failed write is reported and ends the program with save_failed; it isn't tried again.
      if (write_setup_file(env.setup_file_path, c)) return SetupOutcome::saved;
      ui.message_box({"The setup file could not be written.", "Your settings were not saved."}, kAlertAttr);
      return SetupOutcome::save_failed;
    }
  }
}

}  // namespace

// Both numbers of a driver are written: the position lets this program find the menu entry again,
// and load_setup_file reads the identifier. The fixed text takes 63 characters and five 32-bit
// numbers at most 55, so 256 bytes are enough.
std::string setup_file_text(int digital_index, int digital_id, int midi_index, int midi_id, int resolution) {
  char text[256];
  std::snprintf(text, sizeof text,
                "[sound]\ndigiindx=%d\ndigiid=%d\n"
                "midiindx=%d\nmidiid=%d\n"
                "\n[misc]\nscreenres=%d\n",
                digital_index, digital_id, midi_index, midi_id, resolution);
  return text;
}

// ---------------------------------------------------------------------------
// Boxes and menus

void SetupTextUi::draw_box(int left, int top, int right, int bottom, uint8_t a) {
  platform::TextScreen& s = screen();
  // The blank fill covers the whole rectangle, so it must come before the frame. The corners then
  // complete the edges, which stop one cell short of them.
  s.fill(left, top, right, bottom, ' ', a);
  s.fill(left + 1, top, right - 1, top, kHorizontal, a);
  s.fill(left + 1, bottom, right - 1, bottom, kHorizontal, a);
  s.fill(left, top + 1, left, bottom - 1, kVertical, a);
  s.fill(right, top + 1, right, bottom - 1, kVertical, a);
  s.put(left, top, kTopLeft, a);
  s.put(right, top, kTopRight, a);
  s.put(left, bottom, kBottomLeft, a);
  s.put(right, bottom, kBottomRight, a);
  // The shadow lies outside the given rectangle, one column to the right and one row below. Code
  // that saves the background has to include both.
  s.fill(right + 1, top + 1, right + 1, bottom + 1, kFullBlock, kShadowAttr);
  s.fill(left + 1, bottom + 1, right + 1, bottom + 1, kFullBlock, kShadowAttr);
}

void SetupTextUi::open_box(int left, int top, int right, int bottom, uint8_t a) {
  if (open_boxes() >= kMaxBoxes) base::shutdown_with_message("Setup program: too many boxes open at once.");
  // The background is saved before the box is drawn, with one more column and row for the shadow.
  // Boxes form a stack, so each open_box needs a matching close_box, last opened first closed.
  saved_.push_back(screen().save(left, top, right + 1, bottom + 1));
  draw_box(left, top, right, bottom, a);
}

void SetupTextUi::close_box() {
  if (saved_.empty()) return;
  screen().restore(saved_.back());
  saved_.pop_back();
}

int SetupTextUi::read_key() {
  const int key = console_.read_key();
  // The exception leaves all menus at once and is caught in run_setup_program. Boxes still open
  // are not closed on that way, which doesn't show because the screen is cleared afterwards.
  if (key == platform::kInputEnded) throw SetupInputEnded{};
  return key;
}

void SetupTextUi::message_box(const std::vector<std::string>& lines, uint8_t a) {
  size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  // The limit leaves the last column for the shadow. The longer line of the missing-sound-hardware
  // message has 40 characters, so that box is 46 wide and spans columns 17 to 62.
  const int width = std::min(static_cast<int>(longest) + 6, platform::kColumns - 1);
  const int height = static_cast<int>(lines.size()) + 4;
  const int left = std::max(1, kMenuCentreColumn - width / 2);
  const int top = std::max(1, 12 - height / 2);
  open_box(left, top, left + width - 1, top + height - 1, a);
  for (size_t i = 0; i < lines.size(); i++) {
    // Centres the line between the frames: 40 characters in 44 cells get an indent of 2. A line
    // too long for the box gives a negative indent, which is raised to 0 below, and is cut to the
    // inner width.
    const int indent = (width - 2 - static_cast<int>(lines[i].size())) / 2;
    screen().write(left + 1 + std::max(indent, 0), top + 2 + static_cast<int>(i),
                   lines[i].substr(0, static_cast<size_t>(width - 2)), a);
  }
  // Any key dismisses the box; its value isn't used.
  read_key();
  close_box();
}

// Returns the position of the entry chosen with Enter, or -1 for Escape or an empty menu. The box
// and the help row are put back before it returns.
int SetupTextUi::text_menu(const std::vector<std::string>& entries, const std::vector<std::string>& help,
                           int selected, int row_offset) {
  const int count = static_cast<int>(entries.size());
  if (count == 0) return -1;
  size_t longest = 0;
  for (const std::string& e : entries) longest = std::max(longest, e.size());
  const int width = std::min(static_cast<int>(longest) + 8, platform::kColumns);
  const int shown = std::min(count, kMaxShownEntries);
  const int height = shown + 2;
  const int left = std::max(1, kMenuCentreColumn - width / 2);
  const int right = std::min(platform::kColumns, left + width - 1);
  // The box stays clear of the help row.
  const int top = std::max(1, std::min(kMenuCentreRow - height / 2 + row_offset, kHelpRow - 1 - height));
  const int bottom = top + height - 1;
  // Equals the longest entry when the width wasn't limited: the box is 8 wider than that, and the
  // text starts 4 columns in from the left.
  const int text_width = std::max(0, right - left - 7);

  platform::TextScreen& s = screen();
  const bool has_help = !help.empty();
  // The help row lies outside the box that open_box saves, so it is kept separately, before any
  // help text is drawn over it.
  const platform::CellBlock help_row = s.save(1, kHelpRow, platform::kColumns, kHelpRow);
  open_box(left, top, right, bottom, kMenuAttr);

  int sel = std::clamp(selected, 0, count - 1);
  int first = 0;
  int result = -1;
  bool done = false;
  while (!done) {
    // Scrolls just far enough to keep the selection visible. With 5 rows shown and `first` 0,
    // moving to entry 7 makes `first` 3; going back to 4 leaves it there, and going to 2 makes it
    // 2. It also keeps first + shown within `count`, on which the indexing below relies.
    first = std::clamp(first, std::max(0, sel - shown + 1), sel);
    for (int i = 0; i < shown; i++) {
      const int index = first + i;
      const uint8_t a = index == sel ? kSelectedAttr : kMenuAttr;
      const int row = top + 1 + i;
      s.fill(left + 1, row, right - 1, row, ' ', a);
      s.write(left + 4, row, entries[static_cast<size_t>(index)].substr(0, static_cast<size_t>(text_width)), a);
    }
    if (has_help) {
      s.fill(1, kHelpRow, platform::kColumns, kHelpRow, ' ', kHelpAttr);
      const std::string line = static_cast<size_t>(sel) < help.size() ? help[static_cast<size_t>(sel)] : "";
      int col = 2;
      for (size_t i = 0; i < line.size(); i++) {
        // A "|" is not shown itself but puts the next character in the marking colour. As the last
        // character of the line it has nothing to mark and is drawn as it is.
        if (line[i] == '|' && i + 1 < line.size()) {
          s.put(col++, kHelpRow, static_cast<uint8_t>(line[++i]), kHelpMarkAttr);
        } else {
          s.put(col++, kHelpRow, static_cast<uint8_t>(line[i]), kHelpAttr);
        }
      }
    }
    switch (read_key()) {
      case platform::kKeyUp: sel = std::max(0, sel - 1); break;
      case platform::kKeyDown: sel = std::min(count - 1, sel + 1); break;
      case platform::kKeyPageUp: sel = std::max(0, sel - shown); break;
      case platform::kKeyPageDown: sel = std::min(count - 1, sel + shown); break;
      case platform::kKeyHome: sel = 0; break;
      case platform::kKeyEnd: sel = count - 1; break;
      case platform::kKeyEnter: result = sel; done = true; break;
      case platform::kKeyEscape: result = -1; done = true; break;
      default: break;  // every other key is dropped
    }
  }
  // The reverse of the order at the start: the box goes first, then the help row.
  close_box();
  if (has_help) s.restore(help_row);
  return result;
}

// ---------------------------------------------------------------------------
// The program

SetupOutcome run_setup_program(const SetupProgramEnv& env) {
  platform::TextScreen& s = env.console->screen();
  SetupTextUi ui(*env.console);
  draw_title_screen(s);
  Choices c = read_choices(env);
  // Drawn with draw_box and not open_box, because this box stays for the whole run and needs no
  // saved background or place on the stack.
  ui.draw_box(kSettingsLeft, kSettingsTop, kSettingsRight, kSettingsBottom, kSettingsAttr);
  draw_settings(s, c);

  SetupOutcome outcome;
  try {
    outcome = run_menus(ui, env, c);
  } catch (const SetupInputEnded&) {
    // Input that ends before a save counts as leaving without saving, so the setup file stays as
    // it was.
    outcome = SetupOutcome::not_saved;
  }
  // Runs for every outcome, so the terminal is left blank with its cursor visible again.
  s.clear(kPlainAttr);
  s.set_cursor_visible(true);
  env.console->present();
  return outcome;
}

// Runs the program on the real terminal with the platform's driver checks. `terminal` owns the
// console and `env` only borrows it, so it must live until run_setup_program returns. The result
// is 0 whatever the outcome, so a caller can't tell from it whether the settings were saved.
int launch_setup_program(const std::string& setup_file_path, const SetupIntReader& read_setup_int) {
  std::unique_ptr<platform::TextConsole> terminal = platform::open_terminal_console(STDIN_FILENO, STDOUT_FILENO);
  SetupProgramEnv env;
  env.console = terminal.get();
  env.setup_file_path = setup_file_path;
  env.read_setup_int = read_setup_int;
  env.digital_present = platform::digital_driver_present;
  env.midi_present = platform::midi_driver_present;
  run_setup_program(env);
  return 0;
}

}  // namespace core
