// The speech archive's lip-sync table "syncdata.dat": a format word, the
// entry count and 620-byte records of name, step end times, step frames and
// step count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct LipSyncSpec {
  std::string name;  // up to 16 bytes; all 16 used leaves no NUL
  std::vector<int32_t> end_times;  // at most 100
  std::vector<int16_t> frames;     // at most 100
  // The stored step count; none stores the number of end times.
  std::optional<int> stored_count;
};

// One record of 620 bytes.
std::vector<uint8_t> lip_sync_record(const LipSyncSpec& entry);
// The whole file. `stored_entries` below 0 stores the number of entries.
std::vector<uint8_t> lip_sync_file(const std::vector<LipSyncSpec>& entries, int32_t format = 1,
                                   int32_t stored_entries = -1);

}  // namespace testkit
