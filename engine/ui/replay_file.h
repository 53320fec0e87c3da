// Replay files: a recorded game's input (little-endian).
//
//   "QAVRecording"           12 bytes, no terminator
//   engine version text      NUL-terminated ("2.61.747" when written)
//   format                   int32, 1 to 3 read, 2 or 3 written
//   game name                NUL-terminated      format 2 and up
//   game unique id           int32               format 2 and up
//   length                   int32, replay clock format 2 and up (not used)
//   description              NUL-terminated      format 2 and up (not used)
//   random seed              int32
//   record word count n      int32               format 3 only
//   records                  int16 words: n of them in format 3, else every
//                            byte to the end of the file
//   has start state          int32, 1 or 0       format 3 only
//   start state              a saved game's state, to the end of the file
//
// The reader is a sequence of steps, in file order, so that the caller can
// check each field before the next is read; every step throws DataError on a
// short read or a count the file cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/stream.h"

namespace ui {

constexpr char kReplaySignature[] = "QAVRecording";
constexpr size_t kReplaySignatureLength = 12;
constexpr char kReplayEngineVersion[] = "2.61.747";
constexpr char kReplayOldestVersion[] = "2.55.553";
constexpr int32_t kReplayFormatMin = 1;
constexpr int32_t kReplayFormatMax = 3;
// Buffer sizes of the texts, terminator included.
constexpr size_t kReplayVersionLimit = 12;
constexpr size_t kReplayNameLimit = 99;

struct ReplayHeader {
  std::string version;
  int32_t format = 0;
  std::string game_name;
  int32_t game_id = 0;
  int32_t length = 0;
  std::string description;
  int32_t seed = 0;
};

class ReplayReader {
 public:
  explicit ReplayReader(data::DataReader& in) : in_(in) {}
  // False when the first 12 bytes are not the signature.
  bool signature();
  void version(ReplayHeader& h);
  void format(ReplayHeader& h);
  // Format 2 and up: the game name and unique id, then the length and the
  // description.
  void game(ReplayHeader& h);
  void seed(ReplayHeader& h);
  // The record words (format 3: the counted words, checked against what the
  // file holds; otherwise the rest of the file, an odd last byte dropped).
  std::vector<int16_t> records(const ReplayHeader& h);
  // Format 3: has-start-state (other formats: 0).
  int32_t has_start_state(const ReplayHeader& h);
  // Where the start state begins in the reader's window.
  int64_t position() const { return in_.pos(); }

 private:
  data::DataReader& in_;
};

// Writes a whole replay file: header, records, and for format 3 the
// has-start-state word and the start state's bytes.
void write_replay_file(data::DataWriter& out, const ReplayHeader& h, const std::vector<int16_t>& words,
                       const std::vector<uint8_t>* start_state);

}  // namespace ui
