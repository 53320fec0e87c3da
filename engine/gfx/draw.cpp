/*
 * Keeps the state that drawing shares (the draw target, the screen size, the display's colour
 * layout) along with the routines that set and use it. settle_colour_shifts belongs right after a
 * mode change, because colour conversion, palette hand-over and image adaptation read the shifts
 * and depth it leaves behind. Colour numbers become pixel values when they are set, so a stored
 * value fits only targets of that depth. Bitmaps created here pass to the caller, and a failed
 * allocation comes back as null.
 */
#include "gfx/draw.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "data/stream.h"
#include "script/script_memory.h"

namespace gfx {

int screen_width = 0, screen_height = 0;
int gfx_screen_width = 0, gfx_screen_height = 0;
int resolution_multiplier_x = 1, resolution_multiplier_y = 1;
BITMAP* back_buffer = nullptr;
BITMAP* real_screen = nullptr;
BITMAP* letterbox_screen = nullptr;
int text_scale = 1;

BITMAP* draw_target = nullptr;
int draw_colour = 0;
int display_depth = 0;
int fix_16bit_channels = 0;
int channel_reduce_shifts[3] = {3, 2, 3};

const uint32_t standard_colours[kStandardColourCount] = {
    0x000000, 0x0000A0, 0x00A000, 0x00A0A0, 0xA00000, 0xA000A0, 0xA05000, 0xA0A0A0,
    0x505050, 0x5050FF, 0x50FF50, 0x50FFFF, 0xFF5050, 0xFF50FF, 0xFFFF50, 0xFFFFFF,
    // 16 greys, 0x101010 apart
    0x000000, 0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060, 0x707070,
    0x808080, 0x909090, 0xA0A0A0, 0xB0B0B0, 0xC0C0C0, 0xD0D0D0, 0xE0E0E0, 0xF0F0F0,
};

void set_screen_globals(int width, int height, int base_width, int base_height) {
  screen_width = gfx_screen_width = width;
  screen_height = gfx_screen_height = height;
  // Whole-number division: 800 over a base of 320 gives 2, and a screen smaller than the base
  // still gives 1. A base of zero or less also gives 1 instead of dividing by zero.
  resolution_multiplier_x = base_width > 0 ? std::max(1, width / base_width) : 1;
  resolution_multiplier_y = base_height > 0 ? std::max(1, height / base_height) : 1;
}

BITMAP* set_draw_target(BITMAP* target) {
  draw_target = target ? target : screen;
  return draw_target;
}

int colour_number_at_depth(int depth, int number) {
  if (depth == 8 || (number & kRawPixelBit)) return number;
  // Numbers below zero lie outside both tables; they give black.
  if (number < 0) return 0;
  // The table takes precedence over 5:6:5 here: 31 gives the grey 0xF0F0F0, not the full blue that
  // 0x001F would be as a 16-bit pixel.
  if (number < kStandardColourCount) {
    uint32_t c = standard_colours[number];
    return makecol_depth(depth, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
  }
  // getr16 and its fellows decode by the library's 16-bit shifts, so this depends on
  // settle_colour_shifts having forced them to 11/5/0 above 16 bits.
  if (depth > 16) return makecol32(getr16(number), getg16(number), getb16(number));
  // Red and green move down one bit and green loses its lowest: 0x07E0, full green at 5:6:5,
  // becomes 0x03E0, and 0xFFFF becomes 0x7FFF.
  if (depth == 15) return (number & 0x1F) | ((number >> 1) & 0x7FE0);
  return number;
}

int colour_number(int number) {
  int depth = draw_target ? bitmap_color_depth(draw_target) : get_color_depth();
  return colour_number_at_depth(depth, number);
}

void convert_colour_number(int& out, int number) { out = colour_number(number); }

// The conversion uses the target's depth at this moment; after switching to a target of another
// depth the colour has to be set again.
void set_draw_colour(int number) { draw_colour = colour_number(number); }

namespace {

// The 32-bit layout the game's data is read in, and the library's own one,
// which its display driver builds the 8-bit screen's colour table with.
constexpr int kGameShifts32[3] = {16, 8, 0};
// -1 means no layout has been recorded yet.
int library_shifts_32[3] = {-1, -1, -1};
bool shifts_32_forced = false;

bool shifts_32_are(const int (&s)[3]) {
  return _rgb_r_shift_32 == s[0] && _rgb_g_shift_32 == s[1] && _rgb_b_shift_32 == s[2];
}
void set_shifts_32(const int (&s)[3]) {
  _rgb_r_shift_32 = s[0];
  _rgb_g_shift_32 = s[1];
  _rgb_b_shift_32 = s[2];
}

}  // namespace

// The order matters: the library's 32-bit shifts are recorded before they are overwritten, and its
// 16-bit shifts are examined before the branch for deeper modes replaces them. At 32 bits only the
// 16-bit shifts are forced, so shifts_32_forced stays false and show_palette_range swaps nothing.
void settle_colour_shifts(int depth) {
  // The library's layout as the mode left it; when it still holds the forced
  // one from an earlier mode, the one recorded then stays.
  if (!shifts_32_forced || !shifts_32_are(kGameShifts32) || library_shifts_32[0] < 0) {
    library_shifts_32[0] = _rgb_r_shift_32;
    library_shifts_32[1] = _rgb_g_shift_32;
    library_shifts_32[2] = _rgb_b_shift_32;
  }
  shifts_32_forced = false;
  display_depth = depth;
  fix_16bit_channels = 0;
  channel_reduce_shifts[0] = 3;
  channel_reduce_shifts[1] = 2;
  channel_reduce_shifts[2] = 3;
  if (depth == 16 && (_rgb_r_shift_16 != 11 || _rgb_b_shift_16 != 0)) {
    fix_16bit_channels = 1;
    // Green has five bits on such a card, not six, so an 8-bit value drops three bits: 255 becomes
    // 31.
    if (_rgb_r_shift_16 == 10) channel_reduce_shifts[1] = 3;  // a 5:5:5 card in 16-bit mode
  }
  if (depth > 16) {
    _rgb_r_shift_16 = 11;
    _rgb_g_shift_16 = 5;
    _rgb_b_shift_16 = 0;
  }
  if (depth <= 16 || depth == 24) {
    set_shifts_32(kGameShifts32);
    shifts_32_forced = true;
  }
}

void show_palette_range(const RGB* pal, int first, int last, bool wait_for_retrace) {
  first = std::clamp(first, 0, PAL_SIZE - 1);
  last = std::clamp(last, 0, PAL_SIZE - 1);
  if (first > last) return;
  // The library turns the entries into screen colours with its own 32-bit
  // layout; the game's stays in place for everything else.
  const bool swap = shifts_32_forced && library_shifts_32[0] >= 0;
  // The live shifts are saved, not assumed, so the call leaves the layout exactly as it found it.
  const int kept[3] = {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32};
  if (swap) set_shifts_32(library_shifts_32);
  set_palette_range(pal, first, last, wait_for_retrace ? TRUE : FALSE);
  if (swap) set_shifts_32(kept);
}

BITMAP* grab_region(int x1, int y1, int x2, int y2) {
  // Both corners are inclusive, so x1 = x2 = 10 gives width 1; reversed corners also give 1. The
  // 64-bit sum keeps extreme coordinates from overflowing before the size test.
  int64_t w = std::max<int64_t>(1, int64_t{x2} - x1 + 1);
  int64_t h = std::max<int64_t>(1, int64_t{y2} - y1 + 1);
  // The library's sizes are ints; keep the byte count well inside them too.
  if (w > 32768 || h > 32768) return nullptr;
  BITMAP* bmp = create_bitmap(static_cast<int>(w), static_cast<int>(h));
  if (!bmp) return nullptr;
  // blit clips to the source, so parts of the rectangle outside draw_target keep this mask colour
  // and stay transparent in a masked draw.
  clear_to_color(bmp, bitmap_mask_color(bmp));
  if (draw_target) blit(draw_target, bmp, x1, y1, 0, 0, bmp->w, bmp->h);
  return bmp;
}

void draw_bitmap_at(int x, int y, BITMAP* bmp, bool masked) {
  if (!bmp || !draw_target) return;
  if (masked)
    draw_sprite(draw_target, bmp, x, y);
  else
    blit(bmp, draw_target, 0, 0, x, y, bmp->w, bmp->h);
}

RGB* game_palette() {
  static_assert(sizeof(RGB) == 4, "the palette record holds 4 bytes per entry");
  // This points straight into script memory, so edits through it change the record itself and not
  // a copy.
  return reinterpret_cast<RGB*>(script::script_memory().host(script::kPaletteRecordAddress));
}

void set_palette_entry(int index, int red, int green, int blue, PALETTE pal) {
  if (index < 0 || index >= PAL_SIZE) return;
  pal[index].r = static_cast<unsigned char>(red);
  pal[index].g = static_cast<unsigned char>(green);
  pal[index].b = static_cast<unsigned char>(blue);
}

void rotate_palette_range(int first, int last, int direction, PALETTE pal) {
  // The second addition brings negative bounds into range: -1 becomes 255, and 256 becomes 0.
  first = ((first % PAL_SIZE) + PAL_SIZE) % PAL_SIZE;
  last = ((last % PAL_SIZE) + PAL_SIZE) % PAL_SIZE;
  if (first >= last) return;
  if (direction) {
    RGB old = pal[last];
    // The ranges overlap, hence memmove. With first = 1 and last = 3, entries a, b, c become c, a,
    // b; the other direction gives b, c, a.
    std::memmove(&pal[first + 1], &pal[first], sizeof(RGB) * static_cast<size_t>(last - first));
    pal[first] = old;
  } else {
    RGB old = pal[first];
    std::memmove(&pal[first], &pal[first + 1], sizeof(RGB) * static_cast<size_t>(last - first));
    pal[last] = old;
  }
}

int read_short(FILE* f) {
  int lo = fgetc(f);
  // The high byte is not read once the low one has failed, so one test covers both. Bytes FE FF
  // combine to 0xFFFE and come back as -2.
  int hi = lo == EOF ? EOF : fgetc(f);
  if (hi == EOF) throw data::DataError("short read of a 16-bit value");
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

namespace {

int current_display_depth() {
  // Zero means no mode has been settled yet; the depth then comes from the screen, or from the
  // library's setting when there is no screen.
  if (display_depth) return display_depth;
  return screen ? bitmap_color_depth(screen) : get_color_depth();
}

BITMAP* blit_to_depth(BITMAP* src, int depth) {
  BITMAP* out = create_bitmap_ex(depth, src->w, src->h);
  if (out) blit(src, out, 0, 0, 0, 0, src->w, src->h);
  return out;
}

}  // namespace

// Sources of 16 bits or less come back as 15-bit whatever the display's depth; only deeper ones
// look at the display. The result is a new bitmap and the source is left untouched.
BITMAP* convert_bitmap_for_display(BITMAP* src) {
  if (!src) return nullptr;
  int depth = bitmap_color_depth(src);
  if (depth <= 16) {
    if (!_get_vtable(15)) base::shutdown_with_message("unable to get 15-bit bitmap vtable");
    // The loop below reads rows through line pointers as 5:6:5 words, which suits only a 16-bit
    // memory bitmap; other sources go through blit.
    if (depth != 16 || !is_memory_bitmap(src)) return blit_to_depth(src, 15);
    BITMAP* out = create_bitmap_ex(15, src->w, src->h);
    if (!out) return nullptr;
    for (int y = 0; y < src->h; y++) {
      const uint16_t* in = reinterpret_cast<const uint16_t*>(src->line[y]);
      uint16_t* row = reinterpret_cast<uint16_t*>(out->line[y]);
      for (int x = 0; x < src->w; x++) {
        unsigned p = in[x];
        // The scale tables widen each channel to 0..255 and makecol15 packs it again. The mask
        // 0xF81F becomes 255, 0, 255, which is the 15-bit mask colour, so transparency survives.
        row[x] = static_cast<uint16_t>(
            makecol15(_rgb_scale_5[p >> 11], _rgb_scale_6[(p >> 5) & 63], _rgb_scale_5[p & 31]));
      }
    }
    return out;
  }
  int target = current_display_depth();
  // Only a 4-byte source can give up its top byte; a 3-byte source read as
  // 4-byte pixels would run past its rows.
  if (target == 24 && depth == 32 && is_memory_bitmap(src)) {
    if (!_get_vtable(24)) base::shutdown_with_message("unable to get 24-bit bitmap vtable");
    BITMAP* out = create_bitmap_ex(24, src->w, src->h);
    if (!out) return nullptr;
    for (int y = 0; y < src->h; y++) {
      const uint8_t* in = src->line[y];
      uint8_t* row = out->line[y];
      // A pixel 0x00RRGGBB lies in memory as BB GG RR 00, so the first three bytes are the 24-bit
      // pixel.
      for (int x = 0; x < src->w; x++) std::memcpy(row + 3 * x, in + 4 * x, 3);
    }
    return out;
  }
  return blit_to_depth(src, target);
}

// Each channel is widened to 8 bits, cut to the card's width and placed at the card's shift: red
// 31 becomes 255, then 31 again. With an 11/5/0 layout the pixels come out unchanged. Run it once
// per image, since a second pass would read reordered pixels as 5:6:5.
BITMAP* fix_16bit_channel_order(BITMAP* bmp) {
  if (!bmp || bitmap_color_depth(bmp) != 16) return bmp;
  const int rs = channel_reduce_shifts[0], gs = channel_reduce_shifts[1], bs = channel_reduce_shifts[2];
  auto convert = [&](unsigned p) -> unsigned {
    // Masked drawing skips this exact value, so it must not be reordered.
    if (p == 0xF81F) return p;
    return ((static_cast<unsigned>(_rgb_scale_5[p >> 11]) >> rs) << _rgb_r_shift_16) |
           ((static_cast<unsigned>(_rgb_scale_6[(p >> 5) & 63]) >> gs) << _rgb_g_shift_16) |
           ((static_cast<unsigned>(_rgb_scale_5[p & 31]) >> bs) << _rgb_b_shift_16);
  };
  for (int y = 0; y < bmp->h; y++) {
    // Only memory bitmaps have rows that can be written as plain arrays; others go pixel by pixel
    // through the library.
    if (is_memory_bitmap(bmp)) {
      uint16_t* row = reinterpret_cast<uint16_t*>(bmp->line[y]);
      for (int x = 0; x < bmp->w; x++) row[x] = static_cast<uint16_t>(convert(row[x]));
    } else {
      for (int x = 0; x < bmp->w; x++) putpixel(bmp, x, y, static_cast<int>(convert(getpixel(bmp, x, y) & 0xFFFF)));
    }
  }
  return bmp;
}

}  // namespace gfx
