// The resource archive: a directory of member files that lie in the archive
// itself or in container files beside it, and the opens that look there.
// Exactly one archive is current at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct PACKFILE;

namespace data {

constexpr int kMaxArchiveContainers = 25;
constexpr int kMaxArchiveMembers = 3000;

struct ArchiveDirectory {
  char container_names[kMaxArchiveContainers][20];
  int32_t container_count;
  char member_names[kMaxArchiveMembers][25];
  int32_t member_offsets[kMaxArchiveMembers];
  int32_t member_lengths[kMaxArchiveMembers];
  uint8_t member_containers[kMaxArchiveMembers];
  int32_t member_count;
};

// The directory of the current archive (empty when none is current).
const ArchiveDirectory& archive_directory();
// File name of the current archive without its directory; " " when none.
const char* current_archive_name();
// Directory of the current archive file, without a trailing separator.
const char* archive_base_dir();

// The game's main archive, put back after a borrowed open.
void set_main_archive_path(const std::string& path);
const std::string& main_archive_path();
// The data directory that "~archive~member" names are looked for in.
void set_archive_data_dir(const std::string& dir);

// 2: a file on disk is opened before an archive member of the same name.
extern int32_t archive_open_mode;
// Length of the file last opened by archive_fopen, -1 before an open succeeds.
extern int32_t archive_file_length;

// Opens the archive at `path` and makes it current. Null makes no archive
// current and returns 0. 0 success; -1 cannot open; -2 no start or tail
// signature; -3 version not 6, 10 or 11; -4 bad byte after the version, or more
// than 3000 members in version 6; -5 the directory cannot be read. On failure
// the archive that was current stays current.
int open_archive(const char* path);
// Subtracts the archive name key from a stored name, bounded by its slot.
void unscramble_archive_name(char* name, size_t slot);

// Whether the archive at `path` opens and holds `member` (or `member` is a
// file on disk, which the engine's opens take first); the current archive
// stays current.
bool archive_holds(const char* path, const char* member);

int archive_find_file(const char* name);
int32_t archive_file_size(const char* name);
int32_t archive_file_offset(const char* name);
// The path of the container file that holds `name`; empty when not a member.
std::string archive_container_path(const char* name);

// A member opened positioned at its first byte, else the plain file.
FILE* archive_open_member(const char* name, const char* mode);
// The engine's own open: for reading, a file on disk first, then a member of
// the current archive; any other mode opens the file on disk.
FILE* archive_fopen(const char* name, const char* mode);
// The packed-file open of the whole program. "~archive~member" reads a member
// of another archive in the data directory; reading a member ends at its end.
PACKFILE* archive_pack_fopen(const char* name, const char* mode);
// The file archive_pack_fopen reads `name` from, opened for reading and
// positioned at its first byte, with the number of bytes that belong to it
// in *length (a member ends before the end of its container); null when
// archive_pack_fopen would not open it for reading.
FILE* archive_open_packed(const char* name, int64_t* length);

// Joins a directory and a file name (a separator is added unless the directory
// ends in one of "\", "/", ":" or "#"), with "\" turned into "/".
std::string make_data_file_path(const char* directory, const char* file);

}  // namespace data
