/*
 * Recolours and mixes pixels for the drawing library and turns two script tint commands into
 * stored state. The tint and hue blenders share one HSV step, wrapped for 15, 16 and 32 bits.
 * apply_image_tint picks between those two families by luminance and, for a partial amount, lays
 * the tinted picture over the plain one with the translucency blenders. Setting a blender mode
 * changes library-wide state, so a mode has to be installed before the draw that relies on it. The
 * direct 32-bit loops repeat translucent_blender32's arithmetic, so its rounding has to stay the
 * same in all of them.
 */
#include "gfx/blenders.h"

#include <algorithm>

#include <allegro/internal/aintern.h>

#include <cstdint>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "script/play_state.h"

namespace gfx {

namespace {
// The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
void warn_in_debug_mode(const char* text) { base::debug_warning("%s", text); }
}  // namespace

void (*graphics_warning)(const char* text) = warn_in_debug_mode;

namespace {

struct Rgb {
  int r, g, b;
};

// The blender's result: hue and saturation of the colour, the value of the
// pixel less `darken` (at least 0).
Rgb tinted(Rgb colour, Rgb pixel, float darken) {
  // Only h and s of the colour and pv of the pixel are used, so the colour's own brightness has no
  // effect: (200, 0, 0) and (100, 0, 0) tint alike. A grey colour has saturation 0 and gives a
  // grey result.
  float h, s, v, ph, ps, pv;
  rgb_to_hsv(colour.r, colour.g, colour.b, &h, &s, &v);
  rgb_to_hsv(pixel.r, pixel.g, pixel.b, &ph, &ps, &pv);
  // A level above 250 would lift the value past its top and wrap the
  // channels: it stays within 0..1.
  pv -= darken;
  if (pv < 0) pv = 0;
  if (pv > 1) pv = 1;
  Rgb out{};
  hsv_to_rgb(h, s, pv, &out.r, &out.g, &out.b);
  return out;
}

// Level 250 darkens by 0, 125 by 0.5 and 0 by 1, which turns any pixel black; 255 gives -0.02, a
// slight lift.
float tint_darkening(unsigned long n) { return 1.0f - static_cast<float>(n) / 250.0f; }

Rgb rgb15(unsigned long c) {
  int p = static_cast<int>(c & 0xFFFF);
  return {getr15(p), getg15(p), getb15(p)};
}
Rgb rgb16(unsigned long c) {
  int p = static_cast<int>(c & 0xFFFF);
  return {getr16(p), getg16(p), getb16(p)};
}
Rgb rgb32(unsigned long c) {
  int p = static_cast<int>(c & 0xFFFFFFFFul);
  return {getr32(p), getg32(p), getb32(p)};
}
unsigned long alpha32(unsigned long y) { return y & (0xFFul << _rgb_a_shift_32); }
unsigned long pack32(Rgb c, unsigned long y) {
  // The alpha bits that makecol32 sets are cleared first; otherwise they would be ORed with those
  // of y.
  return (static_cast<unsigned long>(makecol32(c.r, c.g, c.b)) & ~(0xFFul << _rgb_a_shift_32) & 0xFFFFFFFFul) |
         alpha32(y);
}

}  // namespace

unsigned long tint_blender15(unsigned long x, unsigned long y, unsigned long n) {
  Rgb c = tinted(rgb15(x), rgb15(y), tint_darkening(n));
  return static_cast<unsigned long>(makecol15(c.r, c.g, c.b));
}
unsigned long tint_blender16(unsigned long x, unsigned long y, unsigned long n) {
  Rgb c = tinted(rgb16(x), rgb16(y), tint_darkening(n));
  return static_cast<unsigned long>(makecol16(c.r, c.g, c.b));
}
unsigned long tint_blender32(unsigned long x, unsigned long y, unsigned long n) {
  return pack32(tinted(rgb32(x), rgb32(y), tint_darkening(n)), y);
}
unsigned long hue_blender15(unsigned long x, unsigned long y, unsigned long) {
  Rgb c = tinted(rgb15(x), rgb15(y), 0);
  return static_cast<unsigned long>(makecol15(c.r, c.g, c.b));
}
unsigned long hue_blender16(unsigned long x, unsigned long y, unsigned long) {
  Rgb c = tinted(rgb16(x), rgb16(y), 0);
  return static_cast<unsigned long>(makecol16(c.r, c.g, c.b));
}
unsigned long hue_blender32(unsigned long x, unsigned long y, unsigned long) {
  return pack32(tinted(rgb32(x), rgb32(y), 0), y);
}

namespace {

// One channel moved from y towards x by weight / 256, rounded towards y.
inline uint32_t blend_channel(uint32_t x, uint32_t y, int shift, int weight) {
  const int xc = static_cast<int>((x >> shift) & 0xFF), yc = static_cast<int>((y >> shift) & 0xFF);
  const int d = xc - yc;
  // The shift works on a positive product because shifting a negative one would round away from y.
  // With x 0, y 3 and weight 129, 387 >> 8 is 1 and the result 2, while -387 >> 8 would be -2 and
  // give 1. The weight is at most 256, so the result lies between y and x and cannot spill into
  // the next channel.
  const int moved = d >= 0 ? (d * weight) >> 8 : -((-d * weight) >> 8);
  return static_cast<uint32_t>(yc + moved) << shift;
}

// translucent_blender32 with the weight already n + 1 (0 for n = 0).
inline uint32_t blend32(uint32_t x, uint32_t y, int weight, int alpha_shift) {
  const uint32_t alpha_mask = 0xFFu << alpha_shift;
  uint32_t out = y & alpha_mask;
  for (int shift = 0; shift < 32; shift += 8)
    if (shift != alpha_shift) out |= blend_channel(x, y, shift, weight);
  return out;
}

}  // namespace

unsigned long translucent_blender32(unsigned long x, unsigned long y, unsigned long n) {
  // The + 1 lets 255 reach x exactly: from 0 towards 255, weight 256 gives 255 but weight 255 only
  // 254. Just the low byte of n counts, so 256 acts as weight 1.
  const int weight = n ? static_cast<int>(n & 0xFF) + 1 : 0;
  return blend32(static_cast<uint32_t>(x), static_cast<uint32_t>(y), weight, _rgb_a_shift_32);
}

void draw_lit_in_place(BITMAP* bmp, int red, int green, int blue, int level) {
  // The mode stays installed after either path. Its alpha is 0 because a lit draw takes its level
  // from the call, not from the mode.
  install_translucent_blenders(red, green, blue, 0);
  if (bitmap_color_depth(bmp) != 32 || !is_memory_bitmap(bmp)) {
    draw_lit_sprite(bmp, bmp, 0, 0, level);
    return;
  }
  // The same pixels as the library's lit draw through translucent_blender32,
  // without a blender call per pixel: the whole screen goes through here
  // every tinted frame.
  const uint32_t colour = static_cast<uint32_t>(makecol32(red, green, blue));
  const uint32_t mask = static_cast<uint32_t>(bitmap_mask_color(bmp));
  const int weight = level ? (level & 0xFF) + 1 : 0;
  const int alpha_shift = _rgb_a_shift_32;
  // The colour and level are fixed, so each channel's result is a table.
  uint32_t table[4][256];
  // Entries are stored already shifted, so four lookups ORed together make a pixel, and the alpha
  // table maps each byte to itself. At level 128 the weight is 129: a channel of 100 under a
  // colour channel of 200 becomes 100 + (12900 >> 8) = 150.
  for (int byte = 0; byte < 4; byte++) {
    const int shift = byte * 8;
    for (uint32_t v = 0; v < 256; v++)
      table[byte][v] = shift == alpha_shift ? v << shift : blend_channel(colour, v << shift, shift, weight);
  }
  for (int y = 0; y < bmp->h; y++) {
    auto* row = reinterpret_cast<uint32_t*>(bmp->line[y]);
    for (int x = 0; x < bmp->w; x++) {
      const uint32_t p = row[x];
      // All 32 bits are compared, so a pixel with the mask's colour but another alpha byte is
      // still changed.
      if (p == mask) continue;
      row[x] = table[0][p & 0xFF] | table[1][(p >> 8) & 0xFF] | table[2][(p >> 16) & 0xFF] | table[3][p >> 24];
    }
  }
}

bool draw_translucent_sprite32(BITMAP* target, BITMAP* sprite, int x, int y, int amount) {
  if (bitmap_color_depth(target) != 32 || bitmap_color_depth(sprite) != 32 || !is_memory_bitmap(target) ||
      !is_memory_bitmap(sprite))
    return false;
  // The clip edges cr and cb are exclusive, like the sprite's far edge. With x -5, a width of 20
  // and cl 0, columns 0..14 are drawn from sprite column 5 on. A sprite wholly outside gives an
  // empty range, and the result is still true.
  const int x1 = std::max(x, target->cl), y1 = std::max(y, target->ct);
  const int x2 = std::min(x + sprite->w, target->cr), y2 = std::min(y + sprite->h, target->cb);
  const int weight = amount ? (amount & 0xFF) + 1 : 0;
  const uint32_t mask = static_cast<uint32_t>(bitmap_mask_color(sprite));
  const int alpha_shift = _rgb_a_shift_32;
  // The faster loop further down has the channel positions 0, 8 and 16 built in, so any other
  // alpha position goes through blend32.
  if (alpha_shift != 24) {
    for (int row = y1; row < y2; row++) {
      const auto* src = reinterpret_cast<const uint32_t*>(sprite->line[row - y]);
      auto* dst = reinterpret_cast<uint32_t*>(target->line[row]);
      for (int col = x1; col < x2; col++) {
        const uint32_t p = src[col - x];
        if (p != mask) dst[col] = blend32(p, dst[col], weight, alpha_shift);
      }
    }
    return true;
  }
  // How far a channel moves for each difference -255..255, as blend_channel
  // works it out.
  int moved[511];
  for (int d = -255; d <= 255; d++) moved[d + 255] = d >= 0 ? (d * weight) >> 8 : -((-d * weight) >> 8);
  for (int row = y1; row < y2; row++) {
    const auto* src = reinterpret_cast<const uint32_t*>(sprite->line[row - y]);
    auto* dst = reinterpret_cast<uint32_t*>(target->line[row]);
    for (int col = x1; col < x2; col++) {
      const uint32_t p = src[col - x];
      if (p == mask) continue;
      const uint32_t q = dst[col];
      const int b = static_cast<int>(q & 0xFF), g = static_cast<int>((q >> 8) & 0xFF), r = static_cast<int>((q >> 16) & 0xFF);
      // Adding 255 turns a difference of -255..255 into an index of 0..510. A move never passes
      // the sprite's channel, so the sums stay within 0..255 and can be joined with OR.
      const int nb = b + moved[static_cast<int>(p & 0xFF) - b + 255];
      const int ng = g + moved[static_cast<int>((p >> 8) & 0xFF) - g + 255];
      const int nr = r + moved[static_cast<int>((p >> 16) & 0xFF) - r + 255];
      dst[col] = (q & 0xFF000000u) | static_cast<uint32_t>(nr) << 16 | static_cast<uint32_t>(ng) << 8 | static_cast<uint32_t>(nb);
    }
  }
  return true;
}

void install_translucent_blenders(int red, int green, int blue, int amount) {
  // The library uses the third function for 24-bit as well as 32-bit bitmaps. The amount reaches
  // the blender as n in a translucent draw.
  set_blender_mode(_blender_trans15, _blender_trans16, translucent_blender32, red, green, blue, amount);
}

void apply_image_tint(BITMAP* source, BITMAP* destination, int red, int green, int blue, int amount,
                      int luminance) {
  const int depth = bitmap_color_depth(source);
  if (depth != bitmap_color_depth(destination) || depth <= 8) {
    if (graphics_warning) graphics_warning("Image tint failed - images must both be hi-color");
    blit(source, destination, 0, 0, 0, 0, source->w, source->h);
    return;
  }
  // 250 is the level at which tint_darkening reaches 0, so from there on the blenders without
  // darkening take over.
  if (luminance < 250) {
    set_blender_mode(tint_blender15, tint_blender16, tint_blender32, red, green, blue, 0);
  } else {
    set_blender_mode(hue_blender15, hue_blender16, hue_blender32, red, green, blue, 0);
  }
  if (amount < 100) {
    // The plain copy has to be in place first: it is the background the translucent draw blends
    // with.
    blit(source, destination, 0, 0, 0, 0, source->w, source->h);
    BitmapPtr work(create_bitmap_ex(depth, source->w, source->h));
    if (!work) return;  // the untinted copy stands
    // Both draws skip mask-colour pixels, so a work bitmap filled with that colour stays
    // transparent wherever the source is.
    clear_to_color(work.get(), bitmap_mask_color(work.get()));
    draw_lit_sprite(work.get(), source, 0, 0, luminance);
    // This replaces the tint mode, so it must follow the lit draw. An amount of 40 becomes 100,
    // and 99 becomes 247.
    install_translucent_blenders(0, 0, 0, amount * 25 / 10);
    draw_trans_sprite(destination, work.get(), 0, 0);
  } else {
    // The destination is wiped before the source is read, so the two must be different bitmaps or
    // the picture is lost.
    clear_to_color(destination, bitmap_mask_color(destination));
    draw_lit_sprite(destination, source, 0, 0, luminance);
  }
}

void SetAmbientTint(int red, int green, int blue, int opacity, int luminance) {
  const auto in = [](int v, int top) { return v >= 0 && v <= top; };
  if (!in(red, 255) || !in(green, 255) || !in(blue, 255) || !in(opacity, 100) || !in(luminance, 100))
    base::shutdown_with_message("!SetTint: invalid parameter. R,G,B must be 0-255, opacity & luminance 0-100");
  if (script::play_state.debug_mode) base::debug_message("Set ambient tint RGB(%d,%d,%d) %d%%", red, green, blue, opacity);
  script::PlayState& s = script::play_state;
  s.ambient_tint_red = red;
  s.ambient_tint_green = green;
  s.ambient_tint_blue = blue;
  s.ambient_tint_level = opacity;
  // Stored on the scale apply_image_tint compares with 250: 50 becomes 125 and 100 becomes 250.
  // The opacity stays a percentage.
  s.ambient_tint_luminance = luminance * 25 / 10;
}

void TintScreen(int red, int green, int blue) {
  const auto in = [](int v) { return v >= 0 && v <= 100; };
  if (!in(red) || !in(green) || !in(blue)) base::shutdown_with_message("!TintScreen: RGB values must be 0-100");
  // Comes before the test for zeros, so switching the tint off redraws the screen too.
  dirty_all();
  if (red == 0 && green == 0 && blue == 0) {
    // Packed tints are never negative, so -1 cannot be mistaken for one.
    script::play_state.screen_tint = -1;
    return;
  }
  // Each part is at most 250 and fits its byte: (100, 0, 50) gives 250 | 0 << 8 | 125 << 16 =
  // 8192250.
  script::play_state.screen_tint = (red * 25 / 10) | (green * 25 / 10) << 8 | (blue * 25 / 10) << 16;
}

}  // namespace gfx
