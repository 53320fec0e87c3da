/*
 * Gives DOS-like file access on a case-sensitive file system. find_ci turns a path into the
 * spelling found on disk, and the open, remove and existence calls build on it. Directory searches
 * instead list one folder and filter its names through the mask matcher. Failures come back as
 * empty strings, null, false or -1, not as exceptions of their own.
 */
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {
namespace {

bool exists_exact(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case.
std::string match_in_dir(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string();
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// Matches the rest of mask and name together, and at a star recurses on each possible tail. For
// "*.fl?" and "a.b.flc" the tail ".b.flc" fails at the b, then ".flc" matches.
bool mask_match_at(const char* m, const char* n) {
  for (;;) {
    if (*m == 0) return *n == 0;
    if (*m == '*') {
      while (*m == '*') m++;
      if (*m == 0) return true;
      for (const char* p = n; *p; p++) {
        if (mask_match_at(m, p)) return true;
      }
      return mask_match_at(m, n + std::strlen(n));
    }
    if (*n == 0) return false;
    // The casts matter because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    if (*m != '?' && std::tolower(static_cast<unsigned char>(*m)) != std::tolower(static_cast<unsigned char>(*n))) {
      return false;
    }
    m++;
    n++;
  }
}

}  // namespace

// Rebuilds the path from the left, so each folder is already in its real spelling when the next
// name is looked up in it. "data/INTRO.FLI" becomes "DATA/intro.fli" if that is what the disk
// holds. Repeated slashes collapse.
std::string find_ci(const std::string& path) {
  if (path.empty()) return std::string();
  if (exists_exact(path)) return path;
  // Walk the components, matching each one that does not exist as written.
  std::string out;
  size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i, j - i);
    if (!comp.empty()) {
      std::string candidate = out.empty() ? comp : (out.back() == '/' ? out + comp : out + "/" + comp);
      if (!exists_exact(candidate)) {
        std::string m = match_in_dir(out.empty() ? "." : out, comp);
        if (m.empty()) return std::string();
        candidate = out.empty() ? m : (out.back() == '/' ? out + m : out + "/" + m);
      }
      out = candidate;
    }
    i = j + 1;
  }
  return out;
}

bool exists_ci(const std::string& path) { return !find_ci(path).empty(); }

std::string find_file_ci(const std::string& path) {
  std::string real = find_ci(path);
  struct stat st;
  if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  return real;
}

// Any mode starting with r, "r+" included, needs an existing plain file; other modes may fall back
// to the path as given.
FILE* open_ci(const std::string& path, const char* mode) {
  std::string real = mode[0] == 'r' ? find_file_ci(path) : find_ci(path);
  if (real.empty()) {
    if (mode[0] == 'r') return nullptr;
    real = path;
  }
  return fopen(real.c_str(), mode);
}

bool remove_ci(const std::string& path) {
  std::string real = find_ci(path);
  return !real.empty() && ::remove(real.c_str()) == 0;
}

bool mask_matches(const std::string& mask, const std::string& name) {
  // The matcher itself would demand a dot, so a name such as "README" needs this case.
  if (mask == "*.*") return true;
  return mask_match_at(mask.c_str(), name.c_str());
}

std::vector<std::string> find_files(const std::string& dir, const std::string& mask) {
  std::vector<std::string> out;
  std::string d = dir.empty() ? "." : dir;
  DIR* h = opendir(d.c_str());
  if (!h) return out;
  while (dirent* e = readdir(h)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // stat follows links, so a link to a plain file is listed too.
    if (stat((d + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (mask_matches(mask, name)) out.push_back(name);
  }
  closedir(h);
  // readdir promises no order. The sort compares bytes, which puts "B" before "a".
  std::sort(out.begin(), out.end());
  return out;
}

int64_t free_disk_space(const std::string& dir) {
  struct statvfs s;
  if (statvfs(dir.empty() ? "." : dir.c_str(), &s) != 0) return -1;
  // f_bavail counts blocks of f_frsize bytes open to ordinary users; widening first avoids
  // overflow on large disks.
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

std::string program_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminator; the size passed above leaves room for it.
  buf[n] = 0;
  return buf;
}

std::string dir_of(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  if (p == std::string::npos) return std::string();
  // Keeps the root's separator, since "" for "/file" would mean no directory part.
  if (p == 0) return path.substr(0, 1);
  return path.substr(0, p);
}

std::string base_of(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool is_plain_name(const std::string& name) {
  if (name.empty()) return false;
  if (name.find_first_of("/\\:") != std::string::npos) return false;
  // Refuses two dots in a row anywhere, so "a..b" is turned down as well.
  if (name.find("..") != std::string::npos) return false;
  return true;
}

}  // namespace platform
