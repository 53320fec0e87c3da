/*
 * Makes sprite images from a seed or from colour values and serialises them: a header, the index
 * of the last slot, then the slots in order. Pixel bytes are written as they stand, so the caller
 * must keep their number in step with the depth and size.
 */
#include "testkit/sprite_writer.h"

#include <cstring>

#include "data/stream.h"
#include "gfx/sprite_cache.h"

namespace testkit {

SpriteImage patterned_sprite(int bpp, int width, int height, unsigned seed) {
  SpriteImage s{bpp, width, height, {}};
  s.pixels.resize(static_cast<size_t>(bpp) * width * height);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : s.pixels) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return s;
}

SpriteImage sprite_from_argb(int width, int height, const std::vector<uint32_t>& argb) {
  SpriteImage s{4, width, height, std::vector<uint8_t>(argb.size() * 4)};
  for (size_t i = 0; i < argb.size(); i++) {
    // The lowest byte goes first: 0x80FF0010 becomes 10 00 FF 80.
    for (int k = 0; k < 4; k++) s.pixels[i * 4 + k] = static_cast<uint8_t>(argb[i] >> (8 * k));
  }
  return s;
}

std::vector<uint8_t> build_sprite_file(const SpriteFileSpec& spec) {
  data::DataWriter w;
  w.i16(static_cast<int16_t>(spec.version));
  w.bytes(gfx::kSpriteFileSignature, 13);
  w.zeros(768);
  int last = spec.last_slot >= 0 ? spec.last_slot : static_cast<int>(spec.slots.size()) - 1;
  w.i16(static_cast<int16_t>(last));
  for (const auto& s : spec.slots) {
    w.i16(static_cast<int16_t>(s.bpp));
    // An empty slot is its zero depth word alone.
    if (s.bpp == 0) continue;
    w.i16(static_cast<int16_t>(s.width));
    w.i16(static_cast<int16_t>(s.height));
    w.bytes(s.pixels);
  }
  return w.data();
}

}  // namespace testkit
