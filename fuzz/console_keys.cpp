// The text console's key decoder on fuzzed terminal input: byte 0xFF followed
// by 0x00 stands for a pause (a timed-out wait), any other byte is itself.
#include "platform/text_console.h"
#include "support/fuzz_seeds.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int> input;
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0) {
      input.push_back(platform::ByteSource::kTimeout);
      i++;
    } else {
      input.push_back(data[i]);
    }
  }
  platform::ScriptedBytes in(input);
  // Every key takes at least one item, so the input ends within its length.
  for (size_t keys = 0; keys <= input.size(); keys++) {
    const int key = platform::decode_key(in);
    if (key == platform::kInputEnded) return 0;
    if (key < 0 || key > platform::kExtendedKey + 255) std::abort();
  }
  std::abort();
}

void qav_fuzz_seeds(SeedSink& sink) {
  sink.add(std::string("\x1b[A\x1b[B\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1bOH\x1bOF\r"));
  sink.add(std::string("\x1b\xff\x00x\x1b[1;5A\x1b[24~\xc3\xa9q", 16));
  sink.add(std::string("\x1b[12345678901234567890A\x1b[", 26));
}
