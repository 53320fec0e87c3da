/*
 * Serialises the parts of a compiled script in one pass. The sizes of data, code and strings stand
 * together at the front, whereas fixups, imports and exports each have their count directly before
 * them.
 */
#include "testkit/scom_writer.h"

#include "data/stream.h"
#include "data/strings.h"

namespace testkit {

std::vector<uint8_t> write_compiled_script(const ScomImage& s) {
  data::DataWriter w;
  w.bytes("SCOM", 4);
  w.i32(s.version);
  w.i32(static_cast<int32_t>(s.global_data.size()));
  // Counts words, not bytes: 3 code words store 3 and take 12 bytes.
  w.i32(static_cast<int32_t>(s.code.size()));
  w.i32(static_cast<int32_t>(s.strings.size()));
  w.bytes(s.global_data);
  for (int32_t c : s.code) w.i32(c);
  w.bytes(s.strings.data(), s.strings.size());
  w.i32(static_cast<int32_t>(s.fixups.size()));
  // All types come first, then all positions, so the two lists pair up by index.
  for (const auto& f : s.fixups) w.u8(f.first);
  for (const auto& f : s.fixups) w.i32(f.second);
  w.i32(static_cast<int32_t>(s.imports.size()));
  for (const auto& i : s.imports) write_string(i.c_str(), w);
  w.i32(static_cast<int32_t>(s.exports.size()));
  for (const auto& e : s.exports) {
    write_string(e.first.c_str(), w);
    w.u32(e.second);
  }
  w.u32(s.end_marker);
  return w.data();
}

}  // namespace testkit
