// The structural check the video player runs on an FLI or FLC file before
// the library decodes it, on fuzzed files: it never reads outside the file,
// and what it accepts has a size inside the limits.
#include <cstring>
#include <string>
#include <vector>

#include "gfx/video.h"
#include "support/fuzz_seeds.h"
#include "testkit/flic_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  gfx::FlicInfo info;
  std::string why;
  if (gfx::check_flic(file.data(), file.size(), info, why)) {
    if (info.width < 1 || info.height < 1 || info.width > gfx::kMaxFlicSide || info.height > gfx::kMaxFlicSide)
      __builtin_trap();
  }
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  for (testkit::FlicKind kind : {testkit::FlicKind::fli, testkit::FlicKind::flc}) {
    for (int w : {4, 7}) {
      testkit::FlicSpec s;
      s.kind = kind;
      s.width = w;
      s.height = 3;
      for (int f = 0; f < 3; f++) {
        testkit::FlicPicture p;
        p.pixels.assign(static_cast<size_t>(w * 3), static_cast<uint8_t>(f));
        p.pixels[static_cast<size_t>(f)] = 9;
        if (f != 1) p.palette = testkit::test_flic_palette(f);
        s.frames.push_back(p);
      }
      sink.add(testkit::write_flic(s));
    }
  }
}
