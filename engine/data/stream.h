// Little-endian readers and writers: the only way the engine parses or writes
// its files. Every read is bounded by its source (a memory block, or a window
// of a file); a short read, a negative count or a count beyond its table is a
// DataError, never garbage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& what) : std::runtime_error(what) {}
};

class DataReader {
 public:
  // Reads a memory block; the block must outlive the reader.
  DataReader(const void* data, size_t size);
  // Reads `file` from its current position; `length` bytes at most (a negative
  // length means up to the end of the file). The reader does not own the file.
  explicit DataReader(FILE* file, int64_t length = -1);

  void read(void* dst, size_t n);
  uint8_t u8() { uint8_t v; read(&v, 1); return v; }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  uint16_t u16() { uint8_t b[2]; read(b, 2); return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    uint8_t b[4];
    read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }

  // An int32 count that must lie in 0..limit.
  int32_t count(int32_t limit, const char* what);
  // Checks a count already read against 0..limit.
  static void check_count(int64_t value, int64_t limit, const char* what);

  // Reads n bytes into a fixed string field and forces a NUL into its last byte.
  void fixed_string(char* dst, size_t n);
  void skip(int64_t n);
  void seek(int64_t pos);  // a position inside the window, from its start
  int64_t pos() const { return pos_; }
  int64_t size() const { return size_; }
  int64_t remaining() const { return size_ - pos_; }
  bool at_end() const { return pos_ >= size_; }
  // Reads up to and including a NUL, or to the end of the source.
  std::string cstring(size_t limit = SIZE_MAX);

 private:
  const uint8_t* mem_ = nullptr;
  FILE* file_ = nullptr;
  int64_t base_ = 0;  // file position of the window's start
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

class DataWriter {
 public:
  void u8(uint8_t v) { buf_.push_back(v); }
  void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
  void u16(uint16_t v) { u8(v & 0xff); u8(v >> 8); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u32(uint32_t v) { for (int i = 0; i < 4; i++) u8(static_cast<uint8_t>(v >> (8 * i))); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  void bytes(const std::vector<uint8_t>& v) { bytes(v.data(), v.size()); }
  void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
  // Writes `text` into a field of n bytes, padded with NULs (cut to n - 1).
  void fixed_string(const char* text, size_t n);
  // Overwrites an int32 already written at `at`.
  void patch_i32(size_t at, int32_t v);

  size_t size() const { return buf_.size(); }
  const std::vector<uint8_t>& data() const { return buf_; }
  std::vector<uint8_t>& data() { return buf_; }
  bool save(const std::string& path) const;

 private:
  std::vector<uint8_t> buf_;
};

// Reads a whole file into memory; false when it cannot be read.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& out);
