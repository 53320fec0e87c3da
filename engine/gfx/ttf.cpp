/*
 * Turns strings into pixels through a cache of rasterised glyphs held in each font. Loading starts
 * FreeType on demand, copies the font bytes and sets a first size. Measuring and drawing then map
 * each byte of the text to a glyph index, fill that glyph's cache entry on first use and move a
 * pen by its advance. Drawing hands each entry to a callback that plots either the mono or the
 * grey map. A change of size empties the cache. Fonts have to be destroyed before ttf_exit,
 * because closing the FreeType library also frees the faces still open in it.
 */
#include "gfx/ttf.h"

#include FT_GLYPH_H

#include <algorithm>
#include <cstring>
#include <new>

namespace gfx {

namespace {

FT_Library ft_library = nullptr;
// Set only after FreeType has started, so a failed start is tried again by the next ttf_init or
// font load.
bool ft_initialised = false;

}  // namespace

int ttf_background_colour = 0;

int ttf_init() {
  if (ft_initialised) return 0;
  FT_Error err = FT_Init_FreeType(&ft_library);
  if (err) return err;
  ft_initialised = true;
  return 0;
}

void ttf_exit() {
  if (!ft_initialised) return;
  FT_Done_FreeType(ft_library);
  ft_library = nullptr;
  ft_initialised = false;
}

TrueTypeFont* ttf_load_font_from_mem(const void* data, size_t size) {
  // The upper limit is there because the size is also kept in an int and passed as an FT_Long,
  // which is 32 bits wide on some platforms.
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) return nullptr;
  if (ttf_init() != 0) return nullptr;
  TrueTypeFont* font = new (std::nothrow) TrueTypeFont;
  if (!font) return nullptr;
  try {
    // FreeType does not copy a memory face, it reads from this buffer for as long as the face is
    // open. The vector must therefore not be changed or freed before FT_Done_Face.
    font->font_data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  } catch (const std::bad_alloc&) {
    delete font;
    return nullptr;
  }
  font->font_data_size = static_cast<int>(size);
  if (FT_New_Memory_Face(ft_library, font->font_data.data(), static_cast<FT_Long>(size), 0, &font->face)) {
    delete font;
    return nullptr;
  }
  FT_Face face = font->face;
  const bool scalable = FT_IS_SCALABLE(face);
  font->fixed_size_count = scalable ? -1 : face->num_fixed_sizes;
  // One empty entry per glyph; the length of this vector is also the bound that ttf_glyph_index
  // checks against. The max keeps a negative count from turning into a huge size_t.
  font->glyph_cache.resize(static_cast<size_t>(std::max<FT_Long>(0, face->num_glyphs)));
  // A scalable face starts at 8 pixels, a face with bitmap sizes only starts at the first height
  // it offers.
  int initial = 8;
  if (!scalable) {
    for (int i = 0; i < face->num_fixed_sizes; i++) font->fixed_sizes.push_back(face->available_sizes[i].height);
    if (!font->fixed_sizes.empty()) initial = font->fixed_sizes[0];
  }
  font->fixed_sizes.push_back(-1);
  ttf_set_font_size(font, initial);
  font->char_spacing = 0;
  return font;
}

void ttf_destroy_font(TrueTypeFont* font) {
  if (!font) return;
  ttf_uncache_glyphs(font);
  // The face goes first, since it still refers to font_data, which is freed with the struct.
  if (font->face) FT_Done_Face(font->face);
  delete font;
}

int ttf_set_font_size(TrueTypeFont* font, int pixel_height) {
  if (!font) return -1;
  // Asking for the current size keeps the glyphs already cached.
  if (pixel_height == font->pixel_size) return 0;
  if (pixel_height <= 0) return -1;
  if (FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(pixel_height))) {
    // Put the last good size back in force.
    if (font->requested_size > 0) FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(font->requested_size));
    return -1;
  }
  // Cached bitmaps and advances belong to the old size, so they are dropped only once the new one
  // has been accepted.
  ttf_uncache_glyphs(font);
  font->pixel_size = font->requested_size = pixel_height;
  // FreeType gives the metric in 64ths of a pixel: an ascender of 850 becomes 850 >> 6 = 13 whole
  // pixels.
  font->ascender = static_cast<int>(font->face->size->metrics.ascender >> 6);
  return 0;
}

void ttf_set_char_spacing(TrueTypeFont* font, int spacing) {
  // Spacing is added while measuring and drawing and is not part of a cache entry, so changing it
  // leaves the cache valid.
  if (font) font->char_spacing = std::clamp(spacing, 0, kMaxCharSpacing);
}

int ttf_text_height(const TrueTypeFont* font) { return font ? font->pixel_size : 0; }

int ttf_text_mode(int colour) {
  int old = ttf_background_colour;
  ttf_background_colour = colour;
  return old;
}

// The font must not be null here, unlike in the other calls. FreeType answers 0 for a character
// the map lacks, and 0 is a valid index, so such a character is drawn with the face's glyph 0.
int ttf_glyph_index(const TrueTypeFont* font, unsigned char code) {
  FT_UInt index = font->face->charmap ? FT_Get_Char_Index(font->face, code) : code;
  if (index >= font->glyph_cache.size()) return -1;
  return static_cast<int>(index);
}

void ttf_uncache_glyphs(TrueTypeFont* font) {
  if (!font) return;
  for (GlyphCacheEntry& e : font->glyph_cache) {
    // A fresh entry drops the bitmaps and clears `cached`, so the next use rasterises again. The
    // vector keeps its length.
    if (e.cached) e = GlyphCacheEntry{};
  }
}

namespace {

// The rows of a FreeType bitmap top to bottom, whichever way its pitch runs.
const uint8_t* bitmap_row(const FT_Bitmap& b, int r) {
  if (b.pitch >= 0) return b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
  // With a negative pitch the last row comes first in the buffer: for 10 rows and a pitch of -4,
  // row 0 starts at byte 36 and row 9 at byte 0.
  return b.buffer + static_cast<ptrdiff_t>(static_cast<int>(b.rows) - 1 - r) * -b.pitch;
}

// A copy of `glyph` as a bitmap glyph in `mode`; null when FreeType cannot.
FT_BitmapGlyph render_copy(FT_Glyph glyph, FT_Render_Mode mode) {
  FT_Glyph copy = nullptr;
  if (FT_Glyph_Copy(glyph, &copy)) return nullptr;
  // The conversion replaces the copy and frees its outline, which is why the caller's glyph is
  // copied first: it is rendered a second time in the other mode. When it fails the copy is still
  // ours to free.
  if (copy->format != FT_GLYPH_FORMAT_BITMAP && FT_Glyph_To_Bitmap(&copy, mode, nullptr, 1)) {
    FT_Done_Glyph(copy);
    return nullptr;
  }
  return reinterpret_cast<FT_BitmapGlyph>(copy);
}

// Renders a copy of `glyph` in `mode` and, when FreeType hands back the
// pixel mode wanted, stores its size, bearings and one byte per pixel made by
// `pixel` from the row. 1 when stored, 0 when there is no such bitmap.
template <typename Pixel>
int store_rendering(FT_Glyph glyph, FT_Render_Mode mode, FT_Pixel_Mode wanted, int& width, int& rows, int& left,
                    int& top, std::vector<uint8_t>& out, Pixel pixel) {
  FT_BitmapGlyph g = render_copy(glyph, mode);
  if (!g) return 0;
  const FT_Bitmap& b = g->bitmap;
  // A glyph that was a bitmap from the start keeps its own pixel mode whatever was asked for, so
  // it may fill just one of the two maps. The outputs are then left as they were.
  const bool ok = b.pixel_mode == wanted;
  if (ok) {
    width = static_cast<int>(b.width);
    rows = static_cast<int>(b.rows);
    left = g->left;
    top = g->top;
    // Rows are packed without the padding of FreeType's pitch, so pixel (c, r) is at r * width +
    // c.
    out.resize(static_cast<size_t>(b.width) * b.rows);
    for (int r = 0; r < rows; r++) {
      const uint8_t* src = bitmap_row(b, r);
      uint8_t* dst = out.data() + static_cast<size_t>(r) * b.width;
      for (int c = 0; c < width; c++) dst[c] = pixel(b, src, c);
    }
  }
  FT_Done_Glyph(reinterpret_cast<FT_Glyph>(g));
  return ok ? 1 : 0;
}

}  // namespace

void ttf_cache_glyph(TrueTypeFont* font, int glyph_index) {
  if (!font || glyph_index < 0 || static_cast<size_t>(glyph_index) >= font->glyph_cache.size()) return;
  GlyphCacheEntry& e = font->glyph_cache[static_cast<size_t>(glyph_index)];
  if (e.cached) return;
  e = GlyphCacheEntry{};
  e.cached = 1;  // a glyph FreeType refuses stays empty: nothing drawn, no advance
  FT_Face face = font->face;
  // This fills the face's single glyph slot, which the next load overwrites; FT_Get_Glyph takes a
  // separate object out of it.
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph_index), FT_LOAD_DEFAULT)) return;
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph)) return;

  e.mono_valid = store_rendering(glyph, FT_RENDER_MODE_MONO, FT_PIXEL_MODE_MONO, e.mono_width, e.mono_rows,
                                 e.mono_left, e.mono_top, e.mono_bitmap,
                                 [](const FT_Bitmap&, const uint8_t* row, int c) {
                                   // Eight pixels share a byte, the leftmost in the highest bit:
                                   // column 10 tests byte 1 with mask 0x20. The masked bit is
                                   // stored as it is, so ink is any non-zero value.
                                   return static_cast<uint8_t>(row[c >> 3] & (0x80 >> (c & 7)));
                                 });
  e.grey_valid = store_rendering(glyph, FT_RENDER_MODE_NORMAL, FT_PIXEL_MODE_GRAY, e.grey_width, e.grey_rows,
                                 e.grey_left, e.grey_top, e.grey_bitmap,
                                 [](const FT_Bitmap& b, const uint8_t* row, int c) {
                                   // Fewer than 256 levels are stretched to the full range; the
                                   // factor is kept in a byte, as the cache has always stored it.
                                   const uint8_t factor = b.num_grays > 0 ? static_cast<uint8_t>(256 / b.num_grays) : 1;
                                   return factor == 1 ? row[c] : static_cast<uint8_t>(row[c] * factor);
                                 });
  // Stored whether or not a rendering succeeded, so a glyph without a picture still moves the pen.
  // The shift drops the 64ths.
  e.advance_x = static_cast<int>(face->glyph->advance.x >> 6);
  e.advance_y = static_cast<int>(face->glyph->advance.y >> 6);
  FT_Done_Glyph(glyph);
}

// Measuring fills the cache as a side effect. Spacing follows the last glyph too: three glyphs
// advancing 7 with a spacing of 2 measure 27.
int ttf_text_length(TrueTypeFont* font, const char* text) {
  if (!font || !text) return 0;
  int width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    int g = ttf_glyph_index(font, *p);
    if (g < 0) continue;
    ttf_cache_glyph(font, g);
    const GlyphCacheEntry& e = font->glyph_cache[static_cast<size_t>(g)];
    if (e.advance_x) width += e.advance_x + font->char_spacing;
  }
  return width;
}

namespace {

// The walk shared by both drawing forms: clipping, the background box, then
// each glyph handed to `plot` with its pen position.
template <typename Plot>
void walk_text(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int background, Plot plot) {
  if (!bmp || !font || !text) return;
  // Skips a line wholly above, below or right of the clip area. One starting left of it has to be
  // walked, as later glyphs may reach inside.
  if (y + font->pixel_size < bmp->ct || y >= bmp->cb || x >= bmp->cr) return;
  if (background >= 0) {
    const int len = ttf_text_length(font, text);
    // The corners are inclusive, hence the -1: a length of 27 at x = 10 fills columns 10 to 36.
    rectfill(bmp, x, y, x + len - 1, y + font->pixel_size - 1, background);
  }
  acquire_bitmap(bmp);
  // The walk ends once the pen reaches the right clip edge.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && x < bmp->cr; p++) {
    int g = ttf_glyph_index(font, *p);
    if (g < 0) continue;
    ttf_cache_glyph(font, g);
    const GlyphCacheEntry& e = font->glyph_cache[static_cast<size_t>(g)];
    plot(e, x, y + font->ascender);
    if (e.advance_x) x += e.advance_x + font->char_spacing;
    if (e.advance_y) y += e.advance_y + font->char_spacing;
  }
  release_bitmap(bmp);
}

}  // namespace

void ttf_textout_ex(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour, int background) {
  walk_text(bmp, font, text, x, y, background, [&](const GlyphCacheEntry& e, int pen_x, int baseline) {
    if (!e.mono_valid) return;
    for (int r = 0; r < e.mono_rows; r++) {
      const uint8_t* row = &e.mono_bitmap[static_cast<size_t>(r) * e.mono_width];
      // The bearings place the map around the pen: with the pen at 50, a left of 1, a baseline of
      // 40 and a top of 12, its first pixel lands at (51, 28).
      for (int c = 0; c < e.mono_width; c++)
        if (row[c]) putpixel(bmp, pen_x + e.mono_left + c, baseline - e.mono_top + r, colour);
    }
  });
}

void ttf_textout_aa_ex(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour,
                       int background) {
  if (!bmp) return;
  const int depth = bitmap_color_depth(bmp);
  int ramp[256];
  // With a known background the mix depends on coverage alone, so it is worked out once and no
  // pixel has to be read back. The ramp stays unset otherwise, and the plot below reads it under
  // the same test.
  if (background >= 0) {
    // 256 steps from the background (0) towards the colour.
    const int fr = getr_depth(depth, colour), fg = getg_depth(depth, colour), fb = getb_depth(depth, colour);
    const int br = getr_depth(depth, background), bg = getg_depth(depth, background),
              bb = getb_depth(depth, background);
    // The extra 1 makes up for the ramp ending at 255 and not 256: from 100 to 200 the step is 101
    // and entry 255 gives (25600 + 25755) >> 8 = 200, where a step of 100 would stop at 199.
    auto step = [](int f, int b) { return f == b ? 0 : f - b + 1; };
    const int sr = step(fr, br), sg = step(fg, bg), sb = step(fb, bb);
    for (int i = 0; i < 256; i++)
      ramp[i] = makecol_depth(depth, (br * 256 + i * sr) >> 8, (bg * 256 + i * sg) >> 8, (bb * 256 + i * sb) >> 8);
  }
  // An 8-bit bitmap has no blender: partial coverage there is drawn solid
  // from half coverage up.
  const bool blend = depth > 8;
  bool translucent = false;  // the library's drawing mode now in force
  auto solid = [&]() {
    if (translucent) drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
    translucent = false;
  };
  walk_text(bmp, font, text, x, y, background, [&](const GlyphCacheEntry& e, int pen_x, int baseline) {
    if (!e.grey_valid) return;
    for (int r = 0; r < e.grey_rows; r++) {
      const uint8_t* row = &e.grey_bitmap[static_cast<size_t>(r) * e.grey_width];
      const int py = baseline - e.grey_top + r;
      for (int c = 0; c < e.grey_width; c++) {
        const int coverage = row[c];
        if (!coverage) continue;
        const int px = pen_x + e.grey_left + c;
        if (background >= 0) {
          putpixel(bmp, px, py, ramp[coverage]);
        } else if (coverage == 255 || (!blend && coverage >= 128)) {
          // Without this a fully covered pixel would still go through the blender left by the
          // partly covered one before it.
          solid();
          putpixel(bmp, px, py, colour);
        } else if (blend) {
          if (!translucent) drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
          translucent = true;
          // Coverage serves as the alpha, so 128 mixes about half of the colour into the pixel
          // already there.
          set_trans_blender(0, 0, 0, coverage);
          putpixel(bmp, px, py, colour);
        }
      }
    }
  });
  // The text may end on a blended pixel; the drawing mode is global, so later drawing elsewhere
  // would be blended as well.
  solid();
}

void ttf_textout(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour) {
  ttf_textout_ex(bmp, font, text, x, y, colour, ttf_background_colour);
}

void ttf_textout_aa(BITMAP* bmp, TrueTypeFont* font, const char* text, int x, int y, int colour) {
  ttf_textout_aa_ex(bmp, font, text, x, y, colour, ttf_background_colour);
}

}  // namespace gfx
