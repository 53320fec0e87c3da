// The TrueType renderer on a fuzzed font file: load from memory, a few sizes,
// measuring and drawing in both forms. Seeded with a DejaVu face.
#include <allegro.h>

#include "data/stream.h"
#include "gfx/ttf.h"
#include "support/fuzz_seeds.h"
#include "testkit/allegro_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::start_allegro_headless();
  static BITMAP* canvas = create_bitmap_ex(32, 96, 32);
  gfx::TrueTypeFont* font = gfx::ttf_load_font_from_mem(data, size);
  if (!font) return 0;
  static const char text[] = "Ag\xE9 \x01\xFF~";
  for (int px : {7, 16}) {
    if (gfx::ttf_set_font_size(font, px) != 0) continue;
    gfx::ttf_text_length(font, text);
    gfx::ttf_textout_ex(canvas, font, text, 2, 2, 0xFFFFFF, -1);
    gfx::ttf_textout_aa_ex(canvas, font, text, -4, 3, 0xFF8000, 0x102030);
    gfx::ttf_textout_aa_ex(canvas, font, text, 1, 0, 0xFF8000, -1);
  }
  gfx::ttf_destroy_font(font);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  std::vector<uint8_t> face;
  if (data::read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf", face)) sink.add(face);
  sink.add(std::string("\x00\x01\x00\x00", 4));
}
