/*
 * Reads a replay file into a header, a list of input words and a start-state flag, and writes the
 * same layout back. The reader holds nothing but the stream, so its steps must be called in file
 * order: signature, version, format, game, seed, records, has_start_state. The format number
 * decides which of the later fields exist, and the writer branches on the same numbers.
 */
#include "ui/replay_file.h"

#include <cstring>

namespace ui {

bool ReplayReader::signature() {
  char sig[kReplaySignatureLength];
  in_.read(sig, sizeof sig);
  return memcmp(sig, kReplaySignature, kReplaySignatureLength) == 0;
}

void ReplayReader::version(ReplayHeader& h) { h.version = in_.cstring(kReplayVersionLimit - 1); }

void ReplayReader::format(ReplayHeader& h) { h.format = in_.i32(); }

void ReplayReader::game(ReplayHeader& h) {
  // Format 1 has none of these fields: nothing is read and the header keeps its defaults.
  if (h.format < 2) return;
  h.game_name = in_.cstring(kReplayNameLimit - 1);
  h.game_id = in_.i32();
  h.length = in_.i32();
  h.description = in_.cstring(kReplayNameLimit - 1);
}

void ReplayReader::seed(ReplayHeader& h) { h.seed = in_.i32(); }

std::vector<int16_t> ReplayReader::records(const ReplayHeader& h) {
  int64_t words;
  if (h.format == 3) {
    words = in_.i32();
    // Checked before the buffer is allocated, so a damaged count cannot ask for more than the file
    // holds.
    in_.check_fits(words, 2, "replay record word");
  } else {
    // With 7 bytes left this gives 3 words; the last byte is skipped below.
    words = in_.remaining() / 2;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(words) * 2);
  if (!bytes.empty()) in_.read(bytes.data(), bytes.size());
  std::vector<int16_t> out(static_cast<size_t>(words));
  for (size_t i = 0; i < out.size(); i++)
    out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  if (h.format != 3 && (in_.remaining() & 1)) in_.skip(1);  // an odd last byte belongs to no word
  return out;
}

int32_t ReplayReader::has_start_state(const ReplayHeader& h) {
  if (h.format != 3) return 0;
  return in_.i32();
}

void write_replay_file(data::DataWriter& out, const ReplayHeader& h, const std::vector<int16_t>& words,
                       const std::vector<uint8_t>* start_state) {
  out.bytes(kReplaySignature, kReplaySignatureLength);
  // The extra byte is the terminator the reader looks for.
  out.bytes(h.version.c_str(), h.version.size() + 1);
  out.i32(h.format);
  if (h.format >= 2) {
    out.bytes(h.game_name.c_str(), h.game_name.size() + 1);
    out.i32(h.game_id);
    out.i32(h.length);
    out.bytes(h.description.c_str(), h.description.size() + 1);
  }
  out.i32(h.seed);
  if (h.format == 3) out.i32(static_cast<int32_t>(words.size()));
  for (int16_t w : words) out.i16(w);
  if (h.format == 3) {
    out.i32(start_state ? 1 : 0);
    if (start_state) out.bytes(*start_state);
  }
}

}  // namespace ui
