// The drawing layer: the one draw target every drawing routine draws on, the
// screen globals, game colour numbers at every depth, palette edits, and the
// adaptation of hi-colour images to a display of another depth or 16-bit
// channel layout. Everything runs on the main stack.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace gfx {

// Owns a bitmap and destroys it through the library.
struct BitmapDeleter {
  void operator()(BITMAP* b) const {
    if (b) destroy_bitmap(b);
  }
};
using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;

// ---- Screen globals: set by start-up when the mode is set, and by the
// letterbox switch of each room entry.
extern int screen_width, screen_height;          // the game screen in pixels
extern int gfx_screen_width, gfx_screen_height;  // the copy the mouse layer and dialogs use
extern int resolution_multiplier_x, resolution_multiplier_y;
extern BITMAP* back_buffer;       // the frame is composed here (owned by start-up)
extern BITMAP* real_screen;       // the library's display bitmap
extern BITMAP* letterbox_screen;  // sub-bitmap of it for a mode taller than the game
extern int text_scale;            // size factor of bitmap-font text

// Sets the screen size, its copy and the multipliers (screen size over the
// game's base size, at least 1).
void set_screen_globals(int width, int height, int base_width, int base_height);

// A place or width a script gives in game units, at multiplier m, held
// within 2^24 screen pixels: any int scales without overflow, and what is
// that far off is only clipped.
constexpr int kFarScriptPlace = 1 << 24;
inline int scaled_script_place(int32_t v, int m) {
  const int64_t p = static_cast<int64_t>(v) * m;
  return static_cast<int>(p < -kFarScriptPlace ? -kFarScriptPlace : p > kFarScriptPlace ? kFarScriptPlace : p);
}

// ---- The draw target. Never null: selecting null selects the display.
extern BITMAP* draw_target;
BITMAP* set_draw_target(BITMAP* target);

// Switches the draw target for a scope and puts the previous one back.
class DrawTargetGuard {
 public:
  explicit DrawTargetGuard(BITMAP* target) : saved_(draw_target) { set_draw_target(target); }
  ~DrawTargetGuard() { draw_target = saved_; }
  DrawTargetGuard(const DrawTargetGuard&) = delete;
  DrawTargetGuard& operator=(const DrawTargetGuard&) = delete;

 private:
  BITMAP* saved_;
};

// ---- Colours.
// A game colour number: at 8 bits a palette index; a number with this bit set
// is already a pixel value; else 0..31 index standard_colours and 32 and above
// are 16-bit 5:6:5 colours.
constexpr int kRawPixelBit = 0x40000000;
constexpr int kStandardColourCount = 32;
extern const uint32_t standard_colours[kStandardColourCount];  // 0xRRGGBB

// The pixel value of a colour number at colour depth `depth`.
int colour_number_at_depth(int depth, int number);
// The pixel value for the depth of draw_target.
int colour_number(int number);
void convert_colour_number(int& out, int number);

extern int draw_colour;  // pixel value of rectangles, lines and frames
void set_draw_colour(int number);

// ---- The display's colour layout, settled once when the mode is set.
extern int display_depth;  // colour depth of the mode that was set
// Set when the display runs at 16 bits and its layout is not red at bit 11
// with blue at bit 0; 16-bit sprites are then rewritten in its order.
extern int fix_16bit_channels;
// Right shifts that reduce 8-bit channels to the card's red, green, blue widths.
extern int channel_reduce_shifts[3];
// Called by start-up right after the mode is set. Records the depth, settles
// fix_16bit_channels from the library's 16-bit shifts at a 16-bit mode, and
// forces the layouts game colour numbers and sprite data are read in: the
// 16-bit shifts to 11/5/0 above 16 bits, the 32-bit shifts to 16/8/0 at 16
// bits or less and at 24 bits (where the 32-bit layout would otherwise stay
// the library's default and swap red and blue).
void settle_colour_shifts(int depth);
// Hands entries first..last of `pal` to the library as the display's palette
// (optionally at the next retrace). Every palette the screen shows goes
// through here: the library builds an 8-bit screen's colour table under its
// own 32-bit layout, which is put in place for the call and the forced one
// after it.
void show_palette_range(const RGB* pal, int first, int last, bool wait_for_retrace = false);

// ---- Bitmaps.
// A copy of the rectangle (x1, y1)-(x2, y2) of draw_target, each side at least
// one pixel, in the library's current colour depth; null when it cannot be
// allocated. The caller owns it.
BITMAP* grab_region(int x1, int y1, int x2, int y2);
// Draws `bmp` at (x, y) on draw_target: masked skips mask-colour pixels, else
// an opaque copy (converting the depth).
void draw_bitmap_at(int x, int y, BITMAP* bmp, bool masked);

// ---- Palettes.
// The game palette: the 256 entries of the "palette" record that scripts
// see, red, green and blue 0..63 and a filler byte each, at its fixed place
// in script memory.
RGB* game_palette();
// Sets entry `index` (0..255; others are ignored), leaving its filler byte.
void set_palette_entry(int index, int red, int green, int blue, PALETTE pal);
// Bounds are taken modulo 256. Direction non-zero: entries first..last-1 move
// up one place and the old entry last goes to first; zero: entries
// first+1..last move down one place and the old entry first goes to last.
// A range whose first bound is not below its last moves nothing.
void rotate_palette_range(int first, int last, int direction, PALETTE pal);

// A signed 16-bit little-endian value; a short read is a DataError.
int read_short(FILE* f);

// ---- Adapting images to the display.
// A copy of a game-depth image in the display's depth: a 16-bit image becomes
// 15-bit through the library's channel tables, a 32-bit image on a 24-bit
// display is packed byte for byte, anything else goes through the library's
// converting blit. Null when no bitmap can be allocated. The caller frees the
// source.
BITMAP* convert_bitmap_for_display(BITMAP* src);
// Rewrites a 16-bit bitmap from 5:6:5 into the card's layout, in place; the
// mask colour stays. Returns the bitmap.
BITMAP* fix_16bit_channel_order(BITMAP* bmp);

}  // namespace gfx
