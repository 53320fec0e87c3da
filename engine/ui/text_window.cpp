/*
 * Breaks texts into lines, builds the framed bitmaps they are shown in, and works out how long and
 * where they appear. split_text_into_lines fills the shared text_lines table, and open_text_window
 * takes its height from that table and from text_line_height, so both must be set before a window
 * is opened with a text height of 0. Opening a GUI window leaves gfx::draw_target on the new
 * bitmap; push_screen and pop_screen around it bring back the caller's target. A length stored by
 * keep_untranslated_length waits in recorded_text_length until text_display_frames uses it up.
 * Script mistakes, such as an invalid GUI number or unbalanced pushes, end the game with a
 * message.
 */
#include "ui/text_window.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/play_state.h"
#include "script/translation.h"
#include "ui/gui_runtime.h"
#include "ui/standard_dialogs.h"
#include "ui/text_display.h"
#include "world/speech_animation.h"

namespace ui {

char text_lines[kMaxTextLines][kTextLineSize];
int text_line_count = 0;
int text_widest_line = 0;
int text_line_height = 0;
BITMAP* text_window_bitmap = nullptr;
int text_window_bitmap_owned = 0;
TopBarInfo top_bar;
int recorded_text_length = -1;

namespace {

// Borrowed pointers: the stack never destroys a bitmap, so a pushed target must outlive its
// matching pop_screen.
BITMAP* screen_stack[kMaxPushedScreens];
int screen_stack_depth = 0;

bool font_exists(int n) { return n >= 0 && n < gfx::kMaxFonts && gfx::fonts[n]; }

int width_of(const std::string& s, int font) { return gfx::font_text_width(s.c_str(), font); }

// Stores a line of at most 199 characters; false once the table is full.
bool store_line(const std::string& line) {
  // A line refused here is dropped without a trace in the table, so the callers check
  // text_line_count themselves.
  if (text_line_count >= kMaxTextLines) return false;
  const size_t n = std::min(line.size(), static_cast<size_t>(kTextLineSize - 1));
  std::memcpy(text_lines[text_line_count], line.data(), n);
  text_lines[text_line_count][n] = 0;
  text_line_count++;
  return true;
}

// The 35th line always ends with "...", still within 199 characters.
void mark_table_full() {
  // Cuts the line to 196 characters if it is longer, which leaves room for the three dots and the
  // terminator in the 200-byte row.
  char* last = text_lines[kMaxTextLines - 1];
  const size_t room = kTextLineSize - 1 - 3;
  if (std::strlen(last) > room) last[room] = 0;
  std::strcat(last, "...");
}

// A missing piece (-1) measures 0, so the border arithmetic below needs no special case for
// windows that lack some pieces.
int piece_width(int sprite) { return sprite >= 0 && sprite < gfx::kMaxSprites ? gfx::sprite_width[sprite] : 0; }
int piece_height(int sprite) { return sprite >= 0 && sprite < gfx::kMaxSprites ? gfx::sprite_height[sprite] : 0; }

// Window bitmaps take the depth of the back buffer; before one exists the configured display depth
// is used, or 8 bits when that is not set.
int screen_depth() {
  if (gfx::back_buffer) return bitmap_color_depth(gfx::back_buffer);
  return gfx::display_depth > 0 ? gfx::display_depth : 8;
}

// Null stands for the default box: GUI 0 and below, a number past the last GUI, or no GUI table
// loaded. An existing GUI of another type ends the game instead of being drawn as a window.
const data::GUIMain* text_window_gui(int gui) {
  if (gui <= 0 || gui >= data::game_definition.gui_count || !data::guis) return nullptr;
  const data::GUIMain& g = data::guis[gui];
  if (!g.is_text_window()) base::shutdown_with_message("!GUI set as text window but is not actually a text window GUI");
  return &g;
}

}  // namespace

int valid_font_or_normal(int number) {
  if (font_exists(number)) return number;
  const int normal = script::play_state.normal_font;
  return font_exists(normal) ? normal : 0;
}

// ---------------------------------------------------------------- splitting

std::string reverse_string(const char* text) {
  std::string s(text ? text : "");
  std::reverse(s.begin(), s.end());
  return s;
}

// Peels one line at a time off the front of the remaining text. With characters 10 pixels wide and
// a width of 80, "hello world" reaches 80 at index 7; the search back finds the space at 5, so
// "hello" is stored, the space is dropped and "world" remains.
void split_lines_ltr(const char* text, int width, int font) {
  std::string rest(text ? text : "");
  while (!rest.empty()) {
    size_t cut = rest.size(), skip = 0;
    for (size_t i = 0; i < rest.size(); i++) {
      // Tested before the width, so the bracket itself is never measured. Two in a row store an
      // empty line, while one at the very end adds no extra line.
      if (rest[i] == '[') {
        cut = i, skip = 1;
        break;
      }
      // The index limit keeps a line within the 199 characters store_line can hold; without it the
      // excess would be cut there and lost.
      if (i >= kTextLineSize - 1 || width_of(rest.substr(0, i + 1), font) >= width) {
        size_t space = i;
        while (space > 0 && rest[space] != ' ') space--;
        // A space at index 0 does not count as a break, since cutting there would store an empty
        // line.
        if (space > 0) {
          cut = space, skip = 1;
        } else {
          // One word alone is too wide: the line ends inside it, after at
          // least one character.
          cut = std::max<size_t>(i, 1), skip = 0;
        }
        break;
      }
    }
    // The table is checked after storing, so a text that fills exactly 35 lines also gets the
    // dots.
    store_line(rest.substr(0, cut));
    if (text_line_count >= kMaxTextLines) {
      mark_table_full();
      return;
    }
    rest.erase(0, std::min(rest.size(), cut + skip));
  }
}

// Walks the reversed text from its end, which is where the original begins, so lines are stored in
// reading order with their characters already reversed. With 10-pixel characters and a width of
// 30, "ab cd" arrives as "dc ba": the scan reaches 30 at the space, stores "ba", then stores "dc".
void split_lines_rtl(const char* reversed, int width, int font) {
  const std::string s(reversed ? reversed : "");
  size_t end = s.size();
  while (end > 0 && text_line_count < kMaxTextLines) {
    size_t p = end;
    while (true) {
      p--;
      if (s[p] == '[') {
        store_line(s.substr(p + 1, end - p - 1));
        end = p;
        break;
      }
      if (width_of(s.substr(p, end - p), font) >= width || end - p >= kTextLineSize - 1) {
        // The line grew towards the front, so the break is sought forwards, back into the part
        // that still fitted. Reaching the end means the piece holds no space to break at.
        size_t space = p;
        while (space < end && s[space] != ' ') space++;
        if (space >= end) base::shutdown_with_message("!Single word too wide for window");
        store_line(s.substr(space + 1, end - space - 1));
        end = space;
        break;
      }
      // The front of the string is reached with everything fitting: this is the last line. It must
      // come after the two tests above, which may still need to break at index 0.
      if (p == 0) {
        store_line(s.substr(0, end));
        end = 0;
        break;
      }
    }
  }
}

int split_text_into_lines(int width, int font, const char* text) {
  if (font == -1) font = script::play_state.normal_font;
  if (!text) text = "";
  // A voice token with no space after it leaves an empty text, and so no lines.
  if (text[0] == '&') {
    const char* space = std::strchr(text, ' ');
    text = space ? space + 1 : text + std::strlen(text);
  }
  // Cleared before the width test, so a refused width leaves an empty table and not the lines of
  // the previous text.
  text_line_count = 0;
  text_widest_line = 0;
  if (width <= 2) return 0;
  if (data::game_option(data::kOptionRightToLeft)) {
    split_lines_rtl(reverse_string(text).c_str(), width, font);
  } else {
    split_lines_ltr(text, width, font);
  }
  for (int i = 0; i < text_line_count; i++)
    text_widest_line = std::max(text_widest_line, gfx::font_text_width(text_lines[i], font));
  return text_line_count;
}

// ------------------------------------------------------------------ drawing

void draw_text_direction_aware(int x, int y, int font, const char* text) {
  // Expects text in reading order. Lines made by split_lines_rtl are reversed already, and passing
  // them through here would turn them back.
  if (data::game_option(data::kOptionRightToLeft)) {
    draw_text_outlined(x, y, font, reverse_string(text).c_str());
  } else {
    draw_text_outlined(x, y, font, text);
  }
}

// Any other alignment value leaves x as the left edge. For x 10, width 100 and a text 40 pixels
// wide, centring draws at 40 and right alignment at 70.
void draw_aligned_text(int x, int y, int width, int font, const char* text, int align) {
  if (align == kAlignCentre) {
    x += width / 2 - gfx::font_text_width(text, font) / 2;
  } else if (align == kAlignRight) {
    x += width - gfx::font_text_width(text, font);
  }
  draw_text_outlined(x, y, font, text);
}

// ------------------------------------------------------------ text windows

int text_window_border_sprite(int gui, int piece) {
  // The control type is checked before the cast because a text-window GUI may hold other controls,
  // or fewer than eight, in the piece positions.
  const data::GUIMain* g = text_window_gui(gui);
  if (!g || piece < 0 || piece > 7 || piece >= g->control_count) return -1;
  if (g->get_control_type(piece) != data::kGuiButton) return -1;
  const auto* button = static_cast<const data::GUIButton*>(g->control(piece));
  return button ? button->picture : -1;
}

// The left and right edges together, without the corners. A negative GUI gives 0 here: the default
// window GUI is looked up in open_text_window, not in this function.
int text_window_border_width(int gui) {
  if (gui <= 0) return 0;
  return piece_width(text_window_border_sprite(gui, 4)) + piece_width(text_window_border_sprite(gui, 5));
}

int text_window_border_height(int gui) {
  if (gui <= 0) return 0;
  return piece_height(text_window_border_sprite(gui, 6));
}

// The steps shift the piece by multiples of its own size, so a caller can tile it by index; 0, 0
// draws it at x, y.
void draw_text_window_border_piece(int sprite, int x, int y, int x_steps, int y_steps) {
  if (sprite < 0) return;
  gfx::draw_sprite_number_blended(sprite, x + x_steps * piece_width(sprite), y + y_steps * piece_height(sprite));
}

// The border pieces lie outside the given rectangle, so the caller must leave room for them. The
// default box, by contrast, draws its outline inside it.
void draw_text_window_frame(int x1, int y1, int x2, int y2, int gui) {
  BITMAP* target = gfx::draw_target;
  const data::GUIMain* g = text_window_gui(gui);
  if (!g) {
    rectfill(target, x1, y1, x2, y2, gfx::colour_number(15));
    rect(target, x1, y1, x2, y2, gfx::colour_number(16));
    return;
  }
  rectfill(target, x1, y1, x2, y2, gfx::colour_number(std::max(g->background_colour, 0)));
  int piece[8];
  for (int i = 0; i < 8; i++) piece[i] = text_window_border_sprite(gui, i);
  const int w4 = piece_width(piece[4]), h6 = piece_height(piece[6]);
  if (g->background_sprite > 0) {
    // The background picture may run half an edge piece under the border, and clipping stops it
    // there. Allegro keeps cr and cb one past the last pixel while set_clip_rect takes the last
    // pixel itself, hence the - 1 when the old clip is restored.
    const int cl = target->cl, ct = target->ct, cr = target->cr, cb = target->cb;
    set_clip_rect(target, x1 - w4 / 2, y1 - h6 / 2, x2 + w4 / 2, y2 + h6 / 2);
    gfx::draw_sprite_number_blended(g->background_sprite, x1 - w4 / 2, y1 - h6 / 2);
    set_clip_rect(target, cl, ct, cr - 1, cb - 1);
  }
  // Edges repeat their piece along the side; a piece without a picture (or
  // of no size) is not drawn, so the loop always moves on.
  const int step_y = piece_height(piece[4]);
  // The left piece sets the step for both sides, as the top piece does for top and bottom, so
  // opposite pieces should match in size to avoid gaps or overlaps.
  if (step_y > 0) {
    for (int y = y1; y <= y2; y += step_y) {
      draw_text_window_border_piece(piece[4], x1 - piece_width(piece[4]), y, 0, 0);
      draw_text_window_border_piece(piece[5], x2 + 1, y, 0, 0);
    }
  }
  const int step_x = piece_width(piece[6]);
  if (step_x > 0) {
    for (int x = x1; x <= x2; x += step_x) {
      draw_text_window_border_piece(piece[6], x, y1 - piece_height(piece[6]), 0, 0);
      draw_text_window_border_piece(piece[7], x, y2 + 1, 0, 0);
    }
  }
  // Corners go last to cover edge pieces that overrun. With y from 10 to 50 and a step of 16, side
  // pieces start at 10, 26 and 42, and the last one reaches 57, into the bottom corner's area from
  // 51 on.
  draw_text_window_border_piece(piece[0], x1 - piece_width(piece[0]), y1 - piece_height(piece[0]), 0, 0);
  draw_text_window_border_piece(piece[1], x1 - piece_width(piece[1]), y2 + 1, 0, 0);
  draw_text_window_border_piece(piece[2], x2 + 1, y1 - piece_height(piece[2]), 0, 0);
  draw_text_window_border_piece(piece[3], x2 + 1, y2 + 1, 0, 0);
}

// For a GUI with 10 by 10 corners and 10-pixel side pieces, a width of 200 becomes 220, a window
// at x 50 moves to 40 and the text starts at (13, 13). Three lines of 12 pixels give a height of 2
// * 10 + 6 + 36 = 62.
void open_text_window(int* x, int* y, int* window_x, int* window_y, int* width, int text_height, int gui) {
  if (gui < 0) gui = data::game_option(data::kOptionTextWindowGui);
  if (gui >= data::game_definition.gui_count && gui > 0) base::shutdown_with_message("!Invalid GUI specified as text window");
  if (gui <= 0) {
    // The default box covers the whole draw target the caller made, so it cannot honour a separate
    // text height. The window's position and width stay as they were.
    if (text_height != 0) base::shutdown_with_message("!Cannot use VNR4 style options without custom text window");
    draw_text_window_frame(0, 0, gfx::draw_target->w - 1, gfx::draw_target->h - 1, 0);
    gfx::set_text_colour(16);
    *x = 3;
    *y = 3;
    return;
  }
  const data::GUIMain* g = text_window_gui(gui);
  const int corner = text_window_border_sprite(gui, 0);
  const int w0 = piece_width(corner), h0 = piece_height(corner);
  *width += text_window_border_width(gui);
  *window_x -= w0;
  *window_y -= h0;
  if (text_height == 0) text_height = text_line_count * text_line_height;
  if (text_window_bitmap_owned == 1 && text_window_bitmap) destroy_bitmap(text_window_bitmap);
  text_window_bitmap = create_bitmap_ex(screen_depth(), std::max(*width, 1), std::max(2 * h0 + 6 + text_height, 1));
  text_window_bitmap_owned = 1;
  if (!text_window_bitmap) base::shutdown_with_message("!Out of memory creating a text window");
  // Filled with the mask colour so that whatever the frame does not cover stays transparent in a
  // masked draw.
  clear_to_color(text_window_bitmap, bitmap_mask_color(text_window_bitmap));
  // Must come before the frame, which draws on gfx::draw_target. The target stays on the window
  // afterwards, ready for the caller's text.
  gfx::set_draw_target(text_window_bitmap);
  draw_text_window_frame(w0, h0, text_window_bitmap->w - w0 - 1, text_window_bitmap->h - h0 - 1, gui);
  gfx::set_text_colour(g->foreground_colour);
  *x = w0 + 3;
  *y = h0 + 3;
}

void open_text_window_with_title(int* x, int* y, int* window_x, int* window_y, int* width, int text_height,
                                 int gui) {
  open_text_window(x, y, window_x, window_y, width, text_height, gui);
  // The bar needs a taller bitmap: the finished window is copied in below it and the old bitmap
  // destroyed. If the new one cannot be created, the window is kept without a title.
  if (top_bar.wanted && text_window_bitmap) {
    BITMAP* old = text_window_bitmap;
    const int bar = std::max(top_bar.height, 0);
    BITMAP* framed = create_bitmap_ex(bitmap_color_depth(old), old->w, old->h + bar);
    if (framed) {
      blit(old, framed, 0, 0, 0, bar, old->w, old->h);
      destroy_bitmap(old);
      text_window_bitmap = framed;
      gfx::set_draw_target(framed);
      const script::PlayState& s = script::play_state;
      const int w = framed->w;
      if (bar > 0) rectfill(framed, 0, 0, w - 1, bar - 1, gfx::colour_number(s.top_bar_background_colour));
      if (s.top_bar_background_colour != s.top_bar_border_colour) {
        // The border is drawn as nested one-pixel rectangles, limited to the bar's height so that
        // it does not spill into the window below.
        const int n = std::min(s.top_bar_border_width * gfx::resolution_multiplier_x, bar);
        for (int i = 0; i < n; i++) rect(framed, i, i, w - 1 - i, bar - 1 - i, gfx::colour_number(s.top_bar_border_colour));
      }
      // open_text_window has already chosen the colour for the body text, so it is saved here and
      // put back after the title is drawn.
      const int colour = gfx::text_colour;
      const int font = valid_font_or_normal(top_bar.font);
      gfx::set_text_colour(s.top_bar_text_colour);
      draw_text_outlined(w / 2 - gfx::font_text_width(top_bar.text, font) / 2,
                         s.top_bar_border_width + gfx::resolution_multiplier_y, font, top_bar.text);
      gfx::text_colour = colour;
      *y += bar;
    }
  }
  top_bar.wanted = 0;
}

// Saves the current target without changing it; the caller sets the new one itself.
void push_screen() {
  if (screen_stack_depth >= kMaxPushedScreens) base::shutdown_with_message("!Too many push screen calls");
  screen_stack[screen_stack_depth++] = gfx::draw_target;
}

void pop_screen() {
  if (screen_stack_depth <= 0) base::shutdown_with_message("!Too many pop screen calls");
  gfx::set_draw_target(screen_stack[--screen_stack_depth]);
}

int pushed_screen_count() { return screen_stack_depth; }

// ------------------------------------------------------ timing, placement

void keep_untranslated_length() {
  // The first recorded length wins until text_display_frames resets it to -1.
  if (recorded_text_length < 0) recorded_text_length = script::translated_text_length;
}

// Whole seconds by integer division, plus one. At 40 frames a second, 50 characters at a speed of
// 15 give 40 * (50 / 15 + 1) = 160 frames, and a lip-sync speed of 15 gives 160 / 50 = 3 frames a
// letter.
int text_display_frames(const char* text, int kind) {
  const script::PlayState& s = script::play_state;
  int fps = text_host().game_speed();
  if (kind == kTextKindBackgroundSpeech && s.bgspeech_fixed_speed == 1) fps = 40;
  int length;
  // A pending length takes precedence over the text passed in and is used up here, so it cannot
  // affect the next text.
  if (recorded_text_length >= 0) {
    length = recorded_text_length;
    recorded_text_length = -1;
  } else {
    if (!text) text = "";
    length = static_cast<int>(std::strlen(text));
    if (text[0] == '&' && s.voice_token_not_counted) {
      const char* space = std::strchr(text, ' ');
      // Takes off the token and its space: "&12 Hello" counts 9 - 4 = 5. Without a space the whole
      // text is the token and the length becomes 0.
      length -= space ? static_cast<int>(space - text) + 1 : length;
    }
  }
  // Returns before the divisions by length, and leaves the lip-sync time of the previous text in
  // place.
  if (length <= 0) return 0;
  const int speed = s.text_speed + s.text_speed_modifier;
  if (speed == 0)
    base::shutdown_with_message("!Text speed is zero; unable to display text. Check your game.text_speed settings.");
  // A script may set the lip-sync speed to anything; 0 would divide by zero.
  const int lipsync_speed = s.lipsync_speed > 0 ? s.lipsync_speed : 1;
  world::lipsync_time_per_letter = fps * (length / lipsync_speed + 1) / length;
  return fps * (length / speed + 1);
}

// One pass in GUI order: a later GUI can push x further, but earlier ones are not tested again. At
// multiplier 1, a GUI from 0 to 40 moves x 10 to 42, while one that reaches 280 or beyond is
// ignored, as there would be little room to its right.
int avoid_guis_x(int x, int y) {
  if (data::game_option(data::kOptionDisabledGuiStyle) == 3 && all_guis_disabled() > 0) return x;
  for (int g = 0; g < data::game_definition.gui_count && data::guis; g++) {
    const data::GUIMain& gui = data::guis[g];
    // GUIs that are off, or have neither a background colour nor a picture, do not push the text
    // away.
    if (gui.on != 1 || (gui.background_colour == 0 && gui.background_sprite <= 0)) continue;
    const int right = gui.x + gui.width;
    if (gui.x <= x && gui.y <= y && gui.y + gui.height >= y && right < 280 * gfx::resolution_multiplier_x && x < right)
      x = right + 2;
  }
  return x;
}

// Looks at vertical position alone, wherever the GUI lies horizontally. At multiplier 1, a GUI
// from 0 to 20 moves y 5 to 22; GUIs taller than 50 are ignored, so a full-height panel does not
// push the text off the screen.
int avoid_guis_y(int y) {
  if (data::game_option(data::kOptionDisabledGuiStyle) == 3 && all_guis_disabled() > 0) return y;
  for (int g = 0; g < data::game_definition.gui_count && data::guis; g++) {
    const data::GUIMain& gui = data::guis[g];
    if (gui.on != 1 || (gui.background_colour == 0 && gui.background_sprite <= 0)) continue;
    const int bottom = gui.y + gui.height;
    if (y >= gui.y && gui.height <= 50 * gfx::resolution_multiplier_y && y < bottom) y = bottom + 2;
  }
  return y;
}

const char* check_font_characters(const char* text, int font) {
  if (font_exists(font) && gfx::fonts[font]->is_truetype()) return text;
  // Read as unsigned: where char is signed, accented characters would be negative and pass the
  // test below.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; p++) {
    if (*p > 126)
      base::shutdown_with_message(
          "!Cannot display message with extended characters in SCI font\n\n(Accented characters, for example the "
          "special French and German e/a/u/i letters cannot be used by default. You need to import a TTF font to do "
          "so).");
  }
  return text;
}

// The limit is applied after the dialog closes, so the player can type more than is kept. True
// means the box was shown, even if the text came back empty.
bool input_text_window(const std::string& prompt, std::string& text, size_t max_length) {
  if (!gfx::back_buffer) return false;  // no frame yet: nothing to show the box on
  begin_builtin_dialog();
  text = input_text_dialog(prompt);
  end_builtin_dialog();
  if (text.size() > max_length) text.resize(max_length);
  return true;
}

void reset_text_windows() {
  text_line_count = 0;
  text_widest_line = 0;
  text_line_height = 0;
  // A bitmap no longer marked as owned belongs to someone else, so its pointer is just dropped.
  if (text_window_bitmap_owned == 1 && text_window_bitmap) destroy_bitmap(text_window_bitmap);
  text_window_bitmap = nullptr;
  text_window_bitmap_owned = 0;
  top_bar = TopBarInfo{};
  recorded_text_length = -1;
  screen_stack_depth = 0;
}

}  // namespace ui
