// Writes sprite files ("mwsprset.spr") of versions 1 to 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct SpriteImage {
  int bpp = 0;  // 0: an empty slot
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top first, width x bpp bytes each
};

// A sprite whose pixel bytes follow from `seed`, so that two sprites differ.
SpriteImage patterned_sprite(int bpp, int width, int height, unsigned seed);
// A 32-bit sprite from 0xAARRGGBB values.
SpriteImage sprite_from_argb(int width, int height, const std::vector<uint32_t>& argb);

struct SpriteFileSpec {
  int version = 4;
  int last_slot = -1;  // -1: the last slot given
  std::vector<SpriteImage> slots;
};

std::vector<uint8_t> build_sprite_file(const SpriteFileSpec& spec);

}  // namespace testkit
