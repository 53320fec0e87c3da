/*
 * Reads binary data with bounds checks from memory or an open file, and finishes the less trivial
 * parts of building and saving a byte buffer. A reader counts pos_ from its own start; base_ turns
 * that into a file position and origin_ into the offset shown in errors. sub cuts a window out of
 * a reader and moves the parent behind it, so a block can be parsed without running into the next.
 * Failed reads and checks throw DataError.
 */
#include "data/stream.h"

namespace data {

namespace {

std::string num(int64_t v) { return std::to_string(v); }

std::string bytes_text(int64_t n) { return n == 1 ? "1 byte" : num(n) + " bytes"; }

}  // namespace

// Keeps the pointer and copies nothing, so the memory must outlive the reader and its windows.
DataReader::DataReader(const void* data, size_t size, std::string name)
    : mem_(static_cast<const uint8_t*>(data)), size_(static_cast<int64_t>(size)), name_(std::move(name)) {}

DataReader::DataReader(FILE* file, int64_t length, std::string name) : file_(file), name_(std::move(name)) {
  base_ = ftello(file);
  if (base_ < 0) base_ = 0;
  int64_t end = base_;
  if (fseeko(file, 0, SEEK_END) == 0) end = ftello(file);
  fseeko(file, base_, SEEK_SET);
  int64_t avail = end > base_ ? end - base_ : 0;
  // The reader begins where the file stands: at 100 in a file of 1000 bytes, a length of 50 gives
  // 50, while -1 or 2000 gives the 900 that are left.
  size_ = (length >= 0 && length < avail) ? length : avail;
}

void DataReader::fail_at(int64_t pos, const std::string& text) const {
  // In a window cut at offset 100, a failure at its position 4 is reported as 104.
  std::string where = name_ + " at offset " + num(origin_ + pos);
  if (!block_.empty()) where += " in " + block_;
  throw DataError(where + ": " + text);
}

// Reports the start of the last read, not its end: after a 4-byte value at offset 8 is read and
// refused, the message says 8 although pos_ is 12.
void DataReader::fail(const std::string& text) const { fail_at(mark_, text); }

void DataReader::read(void* dst, size_t n) {
  mark_ = pos_;
  // Refused before anything is copied; pos_ moves only once the whole read has succeeded.
  if (n > static_cast<uint64_t>(remaining())) {
    fail_at(pos_, "needed " + bytes_text(static_cast<int64_t>(n)) + ", found " + num(remaining()));
  }
  if (mem_) {
    if (n) std::memcpy(dst, mem_ + pos_, n);
  } else if (n) {
    // A window and its parent share the file: each read starts where its
    // reader stands, wherever the other one left the file.
    int64_t at = base_ + pos_;
    if (ftello(file_) != at && fseeko(file_, at, SEEK_SET) != 0) fail_at(pos_, "cannot seek the file");
    size_t got = fread(dst, 1, n, file_);
    if (got != n) {
      fail_at(pos_, "read error: needed " + bytes_text(static_cast<int64_t>(n)) + ", got " +
                        num(static_cast<int64_t>(got)));
    }
  }
  pos_ += static_cast<int64_t>(n);
}

void DataReader::check_range(int64_t value, int64_t low, int64_t high, std::string_view what) const {
  if (!range_ok(value, low, high)) {
    fail(std::string(what) + " count " + num(value) + " is beyond " + num(low) + ".." + num(high));
  }
}

void DataReader::check_count(int64_t value, int64_t limit, std::string_view what) const {
  check_range(value, 0, limit, what);
}

void DataReader::check_fits(int64_t count, int64_t width, std::string_view what) const {
  if (width < 1) width = 1;
  // Dividing avoids the overflow that count * width could have: with 100 bytes left and a width of
  // 12, up to 8 records fit.
  int64_t limit = remaining() / width;
  if (!count_ok(count, limit)) {
    std::string text = std::string(what) + " count " + num(count) + " is beyond 0.." + num(limit);
    if (width > 1) text += " (" + bytes_text(width) + " each, " + num(remaining()) + " left)";
    fail(text);
  }
}

int32_t DataReader::count(int32_t limit, std::string_view what) {
  int32_t v = i32();
  check_count(v, limit, what);
  return v;
}

void DataReader::check_window(int64_t length, std::string_view what) {
  mark_ = pos_;
  // Needs its own test, since a negative length would pass the comparison with the remaining
  // bytes.
  if (length < 0) fail_at(pos_, std::string(what) + " has a negative length " + num(length));
  if (length > remaining()) {
    fail_at(pos_, "needed " + bytes_text(length) + " for " + std::string(what) + ", found " + num(remaining()));
  }
}

DataReader DataReader::sub(int64_t length, std::string_view what) {
  check_window(length, what);
  // The copy takes over the source and its name; the lines below then make its positions start at
  // 0.
  DataReader window(*this);
  if (mem_) window.mem_ = mem_ + pos_;
  window.base_ = base_ + pos_;
  window.origin_ = origin_ + pos_;
  window.size_ = length;
  window.pos_ = 0;
  window.mark_ = 0;
  window.block_ = std::string(what);
  // The parent passes the whole window at once, however much of it gets read: from 20, a length of
  // 30 leaves the parent at 50.
  pos_ += length;
  return window;
}

void DataReader::fixed_string(char* dst, size_t n) {
  if (n == 0) return;
  read(dst, n);
  // Overwrites the last byte so that the text is always terminated: a 30-byte field yields at most
  // 29 characters.
  dst[n - 1] = 0;
}

void DataReader::skip(int64_t n) {
  mark_ = pos_;
  if (n < 0) fail_at(pos_, "cannot skip a negative " + num(n) + " bytes");
  if (n > remaining()) fail_at(pos_, "needed " + bytes_text(n) + ", found " + num(remaining()));
  seek(pos_ + n);
}

void DataReader::skip(int64_t n, std::string_view what) {
  check_window(n, what);
  seek(pos_ + n);
}

void DataReader::seek(int64_t pos) {
  // A position equal to size_ is allowed: it is the end, where nothing remains.
  if (pos < 0 || pos > size_) fail_at(pos_, "cannot seek to " + num(pos) + ", outside 0.." + num(size_));
  if (file_ && fseeko(file_, base_ + pos, SEEK_SET) != 0) fail_at(pos_, "cannot seek the file to " + num(pos));
  pos_ = pos;
}

std::string DataReader::cstring(size_t limit) {
  std::string s;
  while (!at_end()) {
    char c = static_cast<char>(u8());
    if (c == 0) break;
    // Characters beyond the limit are read but dropped, so the reader still ends behind the NUL:
    // with a limit of 3, "abcdef" gives "abc" and moves 7 bytes. Without a NUL the text ends with
    // the data, with no error.
    if (s.size() < limit) s.push_back(c);
  }
  return s;
}

void DataWriter::fixed_string(const char* text, size_t n) {
  if (n == 0) return;
  // Leaves room for at least one zero: 5 characters in a 30-byte field are followed by 25 zeros,
  // and a null text gives zeros only.
  size_t len = text ? strnlen(text, n - 1) : 0;
  bytes(text, len);
  zeros(n - len);
}

void DataWriter::patch_i32(size_t at, int32_t v) {
  // Lowest byte first, so 258 becomes 2, 1, 0, 0. The four bytes must already be in the buffer,
  // because at() throws beyond its end.
  for (int i = 0; i < 4; i++) buf_.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

bool DataWriter::save(const std::string& path) const {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty file is written as such: fwrite is never given a null buffer.
  bool ok = buf_.empty() || fwrite(buf_.data(), 1, buf_.size(), f) == buf_.size();
  // fclose comes first so that it runs even after a short write; its own failure counts too, as
  // buffered bytes may only be written then.
  return fclose(f) == 0 && ok;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  // Cleared only after the open, so a file that cannot be opened leaves `out` as it was; a read
  // error leaves the part read so far.
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace data
