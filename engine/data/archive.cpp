/*
 * Reads game archives: it parses an archive's directory, finds members by name without regard to
 * case, and hands out files positioned or windowed on a member's bytes. One parsed archive is
 * current, held in g_current; open_archive swaps it, taking it from a cache when the file is
 * unchanged, and the lookups work on whichever one is current. The packed opens can borrow another
 * archive for a single call and then put the current one back. Because g_current is shared by
 * nearly every function without a lock, archive switches and lookups must not overlap between
 * threads.
 */
#include "data/archive.h"

#include <allegro.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "data/stream.h"
#include "platform/files.h"
#include "qav_keys.h"

namespace data {

int32_t archive_open_mode = 2;
// Set by archive_fopen: the byte length of what it opened, or -1 when the open failed. The file it
// returns does not stop at a member's end, so a reader needs this count.
int32_t archive_file_length = -1;

namespace {

// The last 12 bytes of a file that carries an archive behind other data, such as a program with
// its game appended. The four bytes before it hold the archive's start offset.
const char kTailSignature[12] = {'P', 'A', 'K', 'F', 1, 2, 3, 4, 'S', 'I', 'G', 'E'};

// Names compared and hashed without regard to case, without copying them.
struct FoldedHash {
  // Eight bytes at a time; OR-ing 0x20 folds the letters' case (it also
  // merges a few punctuation pairs, which only costs an equality test).
  size_t operator()(std::string_view s) const {
    // The length goes into the seed, so the zero padding of a short tail cannot make two names of
    // different length start out alike.
    uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      h = (h ^ (w | 0x2020202020202020ull)) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    }
    uint64_t w = 0;
    // The last 0 to 7 bytes are packed low byte first with the same folding: "AB" and "ab" both
    // give 0x6261. Names that FoldedEqual calls equal must hash equally, or the index would miss
    // them.
    for (size_t k = 0; i < s.size(); i++, k++) w |= static_cast<uint64_t>(static_cast<unsigned char>(s[i]) | 0x20) << (8 * k);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
  }
};

// One parsed archive: its directory, where it lives, and a lookup index that
// keeps the first of equal names (directory order). The index views the
// names inside `dir`, so a LoadedArchive is never copied once indexed.
struct LoadedArchive {
  ArchiveDirectory dir{};
  std::string name = " ";
  std::string base_dir = ".";
  std::unordered_map<std::string_view, int, FoldedHash, FoldedEqual> index;
  LoadedArchive() = default;
  LoadedArchive(const LoadedArchive&) = delete;
  LoadedArchive& operator=(const LoadedArchive&) = delete;
};

std::shared_ptr<const LoadedArchive> empty_archive() {
  static auto e = std::make_shared<const LoadedArchive>();
  return e;
}

std::shared_ptr<const LoadedArchive> g_current = empty_archive();
std::string g_main_archive_path;
std::string g_data_dir = ".";

// Parsed directories by path, reused while the file is unchanged: the speech
// and music archives are switched to and back for every member they serve.
struct CacheKey {
  // All four must match for a cached directory to be reused. A file replaced under the same path,
  // or rewritten with a new size or time, is therefore parsed again.
  dev_t dev;
  ino_t ino;
  off_t size;
  int64_t mtime_ns;
  bool operator==(const CacheKey& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns;
  }
};
struct CacheEntry {
  CacheKey key;
  std::shared_ptr<const LoadedArchive> archive;
};
std::map<std::string, CacheEntry> g_cache;

// True for a name that could lead out of its folder: one with a slash, backslash or colon, or with
// ".." anywhere in it, so "a..b" is refused too.
bool has_unsafe_path(const char* name) {
  return std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..") || std::strchr(name, ':');
}

void build_index(LoadedArchive& a) {
  a.index.clear();
  a.index.reserve(static_cast<size_t>(a.dir.member_count) * 2);
  // emplace leaves an existing key alone, which is what makes the first of several equal names
  // win. The views end at each name's zero byte, so the names must be terminated before this runs.
  for (int i = 0; i < a.dir.member_count; i++) a.index.emplace(std::string_view(a.dir.member_names[i]), i);
}

// Reads the version 10/11 directory behind the header into `d`.
int read_archive_directory(ArchiveDirectory& d, DataReader& in, int version) {
  int32_t containers = in.i32();
  if (!DataReader::range_ok(containers, 1, kMaxArchiveContainers)) return -1;
  d.container_count = containers;
  for (int i = 0; i < containers; i++) in.fixed_string(d.container_names[i], 20);
  int32_t members = in.i32();
  if (!DataReader::count_ok(members, kMaxArchiveMembers)) return -1;
  d.member_count = members;
  for (int i = 0; i < members; i++) {
    in.read(d.member_names[i], 25);
    if (version > 10) unscramble_archive_name(d.member_names[i], 25);
    d.member_names[i][24] = 0;
  }
  for (int i = 0; i < members; i++) d.member_offsets[i] = in.i32();
  for (int i = 0; i < members; i++) d.member_lengths[i] = in.i32();
  in.read(d.member_containers, static_cast<size_t>(members));
  for (int i = 0; i < members; i++) {
    // container_path uses this number as an index into container_names, so it is checked once here
    // and not at each open.
    if (d.member_containers[i] >= containers) return -1;
    if (d.member_offsets[i] < 0 || d.member_lengths[i] < 0) return -1;
  }
  // An archive never reaches outside its own folder.
  for (int i = 1; i < containers; i++) {
    if (has_unsafe_path(d.container_names[i])) return -1;
  }
  return 0;
}

// Fills `a` and returns 0, or tells how far it got: -1 the file did not open, -2 no archive
// signature, -3 unknown version, -4 a bad header, -5 a bad directory. On failure `a` may be half
// filled, so the caller must drop it.
int parse_archive(const char* path, LoadedArchive& a) {
  FILE* f = platform::open_ci(path, "rb");
  if (!f) return -1;
  // Closes the file on each of the many returns below, and when an exception leaves the function.
  struct Closer {
    FILE* f;
    ~Closer() { fclose(f); }
  } closer{f};
  DataReader in(f, -1, platform::base_of(path));
  ArchiveDirectory& d = a.dir;
  int64_t start = 0;
  try {
    char head[5];
    if (in.remaining() < 5) return -2;
    in.read(head, 5);
    // Five bytes are read but four compared. Without the signature at the front, the end of the
    // file is tried for an appended archive.
    if (std::memcmp(head, "PAKF", 4) != 0) {
      if (in.size() < 16) return -2;
      char tail[12];
      in.seek(in.size() - 12);
      in.read(tail, 12);
      if (std::memcmp(tail, kTailSignature, 12) != 0) return -2;
      in.seek(in.size() - 16);
      start = in.i32();
      // The five head bytes and the version byte must fit before the 16-byte trailer: in a file of
      // 1016 bytes, start may be 994 at most.
      if (start < 0 || start + 6 > in.size() - 16) return -2;
      in.seek(start);
      in.read(head, 5);
      if (std::memcmp(head, "PAKF", 4) != 0) return -2;
    }
  } catch (const DataError&) {
    return -2;
  }
  int version;
  try {
    version = in.u8();
  } catch (const DataError&) {
    // A file that ends right after the head counts as an unknown version, not as a missing
    // signature.
    return -3;
  }
  if (version != 6 && version != 10 && version != 11) return -3;

  std::string file_name = platform::base_of(path);
  std::string dir = platform::dir_of(path);
  a.base_dir = dir.empty() ? "." : dir;
  a.name = file_name;

  try {
    if (version >= 10) {
      if (in.u8() != 0) return -4;
      if (read_archive_directory(d, in, version) != 0) return -5;
      for (int i = 0; i < d.member_count; i++) {
        if (d.member_containers[i] == 0) {
          // Stored offsets in container 0 count from the archive's own start, while open_member_at
          // seeks from the file's. With an archive appended at 5000, a stored 300 becomes 5300.
          // Other containers are files of their own and keep their offsets.
          int64_t off = d.member_offsets[i] + start;
          if (off > INT32_MAX) return -5;
          d.member_offsets[i] = static_cast<int32_t>(off);
        }
      }
    } else {
      // Version 6 keeps everything in one file. This byte is subtracted from each character of the
      // member names.
      uint8_t k = in.u8();
      in.u8();
      int16_t members = in.i16();
      if (!DataReader::count_ok(members, kMaxArchiveMembers)) return -4;
      d.container_count = 1;
      d.member_count = members;
      in.skip(13);
      for (int i = 0; i < members; i++) {
        in.read(d.member_names[i], 13);
        // Stops at the stored zero, before subtracting. Version 11 names differ:
        // unscramble_archive_name subtracts first and stops at a decoded zero.
        for (int j = 0; j < 13 && d.member_names[i][j] != 0; j++) {
          d.member_names[i][j] = static_cast<char>(static_cast<uint8_t>(d.member_names[i][j]) - k);
        }
        d.member_names[i][12] = 0;
      }
      for (int i = 0; i < members; i++) d.member_lengths[i] = in.i32();
      in.skip(2 * static_cast<int64_t>(members));
      // Version 6 stores no offsets: members follow the directory back to back, so each offset is
      // the sum of the lengths before it. With the data at 100 and lengths 10 and 20, the offsets
      // are 100 and 110. `start` is not added, since the reader's position already includes it.
      int64_t off = in.pos();
      for (int i = 0; i < members; i++) {
        if (d.member_lengths[i] < 0 || off > INT32_MAX) return -5;
        d.member_offsets[i] = static_cast<int32_t>(off);
        d.member_containers[i] = 0;
        off += d.member_lengths[i];
      }
    }
  } catch (const DataError&) {
    return -5;
  }
  // The file may have been renamed, so its present name replaces the stored one. A name over the
  // slot's size is cut here; a.name keeps it whole.
  std::snprintf(d.container_names[0], sizeof d.container_names[0], "%s", file_name.c_str());
  build_index(a);
  return 0;
}

// False when the file cannot be found or examined; open_archive then still tries to parse it, but
// caches nothing.
bool cache_key_for(const char* path, CacheKey& key) {
  std::string real = platform::find_ci(path);
  struct stat st;
  if (real.empty() || stat(real.c_str(), &st) != 0) return false;
  key = {st.st_dev, st.st_ino, st.st_size,
         static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

// Packed-file window over a member of a container file.
struct MemberWindow {
  FILE* file;
  long remaining;
  int ungot = -1;
};

int mw_fclose(void* u) {
  auto* w = static_cast<MemberWindow*>(u);
  int r = fclose(w->file);
  delete w;
  return r;
}
int mw_getc(void* u) {
  auto* w = static_cast<MemberWindow*>(u);
  if (w->ungot >= 0) {
    int c = w->ungot;
    w->ungot = -1;
    return c;
  }
  if (w->remaining <= 0) return EOF;
  int c = fgetc(w->file);
  if (c != EOF) w->remaining--;
  return c;
}
int mw_ungetc(int c, void* u) {
  // The mask keeps the value at 0 to 255, so -1 can mean an empty slot. There is one slot: a
  // second byte pushed back before a read replaces the first.
  static_cast<MemberWindow*>(u)->ungot = c & 0xff;
  return c;
}
long mw_fread(void* p, long n, void* u) {
  auto* w = static_cast<MemberWindow*>(u);
  long done = 0;
  unsigned char* out = static_cast<unsigned char*>(p);
  // The pushed-back byte goes out first. Asked for 10 bytes with one pushed back and 4 remaining,
  // this returns 5.
  if (n > 0 && w->ungot >= 0) {
    out[done++] = static_cast<unsigned char>(w->ungot);
    w->ungot = -1;
  }
  long want = n - done;
  if (want > w->remaining) want = w->remaining;
  if (want > 0) {
    size_t got = fread(out + done, 1, static_cast<size_t>(want), w->file);
    w->remaining -= static_cast<long>(got);
    done += static_cast<long>(got);
  }
  return done;
}
// Members are read-only: both write hooks report that nothing was written.
int mw_putc(int, void*) { return EOF; }
long mw_fwrite(const void*, long, void*) { return 0; }
// Moves forward from the current position, as the library's pack_fseek does; a negative offset is
// refused.
int mw_fseek(void* u, int offset) {
  auto* w = static_cast<MemberWindow*>(u);
  if (offset < 0) return -1;
  long skip = offset;
  // The pushed-back byte lies before the file's position, so skipping it uses up one step: an
  // offset of 5 moves the file by 4.
  if (skip > 0 && w->ungot >= 0) {
    w->ungot = -1;
    skip--;
  }
  if (skip > w->remaining) return -1;
  if (fseek(w->file, skip, SEEK_CUR) != 0) return -1;
  w->remaining -= skip;
  return 0;
}
// True as soon as the last byte has been read, without a failed read first as in stdio.
int mw_feof(void* u) {
  auto* w = static_cast<MemberWindow*>(u);
  return w->ungot < 0 && w->remaining <= 0;
}
int mw_ferror(void* u) { return ferror(static_cast<MemberWindow*>(u)->file); }

// Filled by position, so the order must stay that of the library's PACKFILE_VTABLE.
const PACKFILE_VTABLE kMemberVtable = {mw_fclose, mw_getc, mw_ungetc, mw_fread, mw_putc,
                                       mw_fwrite, mw_fseek, mw_feof,   mw_ferror};

// The path of container c. Container 0 is the archive file itself, opened
// under its whole name: the directory's 20-byte slot holds it cut short when
// the name is longer.
std::string container_path(const LoadedArchive& a, int c) {
  return a.base_dir + "/" + (c == 0 ? a.name : std::string(a.dir.container_names[c]));
}

// The container file of member i opened at the member's first byte, or null
// when it cannot be opened or the member does not lie inside it.
FILE* open_member_at(const LoadedArchive& a, int i, const char* mode) {
  const ArchiveDirectory& d = a.dir;
  std::string path = container_path(a, d.member_containers[i]);
  FILE* f = platform::open_ci(path, mode);
  if (!f) return nullptr;
  // Added in 64 bits: an offset of 2000000000 and a length of 500000000 would overflow 32.
  int64_t end = d.member_offsets[i] + static_cast<int64_t>(d.member_lengths[i]);
  if (fseeko(f, 0, SEEK_END) != 0 || ftello(f) < end || fseeko(f, d.member_offsets[i], SEEK_SET) != 0) {
    fclose(f);
    return nullptr;
  }
  return f;
}

int find_in(const LoadedArchive& a, const char* name) {
  if (!name) return -1;
  auto it = a.index.find(std::string_view(name));
  return it == a.index.end() ? -1 : it->second;
}

// Leaves the file's position as it was; negative when the length cannot be told.
int64_t file_length(FILE* f) {
  int64_t here = ftello(f);
  fseeko(f, 0, SEEK_END);
  int64_t len = ftello(f);
  fseeko(f, here, SEEK_SET);
  return len;
}

}  // namespace

// The reference belongs to the archive that is current now. After a switch it does not follow to
// the new one, and it lasts only while the cache or another holder keeps the old one alive.
const ArchiveDirectory& archive_directory() { return g_current->dir; }
const char* current_archive_name() { return g_current->name.c_str(); }
const char* archive_base_dir() { return g_current->base_dir.c_str(); }
void set_main_archive_path(const std::string& path) { g_main_archive_path = path; }
const std::string& main_archive_path() { return g_main_archive_path; }
// The folder in which the "~archive~member" names look for their archive.
void set_archive_data_dir(const std::string& dir) { g_data_dir = dir.empty() ? "." : dir; }

// Subtracts an 11-byte key, repeated along the slot, so byte 13 uses key byte 2. Bytes behind the
// decoded zero stay as they were; a slot without one has its last byte set to zero.
void unscramble_archive_name(char* name, size_t slot) {
  for (size_t i = 0; i < slot; i++) {
    name[i] = static_cast<char>(static_cast<uint8_t>(name[i]) - static_cast<uint8_t>(qav_keys::kArchiveNameKey[i % 11]));
    if (name[i] == 0) return;
  }
  if (slot) name[slot - 1] = 0;
}

// Makes the archive at `path` current. On failure it returns parse_archive's code and the previous
// archive stays current. Null selects an empty archive, in which each lookup gives -1.
int open_archive(const char* path) {
  if (!path) {
    g_current = empty_archive();
    return 0;
  }
  CacheKey key{};
  // Taken before parsing: if the file changes meanwhile, the entry carries the old key and the
  // next open parses again.
  bool keyed = cache_key_for(path, key);
  if (keyed) {
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.key == key) {
      g_current = it->second.archive;
      return 0;
    }
  }
  auto a = std::make_shared<LoadedArchive>();
  int r = parse_archive(path, *a);
  if (r != 0) return r;
  g_current = a;
  if (keyed) g_cache[path] = CacheEntry{key, a};
  return 0;
}

int archive_find_file(const char* name) { return find_in(*g_current, name); }

// True when the archive opens and either it or the disk has the member; a loose file does not help
// when the archive itself fails to open.
bool archive_holds(const char* path, const char* member) {
  if (!path || !member) return false;
  auto saved = g_current;
  const int r = open_archive(path);
  // Holding the probed archive here keeps it alive after g_current is put back, even if it was not
  // cached.
  auto probed = g_current;
  g_current = saved;
  return r == 0 && (find_in(*probed, member) >= 0 || !platform::find_file_ci(member).empty());
}

int32_t archive_file_size(const char* name) {
  int i = archive_find_file(name);
  return i < 0 ? -1 : g_current->dir.member_lengths[i];
}

// Counts from the start of the member's container file, so it belongs with archive_container_path,
// not with the archive's own path.
int32_t archive_file_offset(const char* name) {
  int i = archive_find_file(name);
  return i < 0 ? -1 : g_current->dir.member_offsets[i];
}

std::string archive_container_path(const char* name) {
  int i = archive_find_file(name);
  if (i < 0) return std::string();
  return container_path(*g_current, g_current->dir.member_containers[i]);
}

// The member comes first and a plain file second, the reverse of archive_fopen.
FILE* archive_open_member(const char* name, const char* mode) {
  int i = archive_find_file(name);
  if (i < 0) return platform::open_ci(name, mode);
  return open_member_at(*g_current, i, mode);
}

FILE* archive_fopen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  // Reset first, so that a failed open does not leave the length of an earlier file.
  archive_file_length = -1;
  FILE* f = nullptr;
  bool member = false;
  if (mode[0] == 'r') {
    // When reading, a loose file on disk overrides a member of the same name.
    f = platform::open_ci(name, mode);
    if (!f) {
      int i = archive_find_file(name);
      if (i >= 0) {
        f = open_member_at(*g_current, i, mode);
        if (f) {
          archive_file_length = g_current->dir.member_lengths[i];
          member = true;
        }
      }
    }
  } else {
    f = platform::open_ci(name, mode);
  }
  if (f && !member) {
    int64_t len = file_length(f);
    archive_file_length = len > INT32_MAX ? INT32_MAX : static_cast<int32_t>(len);
  }
  return f;
}

namespace {

// Where archive_pack_fopen finds `name`: the archive it is looked up in (the
// current one, or for "~archive~member" the one borrowed for this open), the
// member's index there (-1 none) and the plain file that comes first (empty
// when there is none). False when the name cannot be opened at all.
bool resolve_packed_name(const char* name, std::shared_ptr<const LoadedArchive>* archive, std::string* member,
                         int* index, std::string* real) {
  *member = name;
  *archive = g_current;
  // "~music.dat~tune.ogg" looks for tune.ogg in music.dat. The archive name must have 1 to 19
  // characters; "~~tune.ogg" or a missing second "~" fails.
  if (name[0] == '~') {
    const char* end = std::strchr(name + 1, '~');
    if (!end || end - (name + 1) > 19 || end == name + 1) return false;
    std::string arch(name + 1, static_cast<size_t>(end - (name + 1)));
    if (has_unsafe_path(arch.c_str())) return false;
    *member = end + 1;
    // The switch to the other archive lasts for this open only; on any
    // outcome the archive that was current is current again.
    auto saved = g_current;
    std::string path = make_data_file_path(g_data_dir.c_str(), arch.c_str());
    int r = open_archive(path.c_str());
    *archive = g_current;
    g_current = saved;
    // There is no fallback: if the named archive does not open, a loose file of the member's name
    // is not tried.
    if (r != 0) return false;
  }
  *index = find_in(**archive, member->c_str());
  // The library's own open is given plain files only (it cannot open a folder).
  *real = platform::find_file_ci(*member);
  return true;
}

}  // namespace

PACKFILE* archive_pack_fopen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  std::shared_ptr<const LoadedArchive> archive;
  std::string member, real;
  int i = -1;
  if (!resolve_packed_name(name, &archive, &member, &i, &real)) return nullptr;
  const LoadedArchive& a = *archive;
  // A plain file wins over a member. With neither, reading fails and writing creates a new file,
  // unless something that is not a plain file, such as a folder, already has the name.
  if (!real.empty() || i < 0) {
    if (real.empty()) {
      if (mode[0] == 'r' || platform::exists_ci(member)) return nullptr;
      real = member;
    }
    return pack_fopen(real.c_str(), mode);
  }
  if (mode[0] != 'r') return nullptr;
  FILE* f = open_member_at(a, i, "rb");
  if (!f) return nullptr;
  // The window takes over the file, and mw_fclose later releases both. If the library gives no
  // PACKFILE, that hook will not run, so both are released by hand below.
  auto* w = new MemberWindow{f, a.dir.member_lengths[i]};
  PACKFILE* pf = pack_fopen_vtable(&kMemberVtable, w);
  if (!pf) {
    fclose(f);
    delete w;
  }
  return pf;
}

// The same search as archive_pack_fopen but for reading only, returning a plain FILE at the first
// byte. The file may run on past the member, so the caller must stop after *length bytes; *length
// counts only when the result is not null.
FILE* archive_open_packed(const char* name, int64_t* length) {
  if (!name || !length) return nullptr;
  std::shared_ptr<const LoadedArchive> archive;
  std::string member, real;
  int i = -1;
  if (!resolve_packed_name(name, &archive, &member, &i, &real)) return nullptr;
  if (!real.empty()) {
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return nullptr;
    *length = file_length(f);
    if (*length < 0) {
      fclose(f);
      return nullptr;
    }
    return f;
  }
  if (i < 0) return nullptr;
  FILE* f = open_member_at(*archive, i, "rb");
  if (f) *length = archive->dir.member_lengths[i];
  return f;
}

// Either part may be null, and an empty directory adds no separator. "C:\game" with "a.dat" gives
// "C:/game/a.dat".
std::string make_data_file_path(const char* directory, const char* file) {
  if (!directory && !file) return std::string();
  std::string out;
  if (directory) {
    out = directory;
    // No slash is added after an existing separator, nor after "#", which the library uses between
    // a data file and an object in it.
    if (!out.empty() && std::strchr("\\/:#", out.back()) == nullptr) out += '/';
  }
  if (file) out += file;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace data
