// The TrueType font renderer: faces opened from memory through FreeType, text
// measured and drawn onto bitmaps in one colour or anti-aliased. Every glyph
// is rasterised once per pixel size into a 1-bit and an 8-bit coverage map
// kept in the font's cache, then plotted through the graphics library.
#pragma once

#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

struct GlyphCacheEntry {
  int cached = 0;
  int mono_width = 0, mono_rows = 0;
  int grey_width = 0, grey_rows = 0;
  int mono_left = 0, mono_top = 0;
  int grey_left = 0, grey_top = 0;
  int advance_x = 0, advance_y = 0;  // whole pixels
  int mono_valid = 0, grey_valid = 0;
  std::vector<uint8_t> mono_bitmap;  // width x rows, non-zero = ink
  std::vector<uint8_t> grey_bitmap;  // width x rows, coverage 0..255
};

struct TrueTypeFont {
  FT_Face face = nullptr;
  int pixel_size = 0;
  int requested_size = 0;  // the size last set successfully
  int ascender = 0;        // whole pixels at the current size
  std::vector<uint8_t> font_data;  // the renderer's own copy, read by the face
  int font_data_size = 0;
  int char_spacing = 0;       // extra pixels after each glyph with an advance
  int fixed_size_count = -1;  // -1 for a scalable face
  std::vector<GlyphCacheEntry> glyph_cache;  // one per glyph of the face
  std::vector<int> fixed_sizes;              // fixed heights, then -1
};

constexpr int kMaxCharSpacing = 4096;

// Once per run: 0 or FreeType's error; later calls return 0.
int ttf_init();
void ttf_exit();

// A font over a copy of `size` bytes; null on any failure.
TrueTypeFont* ttf_load_font_from_mem(const void* data, size_t size);
void ttf_destroy_font(TrueTypeFont* font);  // null is ignored
// 0 when set (or already the size), -1 when refused; a refused size leaves
// the previous one in force.
int ttf_set_font_size(TrueTypeFont* font, int pixel_height);
// Clamped to 0..4096.
void ttf_set_char_spacing(TrueTypeFont* font, int spacing);
int ttf_text_height(const TrueTypeFont* font);
int ttf_text_length(TrueTypeFont* font, const char* text);

// The background of ttf_textout and ttf_textout_aa: -1 transparent, else a
// pixel value of the destination's depth. Returns the previous one.
extern int ttf_background_colour;
int ttf_text_mode(int colour);

// (x, y) is the top-left corner of the line; the baseline is y + ascender.
// Colour and background are pixel values of the bitmap's depth.
void ttf_textout(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour);
void ttf_textout_aa(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour);
void ttf_textout_ex(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour, int background);
void ttf_textout_aa_ex(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour,
                       int background);

// The glyph index of a character: through the face's character map when it
// has one, else the code itself. -1 when the index lies beyond the face's
// glyphs (such a character draws nothing and has no advance).
int ttf_glyph_index(const TrueTypeFont* font, unsigned char code);
void ttf_cache_glyph(TrueTypeFont* font, int glyph_index);
void ttf_uncache_glyphs(TrueTypeFont* font);

}  // namespace gfx
