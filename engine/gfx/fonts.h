// The game's fonts: bitmap fonts in the WFN format, kept whole in memory, and
// TrueType fonts handed to the renderer; loading, measuring, and drawing text
// onto draw_target in the text colour. Outlined text and word wrapping are
// built on these by text display.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

#include "gfx/ttf.h"

namespace gfx {

constexpr int kMaxFonts = 15;
constexpr int kAutoOutline = -10;  // outline drawn by text display itself
constexpr int kWfnChars = 128;
constexpr int kWfnSpareBytes = 40;  // allocated behind the file image
extern const char kWfnSignature[16];  // "WGT Font File  ", 15 bytes

struct Font {
  enum class Kind { wfn, truetype } kind = Kind::wfn;
  // WFN: the file byte for byte, with 40 spare bytes behind it.
  std::vector<uint8_t> data;
  // WFN: the record offset of each character, checked at load so that every
  // record and its rows lie inside the file.
  uint32_t records[kWfnChars] = {};
  TrueTypeFont* ttf = nullptr;

  bool is_truetype() const { return kind == Kind::truetype; }
};

// A WFN character's size; zero for a code outside 0..127.
struct WfnCharSize {
  int width = 0, height = 0;
};
WfnCharSize wfn_char_size(const Font* font, int code);

// ---- What the font layer reads from the loaded game (data::game_definition),
// as it stands when asked, so that a script's SetGameOption takes effect at
// once.
// Game option 16: fonts keep their designed size on high-resolution screens.
bool fonts_at_design_size();
// The outline of font n as the game gives it: a font number, -1 for none, or
// kAutoOutline; -1 for a number outside 0..14.
int font_outline(int font_number);

extern Font* fonts[kMaxFonts];  // one per font number of the game
extern int text_colour;             // pixel value
extern int text_background_colour;  // pixel value
extern int text_background_on;
// Raised by GUI and text-window drawing over transparent backgrounds.
extern int antialias_off_count;

// Null when the file cannot be opened or is not a valid font. A name that
// contains ".ttf" or ".TTF" anywhere is a TrueType font.
Font* load_font_file(const char* name);
// As load_font_file; a TrueType font gets `pixel_size` unless it is 0.
Font* load_font_sized(const char* name, int pixel_size);
void free_font(Font* font);  // null is ignored
TrueTypeFont* ttf_handle_of(const Font* font);

// Loads game font n the way the game loader asks for it: "qavfnt%d.ttf" at
// the size in the low 6 bits of `font_flags` (0 means 8; doubled unless the
// game uses native high-resolution fonts when `screen_res_setting` is 1 or
// more), else "qavfnt%d.wfn", else "qavfnt0.wfn". Stores the result in
// fonts[n] (n must be 0..14) and sets the text background mode to 0. Null when
// none of them loads; the loader decides what that means.
Font* load_game_font(int n, int font_flags, int screen_res_setting);
// Frees every game font.
void free_game_fonts();

void set_text_colour(int colour_number);
void set_text_background_mode(int mode);

// Characters are unsigned bytes; a WFN font has none above 127.
int text_width(const char* text, const Font* font);
int text_height(const char* text, const Font* font);
void draw_text(int x, int y, const Font* font, const char* text);
// For the engine's own fixed formats only; texts from data or scripts go
// through the script formatter first. The result is cut at 2000 bytes.
void draw_text_fmt(int x, int y, const Font* font, const char* format, ...) __attribute__((format(printf, 4, 5)));
int draw_wfn_char(int x, int y, const Font* font, int code);

// By font number (0 for a number without a font).
int font_line_height(int font_number);
int font_text_width(const char* text, int font_number);
// Game option 25 (anti-aliased TrueType text), unless antialias_off_count
// holds it off.
bool should_antialias_fonts();

// In the current text colour over the font's outline (an outline font, or
// eight copies around it in PlayState::speech_outline_colour).
void draw_text_outlined(int x, int y, int font_number, const char* text);
// Draws outlined, then marks the text's rectangle dirty.
void draw_text_dirty(int x, int y, int font_number, const char* text);

}  // namespace gfx
