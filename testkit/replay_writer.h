// Replay files for tests, written field by field so that a test can give
// any value (a wrong signature, a word count beyond the data, a cut file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct ReplaySpec {
  std::string signature = "QAVRecording";  // written as its first 12 bytes
  std::string version = "2.61.747";
  int32_t format = 2;
  std::string game_name = "Test Game";
  int32_t game_id = 1234;
  int32_t length = 0;
  std::string description = "a test";
  int32_t seed = 42;
  std::vector<int16_t> words;
  // Format 3: the stored word count (unset: the number of words).
  std::optional<int32_t> word_count;
  int32_t has_start_state = 0;
  std::vector<uint8_t> start_state;

  // Appends a record [stamp, type, values...].
  ReplaySpec& record(int16_t stamp, int16_t type, std::vector<int16_t> values = {});
};

std::vector<uint8_t> build_replay(const ReplaySpec& spec);

}  // namespace testkit
