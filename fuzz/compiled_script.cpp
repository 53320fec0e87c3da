// read_compiled_script on fuzzed bytes.
#include "data/compiled_script.h"
#include "support/fuzz_seeds.h"
#include "testkit/scom_writer.h"

// A script that was read is freed at once, so memory does not pile up over many runs; a rejected
// one leaves nothing to free.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  data::DataReader in(data, size);
  auto s = read_compiled_script(in);
  if (s) free_compiled_script(*s);
  return 0;
}

// One small script with its tables filled, and one left empty.
void qav_fuzz_seeds(SeedSink& sink) {
  testkit::ScomImage s;
  s.global_data = {0, 0, 0, 0};
  s.code = {1, 2, 3};
  s.strings = {'a', 0};
  s.fixups = {{1, 0}};
  s.imports = {"Wait", ""};
  s.exports = {{"game_start$0", 1u << 24}};
  sink.add(testkit::write_compiled_script(s));
  sink.add(testkit::write_compiled_script(testkit::ScomImage{}));
}
