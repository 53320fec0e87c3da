// The script data-file reads on fuzzed files. The first byte picks the mode
// (binary or text, read-only or update), the next eight a cycle of commands;
// the rest is the file. Bad records must end the game with its message, never
// fault, and FileRead must leave a terminated string in its buffer.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "script/script_files.h"
#include "script/script_memory.h"
#include "support/fuzz_seeds.h"
#include "support/in_scratch_dir.h"
#include "support/scratch_dir.h"
#include "testkit/script_data_writer.h"

namespace {

// Byte 0 is the mode, bytes 1 to 8 are the commands and the file starts at byte 9, so an input of
// exactly 9 bytes tests an empty file.
constexpr size_t kOps = 8;

// Script-memory addresses, filled once by scratch() and used again by every input.
struct Scratch {
  int32_t name, modes[4], buffer, text;
};

int32_t put(const char* text) {
  uint32_t a = script::script_memory().allocate(script::ScriptPool::General, static_cast<uint32_t>(std::strlen(text) + 1));
  std::memcpy(script::script_memory().host(a), text, std::strlen(text) + 1);
  return static_cast<int32_t>(a);
}

// The static initializer runs on the first input only. The throwing exit handler lets the command
// loop catch a fatal error, and the chdir makes the relative name in.dat mean the file written by
// absolute path for each input.
const Scratch& scratch() {
  static Scratch s = [] {
    base::set_throwing_exit_handler();
    if (chdir(fuzz_scratch_dir().c_str()) != 0) std::abort();
    Scratch t;
    t.name = put("in.dat");
    const char* modes[4] = {"rb", "r", "r+b", "r+"};
    for (int i = 0; i < 4; i++) t.modes[i] = put(modes[i]);
    t.buffer = static_cast<int32_t>(script::script_memory().allocate(script::ScriptPool::General, script::kScriptStringBufferLimit));
    t.text = put("written\n");
    return t;
  }();
  return s;
}

script::ScriptString string_at(int32_t address) { return {address, reinterpret_cast<const char*>(script::script_memory().host(address))}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kOps) return 0;
  const Scratch& s = scratch();
  // Written anew each time, since the update modes let an earlier input change it.
  fuzz_write_file(fuzz_scratch_dir() + "/in.dat", data + 1 + kOps, size - 1 - kOps);
  script::close_all_script_files();
  // The low two bits index the mode strings: 2 opens with "r+b", for example.
  int32_t h = FileOpen(string_at(s.name), string_at(s.modes[data[0] & 3]));
  if (h == 0) std::abort();
  char* buffer = reinterpret_cast<char*>(script::script_memory().host(s.buffer));
  try {
    // 256 steps run the eight commands 32 times over, so short files are also read past their end;
    // step 9 uses data[2] again.
    for (size_t i = 0; i < 256; i++) {
      switch (data[1 + i % kOps] % 8) {
        case 0:
          // Filled with a nonzero byte first, so that a terminator found below must come from this
          // FileRead and not from an earlier one.
          std::memset(buffer, 'x', script::kScriptStringBufferLimit);
          script::FileRead(h, s.buffer);
          if (std::memchr(buffer, 0, script::kScriptStringBufferLimit) == nullptr) std::abort();
          break;
        case 1:
          script::FileReadInt(h);
          break;
        case 2:
          script::FileReadRawChar(h);
          break;
        case 3:
          script::FileReadRawInt(h);
          break;
        case 4:
          script::FileIsEOF(h);
          break;
        case 5:
          script::FileIsError(h);
          break;
        case 6:
          script::FileWriteInt(h, static_cast<int32_t>(i));  // fails on a read-only file
          break;
        case 7:
          FileWrite(h, string_at(s.text));
          break;
      }
    }
  } catch (const base::EngineExit&) {
  }
  // Also reached after a caught EngineExit, so no handle stays open into the next input.
  script::close_all_script_files();
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  // Builds the layout the harness decodes: mode, eight commands, file.
  auto with_ops = [](uint8_t mode, const char ops[kOps], const std::vector<uint8_t>& file) {
    std::vector<uint8_t> out{mode};
    out.insert(out.end(), ops, ops + kOps);
    out.insert(out.end(), file.begin(), file.end());
    return out;
  };
  testkit::ScriptDataWriter w;
  // The raw integer consists only of carriage-return and line-feed bytes, which text mode may
  // treat differently from binary.
  w.string("hello").integer(-2).raw_line("line").string(std::string(199, 'm')).raw_int(0x0a0d0a0d);
  const char reads[kOps] = {0, 1, 2, 3, 0, 4, 0, 5};
  // Commands 6 and 7 write between the reads, so this cycle goes with the update modes 2 and 3.
  const char mixed[kOps] = {1, 6, 2, 7, 4, 0, 3, 5};
  sink.add(with_ops(0, reads, w.bytes()));
  sink.add(with_ops(1, reads, testkit::dos_text_mode(w.bytes())));
  sink.add(with_ops(2, mixed, w.bytes()));
  sink.add(with_ops(3, mixed, testkit::dos_text_mode(w.bytes())));
  testkit::ScriptDataWriter bad;
  bad.record(250, "x").record(-1, "");
  sink.add(with_ops(0, reads, bad.bytes()));
}
