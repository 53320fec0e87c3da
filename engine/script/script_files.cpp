#include "script/script_files.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "platform/files.h"

namespace script {

namespace {

enum class LastOp { None, Read, Write };

// One open script file. The end-of-file and error indicators are kept here
// rather than in the FILE, because text mode reads byte by byte and looks one
// byte ahead after a CR.
struct ScriptFile {
  FILE* file = nullptr;
  bool text = false;
  bool eof = false;
  bool error = false;
  LastOp last = LastOp::None;
};

ScriptFile slots[kScriptFileSlots];
int slots_used = 0;

ScriptFile& file_of(int32_t handle, const char* command) {
  if (handle < 1 || handle > kScriptFileSlots || slots[handle - 1].file == nullptr) {
    base::shutdown_with_messagef("!%s: invalid file handle; file not previously opened", command);
  }
  return slots[handle - 1];
}

// The C library wants a positioning call between a read and a write on a
// file opened for update; like any positioning, it clears the end-of-file
// indicator.
void switch_to(ScriptFile& f, LastOp op) {
  if (f.last != LastOp::None && f.last != op) {
    std::fseek(f.file, 0, SEEK_CUR);
    f.eof = false;
  }
  f.last = op;
}

// The next byte (0..255), or -1 at the end or on an error, which set the
// indicators.
int read_byte(ScriptFile& f) {
  switch_to(f, LastOp::Read);
  int c = std::fgetc(f.file);
  if (c == EOF) {
    if (std::ferror(f.file)) f.error = true;
    else f.eof = true;
    return -1;
  }
  if (f.text && c == '\r') {
    int next = std::fgetc(f.file);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, f.file);
    else if (std::ferror(f.file)) f.error = true;
    else std::clearerr(f.file);  // the CR itself was read; the end comes with the next read
  }
  return c;
}

// Reads up to n bytes; returns how many were read.
size_t read_bytes(ScriptFile& f, uint8_t* out, size_t n) {
  if (!f.text) {
    switch_to(f, LastOp::Read);
    size_t got = std::fread(out, 1, n, f.file);
    if (got < n) {
      if (std::ferror(f.file)) f.error = true;
      else f.eof = true;
    }
    return got;
  }
  size_t got = 0;
  while (got < n) {
    int c = read_byte(f);
    if (c < 0) break;
    out[got++] = static_cast<uint8_t>(c);
  }
  return got;
}

void write_bytes(ScriptFile& f, const void* data, size_t n) {
  switch_to(f, LastOp::Write);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!f.text) {
    if (std::fwrite(p, 1, n, f.file) != n) f.error = true;
    return;
  }
  for (size_t i = 0; i < n; i++) {
    if (p[i] == '\n' && std::fputc('\r', f.file) == EOF) f.error = true;
    if (std::fputc(p[i], f.file) == EOF) f.error = true;
  }
}

void write_i32(ScriptFile& f, int32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; i++) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  write_bytes(f, b, 4);
}

// The int32 that follows, or false after a short read.
bool read_i32(ScriptFile& f, int32_t* v) {
  uint8_t b[4];
  if (read_bytes(f, b, 4) != 4) return false;
  *v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

// True when the read position is at or past the file's length.
bool at_or_past_end(ScriptFile& f) {
  long pos = std::ftell(f.file);
  if (pos < 0 || std::fseek(f.file, 0, SEEK_END) != 0) return true;
  long end = std::ftell(f.file);
  std::fseek(f.file, pos, SEEK_SET);
  f.last = LastOp::None;  // the seek counts as the positioning between a read and a write
  return end < 0 || pos >= end;
}

bool is_refused_name(const char* name) {
  return std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr;
}

}  // namespace

bool parse_script_file_mode(const char* mode, std::string* host_mode, bool* text_mode) {
  if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
  bool binary = false, update = false;
  for (const char* p = mode + 1; *p; p++) {
    if (*p == 'b' && !binary) binary = true;
    else if (*p == '+' && !update) update = true;
    else return false;
  }
  *host_mode = std::string(1, mode[0]) + (update ? "+" : "") + "b";
  *text_mode = !binary;
  return true;
}

int32_t FileOpen(ScriptString name, ScriptString mode) {
  std::string host_mode;
  bool text = false;
  if (!parse_script_file_mode(mode.text, &host_mode, &text)) {
    base::debug_warning("FileOpen: '%s' is not a file open mode", mode.text);
    return 0;
  }
  std::string path = name.text;
  if (std::strcmp(mode.text, "rb") != 0) {
    if (is_refused_name(name.text)) {
      base::debug_warning("Attempt to open file '%s' denied (not current directory)", name.text);
      return 0;
    }
  } else {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    // A DOS drive has no meaning here.
    if (path.size() >= 2 && path[1] == ':') return 0;
  }
  if (path.empty()) return 0;

  // The first free slot among those used so far, else the next one never used.
  int slot = 0;
  while (slot < slots_used && slots[slot].file != nullptr) slot++;

  FILE* file = platform::open_ci(path, host_mode.c_str());
  if (file == nullptr) return 0;
  if (slot == kScriptFileSlots) {
    std::fclose(file);
    base::shutdown_with_message("!FileOpen: tried to open more than 10 files simultaneously - close some first");
  }
  if (slot == slots_used) slots_used++;
  slots[slot] = ScriptFile{};
  slots[slot].file = file;
  slots[slot].text = text;
  return slot + 1;
}

void FileClose(int32_t handle) {
  ScriptFile& f = file_of(handle, "FileClose");
  std::fclose(f.file);
  f = ScriptFile{};
}

void FileWrite(int32_t handle, ScriptString text) {
  ScriptFile& f = file_of(handle, "FileWrite");
  size_t n = std::strlen(text.text) + 1;
  write_i32(f, static_cast<int32_t>(n));
  write_bytes(f, text.text, n);
}

void FileWriteRawLine(int32_t handle, ScriptString text) {
  ScriptFile& f = file_of(handle, "FileWriteRawLine");
  write_bytes(f, text.text, std::strlen(text.text));
  write_bytes(f, "\r\n", 2);
}

void FileWriteInt(int32_t handle, int32_t value) {
  ScriptFile& f = file_of(handle, "FileWriteInt");
  write_bytes(f, "I", 1);
  write_i32(f, value);
}

void FileRead(int32_t handle, int32_t buffer) {
  if (script_address_is_null(buffer)) {
    base::shutdown_with_message("!String argument was null: make sure you pass a string, not an int, as a buffer");
  }
  ScriptFile& f = file_of(handle, "FileRead");
  uint32_t limit = script_string_limit(buffer);
  char* out = reinterpret_cast<char*>(script_buffer(buffer, limit));
  if (out == nullptr) return;
  if (f.eof) {
    out[0] = 0;
    return;
  }
  int32_t length = 0;
  if (!read_i32(f, &length) || length <= 0 || length >= kFileWriteLengthLimit) {
    base::shutdown_with_message("!FileRead: file was not written by FileWrite");
  }
  // The whole record is read so that the next read starts after it, even
  // where the buffer (a character's name) takes fewer bytes. A file cut short
  // leaves what was there, and the end-of-file indicator set.
  uint8_t text[kFileWriteLengthLimit];
  size_t got = read_bytes(f, text, static_cast<size_t>(length));
  size_t n = got < limit - 1 ? got : limit - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

int32_t FileReadInt(int32_t handle) {
  ScriptFile& f = file_of(handle, "FileReadInt");
  if (f.eof) return -1;
  if (read_byte(f) != 'I') base::shutdown_with_message("!FileReadInt: File read back in wrong order");
  int32_t v;
  return read_i32(f, &v) ? v : -1;
}

int32_t FileReadRawChar(int32_t handle) {
  ScriptFile& f = file_of(handle, "FileReadRawChar");
  if (f.eof) return -1;
  int c = read_byte(f);
  return c < 0 ? -1 : static_cast<int8_t>(static_cast<uint8_t>(c));
}

int32_t FileReadRawInt(int32_t handle) {
  ScriptFile& f = file_of(handle, "FileReadRawInt");
  if (f.eof) return -1;
  int32_t v;
  return read_i32(f, &v) ? v : -1;
}

int32_t FileIsEOF(int32_t handle) {
  ScriptFile& f = file_of(handle, "FileIsEOF");
  return f.eof || f.error || std::ferror(f.file) || at_or_past_end(f) ? 1 : 0;
}

int32_t FileIsError(int32_t handle) {
  ScriptFile& f = file_of(handle, "FileIsError");
  return f.error || std::ferror(f.file) ? 1 : 0;
}

int script_file_slots_used() { return slots_used; }

void close_all_script_files() {
  for (ScriptFile& f : slots) {
    if (f.file != nullptr) std::fclose(f.file);
    f = ScriptFile{};
  }
  slots_used = 0;
}

}  // namespace script
