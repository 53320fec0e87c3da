// The structural check the video player runs on an FLI or FLC file before
// the library decodes it, on fuzzed files: it never reads outside the file,
// what it accepts has a size inside the limits, and every file it accepts is
// then decoded frame by frame by the library, as the player does. The
// library's FLI player starts a timer, so this target runs on a virtual X
// display.
#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/video.h"
#include "support/fuzz_seeds.h"
#include "testkit/flic_writer.h"

namespace {

void start_library() {
  static bool started = false;
  if (started) return;
  if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0 || install_timer() != 0) {
    std::fprintf(stderr, "fuzz_flic: the library needs a display for its FLI timer (run on a virtual X display)\n");
    __builtin_trap();
  }
  started = true;
}

// The library's decoder over the whole animation, from memory.
void decode(const std::vector<uint8_t>& file) {
  if (open_memory_fli(const_cast<uint8_t*>(file.data())) != FLI_OK) return;
  int result = FLI_OK;
  while ((result = next_fli_frame(0)) == FLI_OK) reset_fli_variables();
  close_fli();
}

std::vector<uint8_t> animation(testkit::FlicKind kind, int w, bool odd_chunks) {
  testkit::FlicSpec s;
  s.kind = kind;
  s.width = w;
  s.height = 3;
  s.odd_chunks = odd_chunks;
  s.stamp_bytes = odd_chunks ? 3 : 0;
  for (int f = 0; f < 3; f++) {
    testkit::FlicPicture p;
    p.pixels.assign(static_cast<size_t>(w * 3), static_cast<uint8_t>(f));
    p.pixels[static_cast<size_t>(f)] = 9;
    if (f != 1) p.palette = testkit::test_flic_palette(f);
    s.frames.push_back(p);
  }
  return testkit::write_flic(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  gfx::FlicInfo info;
  std::string why;
  if (gfx::check_flic(file.data(), file.size(), info, why)) {
    if (info.width < 1 || info.height < 1 || info.width > gfx::kMaxFlicSide || info.height > gfx::kMaxFlicSide)
      __builtin_trap();
    start_library();
    decode(file);
  }
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  for (testkit::FlicKind kind : {testkit::FlicKind::fli, testkit::FlicKind::flc})
    for (int w : {4, 7})
      for (bool odd : {false, true}) sink.add(animation(kind, w, odd));
}
