// lzss_expand and lzss_expand_to_memory on fuzzed streams; the first four
// bytes are the output cap, so caps of 0 and below are fuzzed too.
#include <cstring>

#include "base/fatal.h"
#include "data/compressed_image.h"
#include "data/stream.h"
#include "support/fuzz_seeds.h"
#include "testkit/image_encoders.h"

// Runs one stream and cap through both expanders. Each call has its own try block, so an
// EngineExit from the first does not skip the second. Inputs shorter than the four cap bytes are
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (base::set_throwing_exit_handler(), true);
  (void)once;
  if (size < 4) return 0;
  int32_t cap;
  // memcpy avoids an unaligned read, as data may start at any address.
  std::memcpy(&cap, data, 4);
  data += 4;
  size -= 4;
  try {
    data::LzssOutput out = data::lzss_expand(data, size, cap);
    // With a cap of 0 or below, only the produced() bound applies.
    if (out.size() > out.produced() || (cap > 0 && out.size() > cap)) __builtin_trap();
    // The volatile sink keeps the compiler from dropping these reads, which touch one byte in
    // every 4096.
    volatile uint8_t sink = 0;
    for (int64_t i = 0; i < out.size(); i += 4096) sink = sink ^ out.data()[i];
  } catch (const base::EngineExit&) {
  }
  try {
    data::LzssOutput out = data::lzss_expand_to_memory(data, size, cap);
    (void)out;
  } catch (const base::EngineExit&) {
  }
  return 0;
}

static std::vector<uint8_t> with_cap(int32_t cap, const std::vector<uint8_t>& stream) {
  data::DataWriter w;
  w.i32(cap);
  w.bytes(stream);
  return w.data();
}

void qav_fuzz_seeds(SeedSink& sink) {
  std::vector<uint8_t> img;
  // i / 9 gives runs of nine equal bytes, broken at each multiple of 7: 9 to 13 give 1, then 14
  // gives 14.
  for (int i = 0; i < 600; i++) img.push_back(static_cast<uint8_t>(i % 7 == 0 ? i : i / 9));
  std::vector<uint8_t> image = testkit::background_image_bytes(20, 30, img.data());
  for (int32_t cap : {0, -1, 100, static_cast<int32_t>(image.size())}) {
    sink.add(with_cap(cap, testkit::lzss_encode_greedy(image)));
    sink.add(with_cap(cap, testkit::lzss_encode_literals(image.data(), image.size())));
  }
  sink.add(with_cap(20, {0x01, 0xFF, 0xFF}));
}
