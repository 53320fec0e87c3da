/*
 * Appends values to one growing buffer in several record forms. The writing methods return the
 * writer itself, so calls can be chained, and the order of calls is the order in the file.
 */
#include "testkit/script_data_writer.h"

namespace testkit {

ScriptDataWriter& ScriptDataWriter::string(const std::string& text) {
  // The length includes the NUL: "abc" stores 4, then 61 62 63 00.
  out_.i32(static_cast<int32_t>(text.size() + 1));
  out_.bytes(text.data(), text.size());
  out_.u8(0);
  return *this;
}

ScriptDataWriter& ScriptDataWriter::record(int32_t length, const std::string& body) {
  out_.i32(length);
  out_.bytes(body.data(), body.size());
  return *this;
}

ScriptDataWriter& ScriptDataWriter::integer(int32_t value) {
  out_.u8('I');
  out_.i32(value);
  return *this;
}

ScriptDataWriter& ScriptDataWriter::raw_line(const std::string& text) {
  out_.bytes(text.data(), text.size());
  out_.u8('\r');
  out_.u8('\n');
  return *this;
}

ScriptDataWriter& ScriptDataWriter::raw_int(int32_t value) {
  out_.i32(value);
  return *this;
}

ScriptDataWriter& ScriptDataWriter::raw(const std::string& bytes) {
  out_.bytes(bytes.data(), bytes.size());
  return *this;
}

// Existing CRs aren't looked at, so a CR LF in the input comes out as CR CR LF.
std::vector<uint8_t> dos_text_mode(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) {
    if (b == '\n') out.push_back('\r');
    out.push_back(b);
  }
  return out;
}

}  // namespace testkit
