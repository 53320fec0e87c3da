// The text-mode setup program ("--setup"): the player picks the digital sound
// driver, the MIDI driver and the screen resolution on the 80x25 text console,
// and the program writes a new setup file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/text_console.h"

namespace core {

// One entry of a driver menu and the driver identifier it stands for (-1
// autodetect, 0 none, else the graphics library's four-character identifier).
struct SetupDriverEntry {
  const char* name;
  int id;
};

// The driver menus. The first entries and their order are those every setup
// file's "digiindx" and "midiindx" count in; the drivers of this platform's
// library follow them.
extern const std::vector<SetupDriverEntry> setup_digital_drivers;
extern const std::vector<SetupDriverEntry> setup_midi_drivers;
extern const std::vector<std::string> setup_resolutions;

// Reads an integer key of the existing setup file: -1 when it is missing.
using SetupIntReader = std::function<int(const char* section, const char* key)>;

struct SetupProgramEnv {
  platform::TextConsole* console = nullptr;
  // Where the setup file is; it is read (when it exists) and replaced.
  std::string setup_file_path;
  // The setup-file reader for the existing file. Empty: every choice starts
  // at 0.
  SetupIntReader read_setup_int;
  // Whether a driver is present (never asked for autodetect or none).
  std::function<bool(int id)> digital_present;
  std::function<bool(int id)> midi_present;
};

enum class SetupOutcome { saved, not_saved, save_failed };

// The setup program on `env`'s console; answers what became of the file.
SetupOutcome run_setup_program(const SetupProgramEnv& env);

// The setup program on the terminal (standard input and output) with the
// library's driver detection, for start-up's "--setup": the graphics library
// is started, a graphics mode is not set. Start-up passes its setup-file path
// and its reader of that file. Answers 0; start-up then ends with code 91.
int launch_setup_program(const std::string& setup_file_path, const SetupIntReader& read_setup_int);

// The exact text saving writes.
std::string setup_file_text(int digital_index, int digital_id, int midi_index, int midi_id, int resolution);

// The boxes and menus of the setup program over a console. Each box saves the
// cells under it (its shadow included) and puts them back when it closes.
class SetupTextUi {
 public:
  static constexpr int kMaxBoxes = 5;        // nested boxes at one time
  static constexpr int kMaxShownEntries = 18;

  explicit SetupTextUi(platform::TextConsole& c) : console_(c) {}

  platform::TextScreen& screen() { return console_.screen(); }

  // A framed box filled with `a`, with its one-cell shadow of full blocks on
  // the right and below; the cells under it are saved.
  void open_box(int left, int top, int right, int bottom, uint8_t a);
  void close_box();
  int open_boxes() const { return static_cast<int>(saved_.size()); }
  // The same box drawn for good (nothing saved).
  void draw_box(int left, int top, int right, int bottom, uint8_t a);

  // The menu: a box of `entries` centred on column 40 and on row 13 plus
  // `row_offset`, with `selected` chosen first; `help` (empty for none) holds
  // one line per entry, shown on row 25. Answers the chosen index, or -1 for
  // Escape.
  int text_menu(const std::vector<std::string>& entries, const std::vector<std::string>& help,
                int selected, int row_offset);

  // A box of centred lines in `a`, shown until a key is pressed.
  void message_box(const std::vector<std::string>& lines, uint8_t a);

  // A key from the console. Raises SetupInputEnded when no more input will
  // come; the boxes then stay open (the program clears the screen).
  int read_key();

 private:
  platform::TextConsole& console_;
  std::vector<platform::CellBlock> saved_;
};

// Raised when the console's input ends; the setup program then ends without
// saving.
struct SetupInputEnded {};

}  // namespace core
