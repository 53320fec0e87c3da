// load_font_file on a fuzzed WFN file, then measuring and drawing every
// character at two text scales.
#include <allegro.h>

#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/allegro_env.h"
#include "testkit/wfn_writer.h"

// Each input is written to a font file, loaded, and used to measure and draw one long string on a
// static canvas. A file that gives no font ends the input early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::start_allegro_headless();
  static BITMAP* canvas = create_bitmap_ex(32, 64, 32);
  const std::string path = fuzz_scratch_dir() + "/font.wfn";
  fuzz_write_file(path, data, size);
  gfx::Font* font = gfx::load_font_file(path.c_str());
  if (!font) return 0;
  gfx::set_draw_target(canvas);
  char text[257];
  // Bytes 1 to 255 in order; at i = 255 the value 256 becomes 0 in a char, so the string already
  // ends at text[255].
  for (int i = 0; i < 256; i++) text[i] = static_cast<char>(i + 1);
  text[256] = 0;
  for (int scale : {1, 2}) {
    gfx::text_scale = scale;
    gfx::text_width(text, font);
    gfx::text_height(text, font);
    // Starting at x = -3 puts the first column left of the canvas, which exercises clipping.
    gfx::draw_text(-3, 1, font, text);
  }
  // The scale is global, so it is put back to 1 before the next input.
  gfx::text_scale = 1;
  gfx::free_font(font);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  sink.add(testkit::build_wfn(testkit::patterned_wfn(6, 8)));
  sink.add(testkit::build_wfn(testkit::patterned_wfn(9, 3)));
  testkit::WfnSpec s;  // every character empty
  sink.add(testkit::build_wfn(s));
}
