#include "gfx/raw_drawing.h"

#include <allegro.h>

#include <string>

#include "base/not_built.h"
#include "gfx/draw.h"
#include "platform/files.h"

namespace gfx {

int SaveScreenShot(const char* file_name) {
  if (!file_name || !*file_name || !back_buffer) return 0;
  std::string name = file_name;
  if (name.find('.') == std::string::npos) name += ".bmp";
  // Scripts name the file: it may only land in the game's directory.
  if (!platform::is_plain_name(name)) return 0;
  PALETTE pal;
  get_palette(pal);
  return save_bitmap(name.c_str(), back_buffer, pal) == 0 ? 1 : 0;
}

void free_raw_drawing_copy() { QAV_NOT_BUILT("gfx::free_raw_drawing_copy"); }

}  // namespace gfx
