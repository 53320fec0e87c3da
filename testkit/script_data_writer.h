// Writes files in the formats of the script data-file commands, so that tests
// can hand a game's scripts files to read and compare what they write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/stream.h"

namespace testkit {

class ScriptDataWriter {
 public:
  // As FileWrite stores it: int32 length counting the NUL, the text, the NUL.
  ScriptDataWriter& string(const std::string& text);
  // A length word of any value followed by `body` as it is, for bad records.
  ScriptDataWriter& record(int32_t length, const std::string& body);
  // As FileWriteInt stores it: "I", then the int32.
  ScriptDataWriter& integer(int32_t value);
  // As FileWriteRawLine stores it: the text, then CR LF.
  ScriptDataWriter& raw_line(const std::string& text);
  ScriptDataWriter& raw_int(int32_t value);
  ScriptDataWriter& raw(const std::string& bytes);

  const std::vector<uint8_t>& bytes() const { return out_.data(); }
  std::string text() const { return std::string(bytes().begin(), bytes().end()); }
  bool save(const std::string& path) const { return out_.save(path); }

 private:
  data::DataWriter out_;
};

// The bytes as a file opened in DOS text mode holds them: each LF stored as
// CR LF.
std::vector<uint8_t> dos_text_mode(const std::vector<uint8_t>& bytes);

}  // namespace testkit
