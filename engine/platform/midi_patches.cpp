/*
 * Translates a patch list in two steps: the entries are gathered in memory with their output
 * numbers and full paths, then written to a temporary folder with each path made relative to it.
 * The folder is created on the first successful parse and kept in private_dir, so later calls
 * overwrite the same list. When a step fails, the caller gets its own path back.
 */
#include "platform/midi_patches.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

std::string private_dir;

void remove_private_dir() {
  if (private_dir.empty()) return;
  // rmdir removes only an empty folder, so the list has to go first.
  std::remove((private_dir + "/patches.cfg").c_str());
  rmdir(private_dir.c_str());
  private_dir.clear();
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// `target` (absolute) as seen from the folder `from` (absolute): up to the
// root, then down.
std::string relative_to(const std::string& from, const std::string& target) {
  std::string up;
  // Starts past the leading slash and counts doubled slashes once. From /tmp/q to /usr/a.pat, this
  // loop adds one "../" and the line after it another, giving ../../usr/a.pat.
  for (size_t i = 1; i < from.size(); i++) {
    if (from[i] == '/' && from[i - 1] != '/') up += "../";
  }
  if (from.size() > 1) up += "../";
  return up + target.substr(1);
}

}  // namespace

std::string prepare_midi_patch_list(const std::string& config) {
  struct stat st;
  if (stat(config.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return config;
  if (config.size() > 4 && config.compare(config.size() - 4, 4, ".dat") == 0) return config;
  std::ifstream in(config);
  if (!in) return config;

  std::string dir = folder_of(absolute(config));
  std::vector<std::string> lines;
  bool drums = false;
  bool wanted = true;  // only bank 0 and drum set 0 are used
  std::string line;
  while (std::getline(in, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first, second;
    if (!(words >> first)) continue;
    words >> second;
    if (first == "dir") {
      // A relative "dir" starts from the list's own folder, not from the previous "dir".
      if (!second.empty()) dir = second[0] == '/' ? second : folder_of(absolute(config)) + "/" + second;
    } else if (first == "bank" || first == "drumset") {
      drums = first == "drumset";
      wanted = second.empty() || std::atoi(second.c_str()) == 0;
    } else if (wanted && !second.empty() && first.find_first_not_of("0123456789") == std::string::npos) {
      int n = std::atoi(first.c_str());
      if (n < 0 || n > 127) continue;
      std::string file = second[0] == '/' ? second : dir + "/" + second;
      if (file.size() < 4 || file.compare(file.size() - 4, 4, ".pat") != 0) file += ".pat";
      // Program 0 becomes 1, and percussion note 35 becomes 164.
      lines.push_back(std::to_string(drums ? 129 + n : n + 1) + " " + file);
    }
  }
  if (lines.empty()) return config;

  if (private_dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qav-midi-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return config;
    // Made absolute because relative_to needs it and the cleanup at exit must still find the
    // folder if the working directory changes.
    private_dir = absolute(buf.data());
    std::atexit(remove_private_dir);
  }
  const std::string list = private_dir + "/patches.cfg";
  std::ofstream out(list);
  for (const std::string& l : lines) {
    // Splits at the first space only, so folder names containing spaces stay whole.
    size_t space = l.find(' ');
    out << l.substr(0, space) << ' ' << relative_to(private_dir, l.substr(space + 1)) << '\n';
  }
  // Closing flushes the buffered text, so the test below also sees a late write error.
  out.close();
  if (!out) return config;
  return list;
}

}  // namespace platform
