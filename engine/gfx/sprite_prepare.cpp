// Preparing a sprite once when it is loaded: resolution scaling, conversion to
// the display's colour depth, the 16-bit channel fix and alpha stripping.
#include <cstring>

#include "base/fatal.h"
#include "gfx/sprite_cache.h"

namespace gfx {

namespace {

const char kNoSpriteMemory[] = "Not enough memory to load sprite graphics";

// A copy in another depth through the library's converting blit.
BITMAP* converted_copy(BITMAP* src, int depth) {
  BITMAP* dst = create_bitmap_ex(depth, src->w, src->h);
  if (dst) blit(src, dst, 0, 0, 0, 0, src->w, src->h);
  return dst;
}

}  // namespace

void scaled_sprite_size(int n, int width, int height, int& out_width, int& out_height) {
  int mx = resolution_multiplier_x, my = resolution_multiplier_y;
  bool hires = n >= 0 && n < kMaxSprites && (sprite_flags()[n] & SPRITE_HIRES);
  if (!hires) {
    out_width = width * mx;
    out_height = height * my;
  } else if (mx == 2) {
    // Drawn for the doubled resolution already.
    out_width = width;
    out_height = height;
  } else {
    out_width = (width / 2) * mx;
    out_height = (height / 2) * my;
    if (out_width < 1) out_width = 1;
    if (out_height < 1) out_height = 1;
  }
}

BITMAP* convert_sprite_depth_with_alpha(BITMAP* src) {
  if (!src || bitmap_color_depth(src) != 32) return nullptr;
  int depth = sprite_display_depth();
  BITMAP* dst = create_bitmap_ex(depth, src->w, src->h);
  if (!dst) return nullptr;
  int mask = bitmap_mask_color(dst);
  for (int y = 0; y < src->h; y++) {
    const uint8_t* row = src->line[y];
    for (int x = 0; x < src->w; x++) {
      uint32_t p;
      std::memcpy(&p, row + 4 * x, 4);
      int v = mask;
      // Alpha is cut to one bit: the top bit set means visible.
      if (p & 0x80000000u) {
        v = depth == 24 ? static_cast<int>(p & 0xFFFFFFu)
                        : makecol_depth(depth, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
      putpixel(dst, x, y, v);
    }
  }
  return dst;
}

void initialize_sprite(SpriteCache& cache, int n) {
  if (!cache.in_range(n) || !cache.images[n]) base::shutdown_with_message("initialize_sprite: no sprite in that slot");
  base::ProgressGuard progress(4300);
  uint8_t& flags = sprite_flags()[n];
  // Stripped on an earlier load: strip it the same way again.
  if (flags & SPRITE_ALPHA_STRIPPED) flags |= SPRITE_ALPHA;

  BITMAP* bmp = cache.images[n];
  int width, height;
  scaled_sprite_size(n, bmp->w, bmp->h, width, height);
  if (width != bmp->w || height != bmp->h) {
    BITMAP* scaled = create_bitmap_ex(bitmap_color_depth(bmp), width, height);
    if (!scaled) base::shutdown_with_message(kNoSpriteMemory);
    clear_to_color(scaled, bitmap_mask_color(scaled));
    stretch_sprite(scaled, bmp, 0, 0, width, height);
    destroy_bitmap(bmp);
    bmp = scaled;
  }
  cache.images[n] = bmp;
  sprite_width[n] = bmp->w;
  sprite_height[n] = bmp->h;

  int display = sprite_display_depth();
  int depth = bitmap_color_depth(bmp);
  int game = game_colour_depth();
  // Only 32-bit images carry an alpha channel.
  bool alpha = (flags & SPRITE_ALPHA) && depth == 32;
  BITMAP* converted = nullptr;
  bool convert = false;
  if ((depth > 16 && display <= 16) || (depth == 16 && display > 16)) {
    convert = true;
    converted = alpha ? convert_sprite_depth_with_alpha(bmp) : converted_copy(bmp, display);
  } else if (game != display && depth == game && depth > 8) {
    // A game-depth image on a display of another depth of its class.
    convert = true;
    converted = alpha ? convert_sprite_depth_with_alpha(bmp) : convert_bitmap_for_display(bmp);
  }
  if (convert) {
    if (!converted) base::shutdown_with_message(kNoSpriteMemory);
    destroy_bitmap(bmp);
    bmp = converted;
    cache.images[n] = bmp;
  }

  if (fix_16bit_channels && bitmap_color_depth(bmp) == 16) fix_16bit_channel_order(bmp);
  // Alpha channels are used on 32-bit displays only.
  if (display < 32 && (flags & SPRITE_ALPHA)) {
    flags = static_cast<uint8_t>((flags & ~SPRITE_ALPHA) | SPRITE_ALPHA_STRIPPED);
  }
}

}  // namespace gfx
