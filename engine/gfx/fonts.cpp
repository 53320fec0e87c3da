/*
 * Loads WFN bitmap fonts and TrueType fonts into numbered slots, measures text and draws it on
 * draw_target. A WFN file has its table and records checked once at load, so measuring and drawing
 * can read them without further bounds tests. Drawing takes its colour, scale and background mode
 * from shared globals, which have to be set beforehand. Calls that take a font number look up the
 * slot and add the outline's share; they rest on the plain calls that take a Font. Outlined text
 * is several plain draws on top of each other, and draw_text_dirty also marks the area for
 * restoring.
 */
#include "gfx/fonts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "script/play_state.h"

namespace gfx {

static_assert(kMaxFonts == data::kMaxFonts, "one font per font the game defines");

const char kWfnSignature[16] = "WGT Font File  ";

Font* fonts[kMaxFonts] = {};
// A pixel value, not a colour number, so it suits only targets of the depth that was current when
// it was set.
int text_colour = 0;
int text_background_colour = 0;
int text_background_on = 0;
// A counter and not a flag, so nested sections that turn antialiasing off can each undo their own
// step.
int antialias_off_count = 0;

namespace {

constexpr size_t kWfnSignatureLength = 15;
// The signature is followed by two bytes holding the offset of the character table.
constexpr size_t kWfnHeaderLength = kWfnSignatureLength + 2;
// Far beyond any real font; keeps a bad length from allocating the machine.
constexpr int64_t kMaxFontFileLength = 64 << 20;
// The probe text whose height is a font's line height.
constexpr const char* kLineHeightProbe = "ZHwypgfjqhkilIK";

// Makes no bounds test; callers first make sure that at + 1 lies inside the data.
uint16_t u16_at(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
int i16_at(const std::vector<uint8_t>& d, size_t at) { return static_cast<int16_t>(u16_at(d, at)); }

// One bit per pixel, rounded up to whole bytes: width 8 takes 1 byte and width 9 takes 2. Width 0
// still counts as 1, because -1 / 8 is 0.
int wfn_row_bytes(int width) { return (width - 1) / 8 + 1; }

// Checks the character table and every record against the file: a font that
// points outside itself is refused. Offsets are read unsigned, so a font of
// more than 32 KB keeps working instead of going negative.
bool check_wfn(Font& font, size_t file_length) {
  const std::vector<uint8_t>& d = font.data;
  if (file_length < kWfnHeaderLength) return false;
  const size_t table = u16_at(d, kWfnSignatureLength);
  // The length tested is the file's, not the vector's, which also holds spare zero bytes that must
  // not pass for font data.
  if (table + 2 * kWfnChars > file_length) return false;
  for (int c = 0; c < kWfnChars; c++) {
    const size_t rec = u16_at(d, table + 2 * static_cast<size_t>(c));
    if (rec + 4 > file_length) return false;
    const int w = i16_at(d, rec), h = i16_at(d, rec + 2);
    if (w < 0 || h < 0) return false;
    // A record is two 16-bit sizes and then the rows. A 9 by 10 character needs 4 + 10 * 2 = 24
    // bytes from its offset.
    if (rec + 4 + static_cast<size_t>(h) * static_cast<size_t>(wfn_row_bytes(w)) > file_length) return false;
    font.records[c] = static_cast<uint32_t>(rec);
  }
  return true;
}

// Reads exactly `length` bytes of `name` from its start; false on a short read.
bool read_font_file(const char* name, int64_t length, std::vector<uint8_t>& out, size_t spare) {
  FILE* f = data::archive_fopen(name, "rb");
  if (!f) return false;
  out.assign(static_cast<size_t>(length) + spare, 0);
  const bool ok = fread(out.data(), 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
  fclose(f);
  return ok;
}

// The length of the file just opened: the member's, else the file's own.
int64_t opened_length(FILE* f) {
  if (data::archive_file_length >= 0) return data::archive_file_length;
  long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  long end = ftell(f);
  fseek(f, here, SEEK_SET);
  return end < 0 ? -1 : end - here;
}

Font* load_truetype(const char* name) {
  FILE* f = data::archive_fopen(name, "rb");
  if (!f) return nullptr;
  const int64_t length = opened_length(f);
  fclose(f);
  // Empty and oversized files are refused before any buffer is allocated for them.
  if (length <= 0 || length > kMaxFontFileLength) return nullptr;
  std::vector<uint8_t> bytes;
  if (!read_font_file(name, length, bytes, 0)) return nullptr;
  TrueTypeFont* handle = ttf_load_font_from_mem(bytes.data(), bytes.size());
  if (!handle) return nullptr;
  Font* font = new Font;
  font->kind = Font::Kind::truetype;
  font->ttf = handle;
  return font;
}

Font* load_wfn(const char* name) {
  FILE* f = data::archive_fopen(name, "rb");
  if (!f) return nullptr;
  char sig[kWfnSignatureLength];
  // The signature is tested before the whole file is read, so a file of another kind costs only 15
  // bytes.
  const bool signed_ok = fread(sig, 1, sizeof sig, f) == sizeof sig && std::memcmp(sig, kWfnSignature, sizeof sig) == 0;
  const int64_t length = signed_ok ? opened_length(f) : -1;
  fclose(f);
  if (!signed_ok || length < 0 || length > kMaxFontFileLength) return nullptr;
  Font* font = new Font;
  // The read must come first, as check_wfn works on the bytes it fills in. If either fails, the
  // half-built font is deleted and nothing leaks.
  if (!read_font_file(name, length, font->data, kWfnSpareBytes) || !check_wfn(*font, static_cast<size_t>(length))) {
    delete font;
    return nullptr;
  }
  return font;
}

// The one gate to character data: TrueType fonts and codes outside the table give null, which
// callers turn into a zero size or no drawing. The pointer lies inside the font's own buffer and
// dies with the font.
const uint8_t* wfn_record(const Font* font, int code) {
  if (!font || font->is_truetype() || code < 0 || code >= kWfnChars) return nullptr;
  return font->data.data() + font->records[code];
}

}  // namespace

WfnCharSize wfn_char_size(const Font* font, int code) {
  const uint8_t* rec = wfn_record(font, code);
  if (!rec) return {};
  return {static_cast<int16_t>(rec[0] | (rec[1] << 8)), static_cast<int16_t>(rec[2] | (rec[3] << 8))};
}

bool fonts_at_design_size() { return data::game_option(data::kOptionFontsAtDesignSize) != 0; }

int font_outline(int font_number) {
  return font_number >= 0 && font_number < kMaxFonts ? data::game_definition.font_outlines[font_number] : -1;
}

Font* load_font_file(const char* name) {
  if (!name) return nullptr;
  // The name alone picks the loader, by finding .ttf or .TTF in it; everything else is tried as
  // WFN.
  if (std::strstr(name, ".ttf") || std::strstr(name, ".TTF")) return load_truetype(name);
  return load_wfn(name);
}

Font* load_font_sized(const char* name, int pixel_size) {
  Font* font = load_font_file(name);
  if (font && font->is_truetype() && pixel_size != 0) ttf_set_font_size(font->ttf, pixel_size);
  return font;
}

// Slots are not cleared here, so a caller that frees a font held in fonts[] must replace or null
// the entry, as load_game_font and free_game_fonts do.
void free_font(Font* font) {
  if (!font) return;
  if (font->is_truetype()) ttf_destroy_font(font->ttf);
  delete font;
}

TrueTypeFont* ttf_handle_of(const Font* font) { return font && font->is_truetype() ? font->ttf : nullptr; }

// Tries the slot's own TrueType file, then its WFN file, then font 0's WFN file; if all fail, the
// slot becomes null. The old font is freed first, so pointers to it are invalid after this call
// even when loading fails.
Font* load_game_font(int n, int font_flags, int screen_res_setting) {
  if (n < 0 || n >= kMaxFonts) return nullptr;
  free_font(fonts[n]);
  // The low six bits hold the size, with 0 standing for 8. A size of 12 becomes 24 when
  // screen_res_setting is 1 or more and fonts are not kept at design size.
  int size = font_flags & 0x3F;
  if (size == 0) size = 8;
  if (!fonts_at_design_size() && screen_res_setting >= 1) size *= 2;
  char name[32];
  std::snprintf(name, sizeof name, "qavfnt%d.ttf", n);
  Font* font = load_font_sized(name, size);
  if (!font) {
    std::snprintf(name, sizeof name, "qavfnt%d.wfn", n);
    font = load_font_file(name);
  }
  // The fallback is loaded afresh and not shared with slot 0, so each slot owns its font and
  // free_game_fonts frees none twice.
  if (!font) font = load_font_file("qavfnt0.wfn");
  fonts[n] = font;
  set_text_background_mode(0);
  return font;
}

void free_game_fonts() {
  for (Font*& f : fonts) {
    free_font(f);
    f = nullptr;
  }
}

void set_text_colour(int number) { text_colour = colour_number(number); }

void set_text_background_mode(int mode) {
  text_background_on = mode;
  // The TrueType library keeps its own mode, where -1 means a transparent background, so both must
  // change together. It receives the colour held now; a later change of text_background_colour
  // needs another call.
  ttf_text_mode(mode ? text_background_colour : -1);
}

int text_width(const char* text, const Font* font) {
  if (!font || !text) return 0;
  if (font->is_truetype()) return ttf_text_length(font->ttf, text);
  int width = 0;
  // Bytes are read as unsigned so that codes from 128 up do not turn negative, which wfn_record
  // would refuse.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    width += wfn_char_size(font, *p).width;
  return width * text_scale;
}

// A WFN font gives its tallest character in this text, so an empty string is 0 high. For TrueType
// the text plays no part and text_scale is not applied.
int text_height(const char* text, const Font* font) {
  if (!font || !text) return 0;
  if (font->is_truetype()) return ttf_text_height(font->ttf);
  int height = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    height = std::max(height, wfn_char_size(font, *p).height);
  return height * text_scale;
}

int draw_wfn_char(int x, int y, const Font* font, int code) {
  const uint8_t* rec = wfn_record(font, code);
  if (!rec || !draw_target) return 0;
  const WfnCharSize size = wfn_char_size(font, code);
  const int s = text_scale;
  const int row_bytes = wfn_row_bytes(size.width);
  const uint8_t* rows = rec + 4;
  for (int i = 0; i < size.height; i++) {
    const uint8_t* row = rows + static_cast<size_t>(i) * row_bytes;
    for (int j = 0; j < size.width; j++) {
      // The leftmost pixel is the top bit. Column 10 is tested in byte 1 with 0x80 >> 2 = 0x20,
      // and at scale 2 it lands 20 pixels right of x as a 2 by 2 block.
      const bool ink = row[j >> 3] & (0x80 >> (j & 7));
      const int px = x + j * s, py = y + i * s;
      if (!ink) {
        // The background modes are kept for completeness; the engine uses 0.
        if (text_background_on) putpixel(draw_target, px, py, text_background_colour);
        continue;
      }
      if (text_background_on == 1) continue;
      if (s < 2)
        putpixel(draw_target, px, py, text_colour);
      else
        rectfill(draw_target, px, py, px + s - 1, py + s - 1, text_colour);
    }
  }
  // This is the advance draw_text adds to x. It matches what text_width sums, so measured and
  // drawn widths agree.
  return size.width * s;
}

void draw_text(int x, int y, const Font* font, const char* text) {
  if (!font || !text || !draw_target) return;
  // cb is the first row below the clip area.
  if (y >= draw_target->cb) return;
  if (font->is_truetype()) {
    // Smoothed edges need blended colours, which an 8-bit target's palette indices cannot express.
    if (should_antialias_fonts() && bitmap_color_depth(draw_target) > 8)
      ttf_textout_aa(draw_target, font->ttf, text, x, y - 1, text_colour);
    else
      ttf_textout(draw_target, font->ttf, text, x, y - 1, text_colour);
    return;
  }
  base::ProgressGuard progress(415);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    x += draw_wfn_char(x, y, font, *p);
}

void draw_text_fmt(int x, int y, const Font* font, const char* format, ...) {
  char buffer[2000];
  va_list args;
  va_start(args, format);
  // Text longer than 1999 characters is cut, still with its terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  draw_text(x, y, font, buffer);
}

namespace {

const Font* font_by_number(int n) { return n >= 0 && n < kMaxFonts ? fonts[n] : nullptr; }

}  // namespace

int font_line_height(int font_number) {
  const Font* font = font_by_number(font_number);
  if (!font) return 0;
  // The probe mixes capitals with ascenders and descenders, so the line height does not vary with
  // the text being drawn.
  int h = text_height(kLineHeightProbe, font);
  if (font_outline(font_number) == kAutoOutline) {
    if (font->is_truetype() || fonts_at_design_size())
      h += 2;
    else
      h += 2 * resolution_multiplier_y;
  }
  return h;
}

int font_text_width(const char* text, int font_number) {
  const Font* font = font_by_number(font_number);
  if (!font) return 0;
  int w = text_width(text, font);
  if (font_outline(font_number) == kAutoOutline) {
    if (font->is_truetype() || fonts_at_design_size())
      w += resolution_multiplier_x;
    else
      w += 2 * resolution_multiplier_y;  // the vertical multiplier, as games have always been laid out
  }
  return w;
}

bool should_antialias_fonts() { return data::game_option(data::kOptionAntialiasFonts) != 0 && antialias_off_count <= 0; }

// The outline goes down first and the text last, on top of it. If the outline font's slot is
// empty, the text is still drawn alone.
void draw_text_outlined(int x, int y, int font_number, const char* text) {
  const Font* font = font_by_number(font_number);
  if (!font || !text) return;
  const int outline = font_outline(font_number);
  if (outline >= 0 || outline == kAutoOutline) {
    const int colour = text_colour;
    antialias_off_count++;
    set_text_colour(script::play_state.speech_outline_colour);
    if (outline >= 0) {
      if (const Font* outline_font = font_by_number(outline)) draw_text(x, y, outline_font, text);
    } else {
      const int t = font->is_truetype() || data::game_option(data::kOptionFontsAtDesignSize)
                        ? 1
                        : std::max(resolution_multiplier_x, 1);
      // Moving the text in by the thickness keeps the outline from starting left of or above the
      // given point. With x = 10 and t = 2 the text goes to 12 and its copies to 10, 12 and 14.
      // The shift stays in force for the final draw.
      x += t;
      y += t;
      static const int kAround[8][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
      for (const auto& d : kAround) draw_text(x + d[0] * t, y + d[1] * t, font, text);
    }
    antialias_off_count--;
    // Restored directly, because the saved value is already a pixel value and set_text_colour
    // would convert it a second time.
    text_colour = colour;
  }
  draw_text(x, y, font, text);
}

void draw_text_dirty(int x, int y, int font_number, const char* text) {
  draw_text_outlined(x, y, font_number, text);
  // The measured sizes include the automatic outline, and one further multiplier of rows is added
  // below. Coordinates past the screen edge are clamped by dirty_add_rect.
  dirty_add_rect(x, y, x + font_text_width(text, font_number),
                 y + font_line_height(font_number) + resolution_multiplier_y);
}

}  // namespace gfx
