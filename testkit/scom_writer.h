// Writes compiled script files ("SCOM") from their parts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct ScomImage {
  int32_t version = 81;
  std::vector<uint8_t> global_data;
  std::vector<int32_t> code;
  std::vector<char> strings;
  std::vector<std::pair<uint8_t, int32_t>> fixups;  // type, position
  std::vector<std::string> imports;                 // "" is an empty slot
  std::vector<std::pair<std::string, uint32_t>> exports;  // name, kind << 24 | offset
  uint32_t end_marker = 0xbeefcafe;
};

std::vector<uint8_t> write_compiled_script(const ScomImage& image);

}  // namespace testkit
