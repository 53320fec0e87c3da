/*
 * Reads and writes the two string forms of the data files, plain and scrambled. Both scrambled
 * readers take an int32 count, step past that many bytes with a sub window and pass them to
 * unscramble_text, which undoes the key addition made by write_scrambled_string.
 */
#include "data/strings.h"

#include <cstring>
#include <vector>

#include "qav_keys.h"

namespace data {

namespace {
constexpr size_t kKeyLength = 11;
}

void write_string(const char* text, DataWriter& out) {
  out.bytes(text, std::strlen(text));
  out.u8(0);
}

void read_string_limited(char* buffer, DataReader& in, size_t limit) {
  // A zero limit leaves no room even for the NUL, so nothing is stored and nothing is read.
  if (limit == 0) return;
  size_t n = 0;
  while (!in.at_end()) {
    char c = static_cast<char>(in.u8());
    if (c == 0) break;
    if (n < limit - 1) buffer[n++] = c;
  }
  buffer[n] = 0;
}

std::string read_string(DataReader& in) { return in.cstring(); }

void unscramble_text(char* buffer, size_t length) {
  if (length == 0) return;
  for (size_t i = 0; i < length; i++) {
    // The subtraction wraps modulo 256: a stored 10 under a key byte of 65 becomes 201.
    buffer[i] = static_cast<char>(static_cast<unsigned char>(buffer[i]) -
                                  static_cast<unsigned char>(qav_keys::kTextKeyPhrase[i % kKeyLength]));
    if (buffer[i] == 0) return;
  }
  buffer[length - 1] = 0;
}

void read_scrambled_string(DataReader& in, char* buffer, size_t size) {
  if (size == 0) in.fail("no buffer for a scrambled string");
  int32_t n = in.i32();
  DataReader text = in.sub(n, "a scrambled string");
  // sub() has already refused a negative n, so the cast cannot turn it into a huge size. With n =
  // 10 and size = 10, keep is 9.
  size_t keep = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
  text.read(buffer, keep);
  buffer[keep] = 0;
  // The key stays aligned with the stored bytes, so a cut text reads the same.
  unscramble_text(buffer, keep + 1);
  buffer[keep] = 0;
}

std::string read_scrambled_string(DataReader& in) {
  int32_t n = in.i32();
  DataReader text = in.sub(n, "a scrambled string");
  // The extra byte holds a NUL, so a stored text without a terminator keeps all its n characters.
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  text.read(buf.data(), static_cast<size_t>(n));
  buf[n] = 0;
  unscramble_text(buf.data(), buf.size());
  return std::string(buf.data());
}

void write_scrambled_string(const char* text, DataWriter& out) {
  size_t len = std::strlen(text) + 1;
  out.i32(static_cast<int32_t>(len));
  for (size_t i = 0; i < len; i++) {
    out.u8(static_cast<uint8_t>(static_cast<unsigned char>(text[i]) +
                                static_cast<unsigned char>(qav_keys::kTextKeyPhrase[i % kKeyLength])));
  }
}

}  // namespace data
