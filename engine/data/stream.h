// Little-endian readers and writers: the only way the engine parses or writes
// its files. Every read is bounded by its source (a memory block, or a window
// of a file, or a block's window inside either); a short read, a negative
// count or a count beyond its table is a DataError that names the source and
// the offset, never garbage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace data {

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& what) : std::runtime_error(what) {}
};

class DataReader {
 public:
  // What a reader calls its source when the caller gives it no name.
  static constexpr const char* kDefaultName = "data";

  // Reads a memory block; the block must outlive the reader. `name` is what
  // the errors call the source: the file or member the block holds, such as
  // "room3.zol".
  DataReader(const void* data, size_t size, std::string name = kDefaultName);
  // Reads `file` from its current position; `length` bytes at most (a negative
  // length means up to the end of the file). The reader does not own the file.
  // Offsets in its errors count from that position.
  explicit DataReader(FILE* file, int64_t length = -1, std::string name = kDefaultName);

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // Every failure of a read or a check is a DataError whose text names the
  // source and an offset in it, then says what was found against what was
  // expected:
  //   "room3.zol at offset 1234: needed 4 bytes, found 2"
  //   "mw2game.dta at offset 88: character count 200 is beyond 0..150"
  //   "room3.zol at offset 1240 in block 1: needed 4 bytes, found 2"
  // A short read names where it began and consumes nothing; the checks below
  // and fail() name where the last read began (where the value judged came
  // from); inside a window the name of its block follows the offset.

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

  // The count check of every reader: a count from the data lies in 0..limit
  // (or low..high). The bool forms are for readers that answer a bad count
  // with a message or result of their own.
  static bool count_ok(int64_t value, int64_t limit) { return value >= 0 && value <= limit; }
  static bool range_ok(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }
  // An int32 count that must lie in 0..limit; an error names the count's offset.
  int32_t count(int32_t limit, std::string_view what);
  // Checks a count already read against 0..limit, or low..high.
  void check_count(int64_t value, int64_t limit, std::string_view what) const;
  void check_range(int64_t value, int64_t low, int64_t high, std::string_view what) const;
  // A count of records of `width` bytes each that what is left must hold:
  // the count check with the limit remaining() / width.
  void check_fits(int64_t count, int64_t width, std::string_view what) const;
  // A reader's own refusal, e.g. in.fail("mask: bad size 0 x 4").
  [[noreturn]] void fail(const std::string& text) const;

  // A window over the next `length` bytes, which this reader steps past at
  // once; reads inside it cannot run past its end, and its errors name the
  // block `what`. A length below 0 or beyond what is left is an error naming
  // the block. A window of a file reader shares the file with its parent.
  DataReader sub(int64_t length, std::string_view what);

  // Reads n bytes into a fixed string field and forces a NUL into its last byte.
  void fixed_string(char* dst, size_t n);
  void skip(int64_t n);
  // Steps over a stored block of `n` bytes named `what`; refused like sub().
  void skip(int64_t n, std::string_view what);
  void seek(int64_t pos);  // a position inside the window, from its start
  int64_t pos() const { return pos_; }
  int64_t size() const { return size_; }
  int64_t remaining() const { return size_ - pos_; }
  bool at_end() const { return pos_ >= size_; }
  // The offset of the current position in the named source (a window's
  // offsets continue its parent's).
  int64_t offset() const { return origin_ + pos_; }
  // Reads up to and including a NUL, or to the end of the source.
  std::string cstring(size_t limit = SIZE_MAX);

 private:
  [[noreturn]] void fail_at(int64_t pos, const std::string& text) const;
  void check_window(int64_t length, std::string_view what);

  const uint8_t* mem_ = nullptr;
  FILE* file_ = nullptr;
  int64_t base_ = 0;  // file position of the window's start
  int64_t size_ = 0;
  int64_t pos_ = 0;
  int64_t mark_ = 0;    // where the last read began
  int64_t origin_ = 0;  // offset of the window's start in the named source
  std::string name_;
  std::string block_;  // the block a window reads, empty for a whole source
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
    if (n == 0) return;
    const size_t at = buf_.size();
    buf_.resize(at + n);
    std::memcpy(buf_.data() + at, p, n);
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

}  // namespace data
