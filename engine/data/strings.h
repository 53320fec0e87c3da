// Data-file strings: plain NUL-terminated texts, and length-prefixed texts
// scrambled with the key phrase (each byte has a key character added, the key
// restarting at its first character for every string).
#pragma once

#include <cstddef>
#include <string>

#include "data/stream.h"

namespace data {

// Writes the characters of `text` and one NUL.
void write_string(const char* text, DataWriter& out);
// Reads up to and including a NUL (or to the end of the data). The first
// limit - 1 characters go to the buffer, which always ends in a NUL; the
// stream ends up behind the stored string whatever its length.
void read_string_limited(char* buffer, DataReader& in, size_t limit);
// A plain string of any length (bounded only by the data).
std::string read_string(DataReader& in);

// Subtracts the key phrase cyclically from buffer[0..length), stopping after
// the byte that becomes NUL; a buffer with no such byte is cut at length - 1.
void unscramble_text(char* buffer, size_t length);
// Reads int32 n and n scrambled bytes into buffer (of `size` bytes) and
// unscrambles them. A text longer than the buffer is cut; a negative n or one
// beyond the data is a DataError.
void read_scrambled_string(DataReader& in, char* buffer, size_t size);
std::string read_scrambled_string(DataReader& in);
// Writes int32 (length + 1) and the text with its NUL, scrambled.
void write_scrambled_string(const char* text, DataWriter& out);

}  // namespace data
