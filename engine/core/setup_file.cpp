/*
 * Finds the setup file, reads its items into the global setup_config and limits several of the
 * numbers to what their fields can hold. load_setup_file settles the path, resets some of the
 * fields and then asks for the items one by one. Each request opens the file named by
 * setup_read_path again and scans it from the top, so that path must be set before the first item
 * is read.
 */
#include "core/setup_file.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/play_state.h"
#include "platform/files.h"

namespace core {

SetupConfig setup_config;
std::string setup_file_path;
std::string setup_read_path = "nofile";

namespace {

constexpr const char* kSetupFileName = "mwsetup.cfg";
// A line is read in pieces of at most this many characters.
constexpr int kLineLimit = 198;

// What follows the prefix is not looked at: a section line may carry text after its "]", and a key
// match needs a further check by the caller.
bool starts_with_ci(const char* line, const char* prefix) {
  return strncasecmp(line, prefix, std::strlen(prefix)) == 0;
}

// The line without its line break ("\n", or the "\r\n" of a file written on
// DOS, whose text mode removed the "\r").
void strip_line_break(char* line) {
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[--n] = 0;
  if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// Where long is wider than int, a plain cast could change the value or its sign: 3000000000
// becomes 2147483647 here.
int clamp_to_int(long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

bool read_setup_item(const char* section, const char* key, std::string& value) {
  FILE* f = std::fopen(setup_read_path.c_str(), "r");
  if (!f) return false;
  const std::string header = std::string("[") + section + "]";
  char line[kLineLimit + 1];
  bool in_section = false;
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    if (!in_section) {
      in_section = starts_with_ci(line, header.c_str());
      continue;
    }
    // The next section header ends the search: only the first section of a
    // name is looked in.
    if (line[0] == '[') break;
    strip_line_break(line);
    if (!starts_with_ci(line, key)) continue;
    // A key that is only the beginning of a longer one is turned away here: "digi" matches the
    // line "digiid=5", but the next character is "i" and not "=", so the search goes on.
    const char* p = skip_blanks(line + std::strlen(key));
    if (*p != '=') continue;
    value = skip_blanks(p + 1);
    found = true;
    break;
  }
  std::fclose(f);
  return found;
}

int read_setup_int(const char* section, const char* key) {
  std::string text;
  if (!read_setup_item(section, key, text)) return -1;
  return clamp_to_int(std::strtol(text.c_str(), nullptr, 10));
}

// With "mwsetup.cfg", "C:\games\play.exe" gives "C:\games\mwsetup.cfg" and "C:play.exe" gives
// "C:mwsetup.cfg".
std::string replace_file_name_in_path(const std::string& path, const std::string& file_name) {
  size_t sep = path.find_last_of("\\/");
  if (sep != std::string::npos) return path.substr(0, sep + 1) + file_name;
  size_t colon = path.find(':');
  if (colon != std::string::npos) return path.substr(0, colon + 1) + file_name;
  return file_name;
}

void load_setup_file(const std::string& program_path) {
  SetupConfig& c = setup_config;
  const std::string in_cwd = platform::find_file_ci(kSetupFileName);
  if (!in_cwd.empty()) {
    char cwd[PATH_MAX];
    setup_file_path = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + in_cwd : in_cwd;
  } else {
    setup_file_path = replace_file_name_in_path(program_path, kSetupFileName);
    const std::string beside = platform::find_file_ci(setup_file_path);
    if (!beside.empty()) setup_file_path = beside;
  }
  // Reset before the file is probed, so these fields hold their defaults even when there is no
  // file.
  c.data_dir = ".";
  c.translation.clear();
  c.data_file = "mw2game.dat";
  c.midi_patches = SetupConfig{}.midi_patches;
  c.midi_patches_given = false;
  c.capture_file = SetupConfig{}.capture_file;

  FILE* probe = std::fopen(setup_file_path.c_str(), "r");
  if (!probe) return;  // no setup file: every default (and the command line's choices) stand
  std::fclose(probe);
  // Set only after the file has opened, and before the reads below, which all go through this
  // path.
  setup_read_path = setup_file_path;

  c.digital_driver = read_setup_int("sound", "digiid");
  c.midi_driver = read_setup_int("sound", "midiid");
  c.screen_resolution = read_setup_int("misc", "screenres");
  // Negative values mean the smallest resolution; beyond the largest one the
  // screen would outgrow every mode the engine knows.
  if (c.screen_resolution < 0) c.screen_resolution = 0;
  if (c.screen_resolution > kMaxScreenResolution) c.screen_resolution = kMaxScreenResolution;
  int refresh = read_setup_int("misc", "refresh");
  c.refresh_rate = static_cast<int16_t>(refresh < INT16_MIN ? INT16_MIN : refresh > INT16_MAX ? INT16_MAX : refresh);
  int v = read_setup_int("misc", "antialias");
  // A missing item reads as -1 and becomes 0. Without the upper limit, 256 would wrap to 0 in the
  // eight-bit field.
  c.antialias = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  v = read_setup_int("misc", "notruecolor");
  c.notruecolor = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  c.force_letterbox = read_setup_int("misc", "forceletterbox");
  // Only an explicit 0 sets the flag; a missing item reads as -1 and leaves it at 0.
  c.no_music_archive = read_setup_int("sound", "usevox") == 0 ? 1 : 0;
  c.no_speech_archive = read_setup_int("sound", "usespeech") == 0 ? 1 : 0;
  {
    std::string value;
    if (read_setup_item("sound", "patches", value) && !value.empty()) {
      c.midi_patches = value;
      c.midi_patches_given = true;
    }
    if (read_setup_item("sound", "capturefile", value) && !value.empty()) c.capture_file = value;
  }

  std::string text;
  if (read_setup_item("misc", "datadir", text)) {
    // A trailing separator goes, except after a bare drive ("C:\").
    bool bare_drive = text.size() <= 3 && text.size() >= 2 && text[1] == ':';
    if (!text.empty() && (text.back() == '\\' || text.back() == '/') && !bare_drive) text.pop_back();
    c.data_dir = text;
  } else {
    c.data_dir = ".";
  }
  c.data_file = read_setup_item("misc", "datafile", text) ? text : "mw2game.dat";
  c.translation = read_setup_item("language", "translation", text) ? text : "";
  int cache_kb = read_setup_int("misc", "cachemax");
  // Widened before multiplying, since 2097152 KB times 1024 is already one more than a 32-bit int
  // can hold.
  if (cache_kb > 0) c.cache_max_bytes = static_cast<int64_t>(cache_kb) * 1024;
  // The presence of the key decides, so even an empty value turns playback on.
  if (read_setup_item("misc", "replay", text)) {
    c.replay_file = text;
    script::play_state.playback = 1;
  } else {
    script::play_state.playback = 0;
  }
}

}  // namespace core
