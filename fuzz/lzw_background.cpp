// read_lzw_background on a fuzzed block; the first byte picks the bytes per
// pixel (1, 2, 3 or 4).
#include <allegro.h>

#include <cerrno>
#include <cstdlib>

#include "base/fatal.h"
#include "data/compressed_image.h"
#include "data/stream.h"
#include "support/fuzz_seeds.h"
#include "testkit/image_encoders.h"

// Decodes one background block and demands three things on success: the returned end equals the
// reader's position, a bitmap exists, and its pixel size is the one asked for. Allegro is
// installed once with SYSTEM_NONE, so bitmaps work without a display. bmp starts null and is
// destroyed after the try block, which also covers a bitmap set before an exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (install_allegro(SYSTEM_NONE, &errno, atexit), base::set_throwing_exit_handler(), true);
  (void)once;
  if (size < 1) return 0;
  int bpp = 1 + data[0] % 4;
  data::DataReader in(data + 1, size - 1);
  BITMAP* bmp = nullptr;
  RGB pal[256];
  try {
    int64_t end = read_lzw_background(in, bmp, pal, bpp);
    if (end != in.pos() || !bmp || data::bytes_per_pixel(bmp) != bpp) __builtin_trap();
  } catch (const base::EngineExit&) {
  } catch (const data::DataError&) {
  }
  if (bmp) destroy_bitmap(bmp);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  for (int bpp : {1, 2, 4}) {
    std::vector<uint8_t> rows(static_cast<size_t>(12 * bpp) * 9);
    for (size_t i = 0; i < rows.size(); i++) rows[i] = static_cast<uint8_t>(i / 5 + (i % 11 == 0 ? i : 0));
    for (bool greedy : {true, false}) {
      testkit::BackgroundBlock b;
      b.image = testkit::background_image_bytes(12 * bpp, 9, rows.data());
      b.greedy = greedy;
      b.store_cap = greedy;
      b.extra_length = greedy ? 0 : 3;
      data::DataWriter w;
      // Undoes the mapping used when reading: 4 bytes per pixel is stored as 3, and 1 + 3 % 4
      // gives 4 again.
      w.u8(static_cast<uint8_t>(bpp - 1));
      testkit::write_lzw_background(w, b);
      sink.add(w.data());
    }
  }
}
