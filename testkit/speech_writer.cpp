/*
 * Builds lip-sync table bytes for tests: lip_sync_file writes two header words and then appends
 * what lip_sync_record returns for each entry. Numbers go low byte first whatever the host. The
 * stored counts can be made to disagree with the data.
 */
#include "testkit/speech_writer.h"

#include <algorithm>
#include <cstring>

namespace testkit {

namespace {

void put32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
void put16(uint8_t* p, int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}

}  // namespace

std::vector<uint8_t> lip_sync_record(const LipSyncSpec& e) {
  // The zero fill pads short names and unused steps. 16 name bytes, 100 times of 4 and 100 frames
  // of 2 put the count at 616, with two zero bytes after it.
  std::vector<uint8_t> r(620, 0);
  std::memcpy(r.data(), e.name.data(), std::min<size_t>(e.name.size(), 16));
  for (size_t i = 0; i < e.end_times.size() && i < 100; i++) put32(&r[16 + 4 * i], e.end_times[i]);
  for (size_t i = 0; i < e.frames.size() && i < 100; i++) put16(&r[416 + 2 * i], e.frames[i]);
  const int count = e.stored_count ? *e.stored_count : static_cast<int>(e.end_times.size());
  put16(&r[616], static_cast<int16_t>(count));
  return r;
}

std::vector<uint8_t> lip_sync_file(const std::vector<LipSyncSpec>& entries, int32_t format, int32_t stored_entries) {
  std::vector<uint8_t> out(8, 0);
  put32(&out[0], format);
  put32(&out[4], stored_entries >= 0 ? stored_entries : static_cast<int32_t>(entries.size()));
  for (const LipSyncSpec& e : entries) {
    const std::vector<uint8_t> r = lip_sync_record(e);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

}  // namespace testkit
