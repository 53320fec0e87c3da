// The setup file "mwsetup.cfg": the player's machine settings (sound drivers,
// screen resolution, where the data is). load_setup_file fills setup_config
// once at start-up; the command line and the loaded game adjust it after.
//
// Syntax: "[section]" lines start a section (names compared without regard to
// case); inside one, "key = value" lines, the key a case-insensitive prefix of
// the line. A key is looked for only in the first section of its name. Lines
// are read in pieces of at most 198 characters.
#pragma once

#include <cstdint>
#include <string>

namespace core {

struct SetupConfig {
  int digital_driver = -1;  // the library's driver identifier; -1 autodetect, 0 none
  int midi_driver = -1;
  int screen_resolution = 0;  // resolution multiplier minus 1 (0 to 2)
  int module_player_on = 1;
  int dialog_row_height = 0;  // start-up: font 0's line height + 1
  int mp3_player_on = 1;
  int want_letterbox = 0;  // start-up: game option 13
  int window_mode = 0;     // 0, 1 or 2; cycled by failed mode attempts
  int base_width = 320;
  int base_height = 200;
  int16_t refresh_rate = 0;  // asked of the monitor when above 49
  uint8_t no_music_archive = 0;
  uint8_t no_speech_archive = 0;
  uint8_t antialias = 0;
  uint8_t notruecolor = 0;
  std::string data_dir = ".";
  std::string data_file = "mw2game.dat";
  std::string translation;  // empty: none

  // Read from the file beside the record's own fields.
  int force_letterbox = 0;    // above 0 forces the letterboxed mode; -1 none
  int64_t cache_max_bytes = 0;  // sprite-cache limit; 0 keeps the cache's own
  std::string replay_file = "record.dat";  // the replay that "-playback" plays
  // The patch set of the software MIDI synthesiser ([sound] patches): its
  // configuration file. Given to the sound library unless the library's own
  // configuration names one and the setup file does not.
  std::string midi_patches = "/etc/timidity/freepats.cfg";
  bool midi_patches_given = false;
  // Where a run with the capture sound driver keeps its sound ([sound] capturefile).
  std::string capture_file = "capture.wav";
};

extern SetupConfig setup_config;
// Where the setup file is looked for, and the file read_setup_item opens
// ("nofile" until a setup file has been opened).
extern std::string setup_file_path;
extern std::string setup_read_path;

constexpr int kMaxScreenResolution = 2;

// Finds and reads the setup file (see the header comment). `program_path` is
// where the setup file is looked for when the current directory has none.
void load_setup_file(const std::string& program_path);

// The value of `key` in the first section named `section`; false when the
// file cannot be opened or the key is not there.
bool read_setup_item(const char* section, const char* key, std::string& value);
// The item as a decimal integer (0 when it is not a number); -1 when missing.
int read_setup_int(const char* section, const char* key);

// Replaces the text after the last "\" or "/" with `file_name`; a path with
// neither keeps a drive ("C:") and otherwise becomes the file name.
std::string replace_file_name_in_path(const std::string& path, const std::string& file_name);

}  // namespace core
