#include "data/stream.h"

DataReader::DataReader(const void* data, size_t size)
    : mem_(static_cast<const uint8_t*>(data)), size_(static_cast<int64_t>(size)) {}

DataReader::DataReader(FILE* file, int64_t length) : file_(file) {
  base_ = ftello(file);
  if (base_ < 0) base_ = 0;
  int64_t end = base_;
  if (fseeko(file, 0, SEEK_END) == 0) end = ftello(file);
  fseeko(file, base_, SEEK_SET);
  int64_t avail = end > base_ ? end - base_ : 0;
  size_ = (length >= 0 && length < avail) ? length : avail;
}

void DataReader::read(void* dst, size_t n) {
  if (n > static_cast<uint64_t>(remaining())) {
    throw DataError("unexpected end of data");
  }
  if (mem_) {
    if (n) std::memcpy(dst, mem_ + pos_, n);
  } else if (n) {
    if (fread(dst, 1, n, file_) != n) throw DataError("read error");
  }
  pos_ += static_cast<int64_t>(n);
}

void DataReader::check_count(int64_t value, int64_t limit, const char* what) {
  if (value < 0 || value > limit) {
    throw DataError(std::string("bad ") + what + " count " + std::to_string(value));
  }
}

int32_t DataReader::count(int32_t limit, const char* what) {
  int32_t v = i32();
  check_count(v, limit, what);
  return v;
}

void DataReader::fixed_string(char* dst, size_t n) {
  if (n == 0) return;
  read(dst, n);
  dst[n - 1] = 0;
}

void DataReader::skip(int64_t n) {
  if (n < 0) throw DataError("negative skip");
  seek(pos_ + n);
}

void DataReader::seek(int64_t pos) {
  if (pos < 0 || pos > size_) throw DataError("seek outside the data");
  if (file_ && fseeko(file_, base_ + pos, SEEK_SET) != 0) throw DataError("seek error");
  pos_ = pos;
}

std::string DataReader::cstring(size_t limit) {
  std::string s;
  while (!at_end()) {
    char c = static_cast<char>(u8());
    if (c == 0) break;
    if (s.size() < limit) s.push_back(c);
  }
  return s;
}

void DataWriter::fixed_string(const char* text, size_t n) {
  if (n == 0) return;
  size_t len = text ? strnlen(text, n - 1) : 0;
  bytes(text, len);
  zeros(n - len);
}

void DataWriter::patch_i32(size_t at, int32_t v) {
  for (int i = 0; i < 4; i++) buf_.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

bool DataWriter::save(const std::string& path) const {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(buf_.data(), 1, buf_.size(), f) == buf_.size();
  return fclose(f) == 0 && ok;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}
