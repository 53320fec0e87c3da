// The DOS file system as the engine expects it, on a case-sensitive one:
// names are matched without regard to case, directory searches take DOS masks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// The path of an existing file or folder whose name matches `path` without
// regard to case (each component tried exactly first); empty when none does.
std::string find_ci(const std::string& path);
bool exists_ci(const std::string& path);
// Like find_ci, but only for a plain file (not a folder); empty otherwise.
std::string find_file_ci(const std::string& path);
// Opens `path`: a read open finds the file without regard to case (folders
// are not opened); a write
// open reuses an existing file of another case, else creates the exact name.
FILE* open_ci(const std::string& path, const char* mode);
// Removes the file that matches without regard to case; false when none.
bool remove_ci(const std::string& path);

// True when `mask` (DOS style: '*' and '?', case-insensitive; "*.*" matches
// every name, with or without a dot) matches `name`.
bool mask_matches(const std::string& mask, const std::string& name);
// The names of plain files in `dir` that match `mask`, sorted.
std::vector<std::string> find_files(const std::string& dir, const std::string& mask);

// Free bytes on the file system that holds `dir`; -1 when unknown.
int64_t free_disk_space(const std::string& dir);
// The running program's own path.
std::string program_path();

// The directory part of a path (without its trailing separator; "" when none)
// and its last component.
std::string dir_of(const std::string& path);
std::string base_of(const std::string& path);

// True for a plain file name: no "/", "\", ":" or "..", not empty.
bool is_plain_name(const std::string& name);

}  // namespace platform
