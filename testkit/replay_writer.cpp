/*
 * Serialises a replay description into bytes, with the format number deciding which fields are
 * present. Records are first appended to one flat list of words, which is then written without any
 * marks between records.
 */
#include "testkit/replay_writer.h"

#include "data/stream.h"

namespace testkit {

ReplaySpec& ReplaySpec::record(int16_t stamp, int16_t type, std::vector<int16_t> values) {
  words.push_back(stamp);
  words.push_back(type);
  words.insert(words.end(), values.begin(), values.end());
  return *this;
}

std::vector<uint8_t> build_replay(const ReplaySpec& spec) {
  data::DataWriter w;
  std::string sig = spec.signature;
  // Pads a short signature with NULs and cuts a long one, so the field keeps its 12 bytes.
  sig.resize(12, '\0');
  w.bytes(sig.data(), 12);
  w.bytes(spec.version.c_str(), spec.version.size() + 1);
  w.i32(spec.format);
  if (spec.format >= 2) {
    w.bytes(spec.game_name.c_str(), spec.game_name.size() + 1);
    w.i32(spec.game_id);
    w.i32(spec.length);
    w.bytes(spec.description.c_str(), spec.description.size() + 1);
  }
  w.i32(spec.seed);
  // Only format 3 has a count before the words; in the others they run to the end of the data. A
  // given word_count is written unchecked, so 3 words can be stored with a count of 100.
  if (spec.format == 3) w.i32(spec.word_count ? *spec.word_count : static_cast<int32_t>(spec.words.size()));
  for (int16_t v : spec.words) w.i16(v);
  if (spec.format == 3) {
    w.i32(spec.has_start_state);
    w.bytes(spec.start_state);
  }
  return w.data();
}

}  // namespace testkit
