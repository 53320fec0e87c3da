// Text windows and text layout: the services every text shown to the player
// uses. A text is broken into lines for a width and a font (text_lines), the
// lines are drawn aligned or outlined, and a text window is a bitmap framed
// either by a default box or by a text-window GUI, whose first eight
// controls are buttons holding the border pieces (0 top-left, 1 bottom-left,
// 2 top-right, 3 bottom-right corners; 4 left, 5 right, 6 top, 7 bottom
// edges) and whose background colour, background picture and foreground
// colour fill the window and colour its text. Also: the time a text stays on
// screen, the placement helpers that keep boxes clear of GUIs, a stack of
// draw targets, and the text-input window of InputBox.
//
// Everything draws on gfx::draw_target.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <string>

#include "gfx/fonts.h"

namespace ui {

// ---- Line layout.
constexpr int kMaxTextLines = 35;
constexpr int kTextLineSize = 200;  // 199 characters and the terminator

extern char text_lines[kMaxTextLines][kTextLineSize];
extern int text_line_count;
extern int text_widest_line;  // pixels

// Breaks `text` into text_lines for `width` pixels in font `font` (-1: the
// normal font). "[" forces a line break; a line as wide as the width is too
// wide; a word wider than the width on its own is broken inside it; a 35th
// line ends the table with "...". A leading voice token ("&12 ") is not
// shown. A width of 2 or less gives no lines. Returns the line count.
int split_text_into_lines(int width, int font, const char* text);
// The two breakers behind it (left to right, and right to left on a
// reversed text: "!Single word too wide for window" when a word does not fit).
void split_lines_ltr(const char* text, int width, int font);
void split_lines_rtl(const char* reversed, int width, int font);
std::string reverse_string(const char* text);

// ---- Drawing lines.
// In right-to-left games (game option 28) a reversed copy, else the text.
void draw_text_direction_aware(int x, int y, int font, const char* text);
// Text over its font's outline is drawn by the fonts.
using gfx::draw_text_outlined;
constexpr int kAlignCentre = 2;
constexpr int kAlignRight = 3;
void draw_aligned_text(int x, int y, int width, int font, const char* text, int align);

// ---- Text windows.
// Line height of the font of the text being shown; open_text_window reads it.
extern int text_line_height;
// The window being built; while text_window_bitmap_owned is 1 the next
// open_text_window destroys it first.
extern BITMAP* text_window_bitmap;
extern int text_window_bitmap_owned;

struct TopBarInfo {
  int wanted = 0;
  int height = 0;
  int font = 0;
  char text[kTextLineSize] = {};
};
extern TopBarInfo top_bar;

// Builds text_window_bitmap and makes it the draw target. gui -1 or below:
// the game's text-window GUI (option 5); 0: the default box over the draw
// target the caller made. Returns the text origin inside the window in
// (x, y); the window's position and width grow by the border.
void open_text_window(int* x, int* y, int* window_x, int* window_y, int* width, int text_height, int gui);
// The same, then the title bar of top_bar when it is wanted (wanted is
// cleared in every case).
void open_text_window_with_title(int* x, int* y, int* window_x, int* window_y, int* width, int text_height,
                                 int gui);
// The frame of the inner rectangle (x1, y1)-(x2, y2): the default box for a
// GUI of 0 or below, else the GUI's background and border pieces.
void draw_text_window_frame(int x1, int y1, int x2, int y2, int gui);
void draw_text_window_border_piece(int sprite, int x, int y, int x_steps, int y_steps);
// The sprite of border piece 0..7, -1 for none.
int text_window_border_sprite(int gui, int piece);
int text_window_border_width(int gui);
int text_window_border_height(int gui);

constexpr int kMaxPushedScreens = 10;
void push_screen();
void pop_screen();
int pushed_screen_count();

// ---- Timing and placement.
constexpr int kTextKindNormal = 0;
constexpr int kTextKindBackgroundSpeech = 1;
// Frames `text` stays on screen at the game's speed (40 a second for
// background speech with PlayState::bgspeech_fixed_speed set); also sets
// the lip-sync time per letter.
int text_display_frames(const char* text, int kind);
// A length the translation recorded for the next text_display_frames (the
// untranslated text's), used once; -1 none.
extern int recorded_text_length;
// After a text was translated for a timed display: the length the lookup
// recorded becomes the pending one, unless one is pending already (a
// formatted text translated once more on its way keeps its own).
void keep_untranslated_length();

int avoid_guis_x(int x, int y);
int avoid_guis_y(int y);
// Ends the game when a bitmap font is asked to show a character above 126.
const char* check_font_characters(const char* text, int font);

// The font `number` if the game has one there, else the normal font (and
// font 0 when that is not valid either).
int valid_font_or_normal(int number);

// ---- The text-input window of InputBox: false when none could be shown.
bool input_text_window(const std::string& prompt, std::string& text, size_t max_length);

// Back to the state at program start.
void reset_text_windows();

}  // namespace ui
