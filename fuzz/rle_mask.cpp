// read_rle_mask on fuzzed bytes.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>

#include "base/fatal.h"
#include "data/compressed_image.h"
#include "data/stream.h"
#include "support/fuzz_seeds.h"
#include "testkit/image_encoders.h"

// Decodes one mask and requires an 8-bit bitmap and a returned end that matches the reader's
// position. The bitmap is destroyed here after success or EngineExit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (install_allegro(SYSTEM_NONE, &errno, atexit), base::set_throwing_exit_handler(), true);
  (void)once;
  data::DataReader in(data, size);
  BITMAP* mask = nullptr;
  try {
    int64_t end = read_rle_mask(in, mask);
    if (end != in.pos() || !mask || bitmap_color_depth(mask) != 8) __builtin_trap();
  } catch (const base::EngineExit&) {
  } catch (const data::DataError&) {
    // A read that fails with DataError must leave the caller's pointer null, or the bitmap could
    // leak.
    if (mask) __builtin_trap();
  }
  if (mask) destroy_bitmap(mask);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  for (int w : {1, 5, 130, 300}) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * 4);
    // Each 17 pixels hold nine 3s and then eight rising values, 9 to 16 the first time, mixing
    // runs with changing pixels.
    for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<uint8_t>(i % 17 < 9 ? 3 : i);
    data::DataWriter d;
    testkit::write_rle_mask(d, w, 4, px.data());
    sink.add(d.data());
  }
}
