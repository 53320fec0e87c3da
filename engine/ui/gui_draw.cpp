/*
 * Paints a GUI and its controls into a bitmap. draw_gui makes the caller's bitmap the draw target
 * and hands over to draw_gui_at, which cuts out a sub-bitmap of the GUI's size, so the control
 * functions work in coordinates relative to the GUI's corner. Drawing also writes state back: a
 * button's current picture, a list box's row height and row count, a slider's corrected value and
 * its handle's rectangle, and the shared inventory layout. The mouse handling reads these later,
 * so a control has to be drawn before clicks on its rows or handle are worked out correctly.
 */
#include "ui/gui_draw.h"

#include <allegro.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/play_state.h"
#include "script/translation.h"
#include "ui/gui_runtime.h"
#include "ui/mouse.h"
#include "ui/text_modes.h"
#include "ui/text_window.h"
#include "world/hit_test.h"
#include "world/inventory.h"

namespace ui {

namespace {

// Labels and captions are drawn from buffers of this size.
constexpr size_t kGuiTextBuffer = 200;

// Pixels per game unit, held at 1 or more because expand_label_tokens divides the mouse position
// by them.
int mx() { return std::max(gfx::resolution_multiplier_x, 1); }
int my() { return std::max(gfx::resolution_multiplier_y, 1); }

// Null for a number outside 0..kMaxSprites - 1, so picture numbers can come straight from the
// game's data; callers test the result before reading its size.
BITMAP* sprite_image(int n) {
  if (n < 0 || n >= gfx::kMaxSprites) return nullptr;
  return gfx::render_host().sprite(n);
}

// How a control counts as disabled when drawn: never while the game leaves
// disabled GUIs as they are, or hides them whole.
bool drawn_disabled(const data::GUIObject& c) {
  if (gui_disabled_mode == kGuiDisabledUnchanged || gui_disabled_mode == kGuiDisabledHideGuis) return false;
  // True for the control's own flag, and for any control while the whole interface is off.
  return control_disabled(c);
}

int font_of(int font) { return valid_font_or_normal(font); }
int text_w(const char* text, int font) { return gfx::font_text_width(text, font); }
// Indexes gfx::fonts directly, so the font must have been through font_of first. A fixed probe
// string keeps the height independent of the text being shown.
int probe_height(const char* probe, int font) { return gfx::text_height(probe, gfx::fonts[font]); }

// Both corners are painted, so an area of width w starting at x ends at x + w - 1. The colour
// number has to be set first, because rectfill takes the value that leaves in gfx::draw_colour.
void fill(int x1, int y1, int x2, int y2, int colour) {
  gfx::set_draw_colour(colour);
  rectfill(gfx::draw_target, x1, y1, x2, y2, gfx::draw_colour);
}

void hline(int x1, int y, int x2, int colour) {
  gfx::set_draw_colour(colour);
  line(gfx::draw_target, x1, y, x2, y, gfx::draw_colour);
}

void vline(int x, int y1, int y2, int colour) {
  gfx::set_draw_colour(colour);
  line(gfx::draw_target, x, y1, x, y2, gfx::draw_colour);
}

void outline(int x1, int y1, int x2, int y2, int colour) {
  gfx::set_draw_colour(colour);
  rect(gfx::draw_target, x1, y1, x2, y2, gfx::draw_colour);
}

// Colour 8 on every other pixel: column i, rows i mod 2, i mod 2 + 2, ...
void checkerboard(int x, int y, int w, int h) {
  // putpixel is given this converted colour directly. For w = 3 and h = 4, columns 0 and 2 get
  // rows 0 and 2, and column 1 gets rows 1 and 3.
  const int c = gfx::colour_number(8);
  for (int i = 0; i < w; i++)
    for (int j = i % 2; j < h; j += 2) putpixel(gfx::draw_target, x + i, y + j, c);
}

bool same_text_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// ---------------------------------------------------------------- buttons

void draw_inventory_on_button(const data::GUIButton& b) {
  // The button's text chooses how the active item is shown: "(INV)" stretches it to the button
  // less 3 pixels on each side, "(INVNS)" centres it at its own size, and "(INVSHR)" stretches it
  // only if it is larger than that inner area. On a 40 x 30 button the area is 34 x 24, so a 36 x
  // 20 picture is stretched and a 30 x 20 one is centred. Any other text shows no item.
  const int sprite = gfx::active_inventory_sprite;
  BITMAP* image = sprite_image(sprite);
  if (sprite < 0 || !image) return;
  bool stretch;
  if (same_text_nocase(b.text, "(INV)"))
    stretch = true;
  else if (same_text_nocase(b.text, "(INVNS)"))
    stretch = false;
  else if (same_text_nocase(b.text, "(INVSHR)"))
    stretch = image->w > b.width - 6 || image->h > b.height - 6;
  else
    return;
  if (stretch) {
    // Keeps the stretched width and height at 1 or more.
    if (b.width > 6 && b.height > 6) stretch_sprite(gfx::draw_target, image, b.x + 3, b.y + 3, b.width - 6, b.height - 6);
  } else {
    gfx::draw_sprite_number_blended(sprite, b.x + b.width / 2 - image->w / 2, b.y + b.height / 2 - image->h / 2);
  }
}

// Shows a picture when both the normal and the current picture are above 0, otherwise a bevelled
// box if there is text; with neither, nothing is drawn.
void draw_button(data::GUIButton& b) {
  const bool disabled = drawn_disabled(b);
  // control_mouse_over may have stored a mouse-over picture of 0, meaning none; going back to the
  // normal picture keeps the button visible. A disabled button drops its mouse-over or pushed
  // picture the same way.
  if (b.current_picture <= 0 || disabled) b.current_picture = b.picture;
  if (disabled && gui_disabled_mode == kGuiDisabledHideControls) return;
  // A held button looks pushed only while the mouse is on it, which matches control_mouse_up: a
  // release elsewhere does not count as a click.
  const bool pushed_over = b.is_over && b.is_pushed;
  const bool picture_shown = b.current_picture > 0 && b.picture > 0;
  if (picture_shown) {
    BITMAP* image = sprite_image(b.current_picture);
    if (image) gfx::draw_sprite_number_blended(b.current_picture, b.x, b.y);
    draw_inventory_on_button(b);
    // Covers the picture's own size, which may differ from the button's.
    if (image && disabled && gui_disabled_mode == kGuiDisabledGreyOut) checkerboard(b.x, b.y, image->w, image->h);
  } else if (b.text[0]) {
    const int x2 = b.x + b.width - 1, y2 = b.y + b.height - 1;
    fill(b.x, b.y, x2, y2, 7);
    // This frame lies one pixel outside the button's rectangle.
    if (b.flags & 1) outline(b.x - 1, b.y - 1, x2 + 1, y2 + 1, 16);
    // Swapping the two edge colours turns the bevel inside out while pushed; a disabled button has
    // one colour all round and looks flat.
    const int lower = disabled ? 8 : (pushed_over ? 15 : 8);
    const int upper = disabled ? 8 : (pushed_over ? 8 : 15);
    hline(b.x, y2, x2, lower);
    vline(x2, b.y, y2, lower);
    hline(b.x, b.y, x2, upper);
    vline(b.x, b.y, y2, upper);
  }
  // Text that starts with "(" is not printed, which keeps the inventory codes off the screen. "New
  // Button" is dropped only where a picture is shown; a text button still prints it.
  if (!b.text[0] || b.text[0] == '(' || (picture_shown && std::strcmp(b.text, "New Button") == 0)) return;
  char caption[kGuiTextBuffer];
  std::snprintf(caption, sizeof caption, "%s", script::get_translation(b.text));
  const int font = font_of(b.font);
  check_font_characters(caption, font);
  gfx::set_text_colour(disabled ? 8 : b.text_colour);
  const int shift = pushed_over ? 1 : 0;
  // Centred across the button but placed a fixed 2 pixels below its top. While pushed, the caption
  // moves one pixel right and down with the bevel.
  draw_text_direction_aware(b.x + b.width / 2 - text_w(caption, font) / 2 + shift, b.y + 2 + shift, font, caption);
}

// ---------------------------------------------------------------- labels and text boxes

void draw_label(const data::GUILabel& l) {
  char text[kGuiTextBuffer];
  // Translation comes before the tokens are filled in, so the text looked up is the fixed one with
  // "@score@" in it, not one that changes with the score.
  expand_label_tokens(script::get_translation(l.text), text, sizeof text);
  const int font = font_of(l.font);
  check_font_characters(text, font);
  // The lines are left in the shared text_lines and text_line_count, so nothing that splits
  // another text may run before the loop below has finished.
  split_text_into_lines(l.width, font, text);
  const int step = probe_height("ZhypjIHQFb", font) + 1;
  gfx::set_text_colour(l.text_colour);
  for (int n = 0; n < text_line_count; n++) {
    const char* line_text = text_lines[n];
    // Alignment 1 is right, 2 is centred and any other value is left. In a label 100 pixels wide,
    // a line of 40 starts 60 pixels in for 1 and 30 for 2.
    int x = l.x;
    if (l.alignment == 1)
      x = l.x + l.width - text_w(line_text, font);
    else if (l.alignment == 2)
      x = l.x + l.width / 2 - text_w(line_text, font) / 2;
    draw_text_outlined(x, l.y + n * step, font, line_text);
  }
}

void draw_text_box(const data::GUITextBox& t) {
  const int font = font_of(t.font);
  gfx::set_text_colour(t.text_colour);
  // Flag 1 leaves the border out.
  if (!(t.box_flags & 1)) {
    outline(t.x, t.y, t.x + t.width - 1, t.y + t.height - 1, t.text_colour);
    // Thickens the border at higher resolutions: with multipliers of 2 this second outline lies
    // one pixel inside the first.
    if (mx() > 1) outline(t.x + 1, t.y + 1, t.x + t.width - mx(), t.y + t.height - my(), t.text_colour);
  }
  draw_text_outlined(t.x + mx() + 1, t.y + my() + 1, font, t.text);
  // The cursor is a bar after the text. text_box_key_press refuses a character that makes the text
  // wider than width - 5 * mx() - 6, so after typed text the bar ends no further right than x +
  // width - 3.
  const int cx = t.x + 3 + text_w(t.text, font), cy = t.y + 1 + probe_height("BigyjTEXT", font);
  fill(cx, cy, cx + 5 * mx(), cy + mx() - 1, t.text_colour);
}

// ---------------------------------------------------------------- list boxes

void draw_list_box(data::GUIListBox& l) {
  const int xm = mx(), ym = my();
  // One less than the control's size, so x + w and y + h are the last pixels inside it.
  const int x = l.x, y = l.y, w = l.width - 1, h = l.height - 1;
  const int font = font_of(l.font);
  const int colour = l.text_colour;
  const bool plain = (l.box_flags & 1) != 0;
  gfx::set_text_colour(colour);
  if (!plain) {
    outline(x, y, x + w - 1 + xm, y + h - 1 + ym, colour);
    if (xm > 1) outline(x + 1, y + 1, x + w, y + h, colour);
  }
  // Worked out again on each draw, since font and size can change, and kept in the list box
  // because control_mouse_down uses them to find the clicked row and the end of scrolling. With h
  // = 60, a probe height of 8 and a multiplier of 1, rows are 10 high and 6 fit.
  l.row_height = probe_height("YpyjIHgMNWQ", font) + 2 * ym;
  l.rows_shown = l.row_height > 0 ? h / l.row_height : 0;
  const int items = std::clamp(l.item_count, 0, data::kMaxListBoxItems);
  // Arrows appear only when some items do not fit; box flag 1 removes them together with the
  // border.
  const bool arrows = l.rows_shown < items && !plain;
  if (arrows) {
    fill(x + w - 7 * xm, y, x + w - 1 - 6 * xm, y + h, colour);
    fill(x + w - 7 * xm, y + h / 2, x + w, y + h / 2 - 1 + xm, colour);
    // The lower triangle points down and the upper one up. With multipliers of 1 their tips are 3
    // pixels from the bottom and top, and their bases 8.
    const int ax = x + w - 5 * xm - 1, ay = y + h - (5 * ym + 3);
    const int c = gfx::colour_number(colour);
    triangle(gfx::draw_target, ax, ay, ax + 4 * xm, ay, ax + 2 * xm, ay + 5 * ym, c);
    triangle(gfx::draw_target, ax, y + 3 + 5 * ym, ax + 4 * xm, y + 3 + 5 * ym, ax + 2 * xm, y + 3, c);
  }
  // top + r indexes the items directly, so a negative top must not get through; the loop's own
  // test covers the other end.
  const int top = std::max(l.top_item, 0);
  // The selection bar stops short of the arrow strip.
  const int right = x + w - xm - (arrows ? 7 * xm : 0);
  for (int r = 0; r < l.rows_shown && top + r < items; r++) {
    const int ry = y + ym + r * l.row_height;
    const int item = top + r;
    if (item == l.selected) {
      fill(x + xm, ry, right, ry + l.row_height - ym, colour);
      gfx::set_text_colour(l.selected_text_colour);
    } else {
      // Set again for each row, or the selected row's text colour would carry on into the rows
      // below it.
      gfx::set_text_colour(colour);
    }
    char text[300];
    std::snprintf(text, sizeof text, "%s", l.items[item].c_str());
    draw_text_outlined(x + xm + 1, ry + 1, font, text);
  }
}

// ---------------------------------------------------------------- sliders

void draw_slider(data::GUISlider& s) {
  const int xm = mx(), ym = my();
  // An empty or reversed range would make the divisor below zero or negative. The correction is
  // written to the slider, so slider_value_at works with it too.
  if (s.max_value <= s.min_value) {
    // The range needs a top above its bottom, even at the largest bottom.
    if (s.min_value == INT32_MAX) s.min_value = INT32_MAX - 1;
    s.max_value = s.min_value + 1;
  }
  s.value = std::clamp(s.value, s.min_value, s.max_value);
  // Must agree with slider_horizontal in the mouse handling, or dragging would follow the other
  // axis. A square slider is vertical.
  const bool horizontal = s.width > s.height;
  // Positions, sizes and the handle offset come from the game file and the
  // scripts: the geometry is worked out in 64 bits and each edge held far
  // enough outside any screen that drawing there is only clipped away.
  const int64_t x = s.x, y = s.y, w = s.width, h = s.height, offset = s.handle_offset;
  const int64_t t = horizontal ? h / 3 : w / 3;
  const double range = static_cast<double>(s.max_value) - s.min_value;
  int64_t l, top, r, bottom, hl, ht, hr, hb;
  if (horizontal) {
    l = x + 1, top = y + h / 2 - t, r = x + w - 1, bottom = y + h / 2 + t + 1;
    // With w = 104, a range of 0..10 and the value 5, p is 100 * 5 / 10 - 2 = 48, so the handle
    // starts at x + 50; the value 0 gives p = -2 and starts it at x.
    const int64_t p = static_cast<int64_t>(static_cast<double>(w - 4) * (static_cast<double>(s.value) - s.min_value) / range - 2);
    hl = x + 2 + p;
    ht = top + 1 - t;
    hr = hl + 4 * xm;
    // For a picture handle, hl and ht hold its centre rather than its corner; half the picture's
    // size is taken off when it is drawn. The 2 * xm moves hl to the middle of the plain handle's
    // width.
    if (s.handle_sprite > 0) {
      ht = top + (bottom - top) / 2 + xm;
      hl += 2 * xm;
    }
    // The offset is in game units and shifts the handle across the track, not along it.
    ht += offset * ym;
    hb = y + h / 2 + 2 * t + offset * ym;
  } else {
    l = x + w / 2 - t, top = y + 1, r = x + w / 2 + t + 1, bottom = y + h - 1;
    // Measured down from max_value, so the largest value is at the top, as slider_value_at
    // expects.
    const int64_t p = static_cast<int64_t>(static_cast<double>(h - 4) * (static_cast<double>(s.max_value) - s.value) / range - 2);
    ht = y + 2 + p;
    hl = l + 1 - t;
    hb = ht + 4 * ym;
    if (s.handle_sprite > 0) {
      hl = l + (r - l) / 2 + xm;
      ht += 2 * ym;
    }
    hl += offset * xm;
    hr = x + w / 2 + 2 * t + offset * xm;
  }
  auto edge = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 24), 1 << 24)); };
  const int L = edge(l), T = edge(top), R = edge(r), B = edge(bottom);
  int HL = edge(hl), HT = edge(ht), HR = edge(hr), HB = edge(hb);
  // A number of 1 or more without a picture leaves the track undrawn; the plain bar is for numbers
  // below 1.
  BITMAP* tile = s.background_sprite >= 1 ? sprite_image(s.background_sprite) : nullptr;
  if (s.background_sprite < 1) {
    fill(L + 1, T + 1, R - 1, B - 1, 16);
    vline(L, T, B, 8);
    hline(L, T, R, 8);
    vline(R, T + 1, B, 15);
    hline(L, B, R, 15);
  } else if (tile && tile->w > 0 && tile->h > 0) {
    // A picture of no size would never reach the end of the bar.
    // Tiles that would fall wholly outside the drawing target are skipped
    // (the first tile still counts as drawn), so a bar of any length costs
    // no more than the tiles that show.
    const int64_t limit = gfx::draw_target ? std::max(gfx::draw_target->w, gfx::draw_target->h) : 0;
    // Jumps over whole tiles so the pattern stays in step: from -1000 with size 30 it skips 32
    // tiles to -40, and the next step reaches -10, the first that shows.
    auto first_visible = [&](int64_t start, int size) {
      return start >= -size ? start : start + ((-size - start) / size) * size;
    };
    if (horizontal) {
      const int ty = edge(y + h / 2 - tile->h / 2);
      for (int64_t tx = L; tx == L || tx + tile->w <= R; tx += tile->w) {
        if (tx != L) tx = std::max(tx, first_visible(tx, tile->w));
        // Tested again because the jump may have passed the end of the bar. The first tile is
        // drawn even when it is longer than the bar, later ones only if they fit whole: tiles of
        // 30 on a bar of 100 stop after three.
        if (tx > limit || (tx + tile->w > R && tx != L)) break;
        gfx::draw_sprite_number_blended(s.background_sprite, static_cast<int>(tx), ty);
      }
    } else {
      const int tx = edge(x + w / 2 - tile->w / 2);
      for (int64_t ty = T; ty == T || ty + tile->h <= B; ty += tile->h) {
        if (ty != T) ty = std::max(ty, first_visible(ty, tile->h));
        if (ty > limit || (ty + tile->h > B && ty != T)) break;
        gfx::draw_sprite_number_blended(s.background_sprite, tx, static_cast<int>(ty));
      }
    }
  }
  if (s.handle_sprite <= 0) {
    fill(HL, HT, HR, HB, 7);
    hline(HL, HT, HR, 15);
    vline(HL, HT, HB, 15);
    vline(HR, HT + 1, HB, 16);
    hline(HL + 1, HB, HR, 16);
  } else {
    // A handle number without a picture is cleared in the slider itself, so later draws use the
    // plain handle; this draw tries sprite 0 instead.
    if (!sprite_image(s.handle_sprite)) s.handle_sprite = 0;
    if (BITMAP* handle = sprite_image(s.handle_sprite)) {
      HL -= handle->w / 2;
      HT -= handle->h / 2;
      gfx::draw_sprite_number_blended(s.handle_sprite, HL, HT);
      HR = HL + handle->w;
      HB = HT + handle->h;
    }
  }
  // control_is_over tests this rectangle as well, because the handle can stick out of the
  // control's own area.
  s.handle_left = HL, s.handle_right = HR, s.handle_top = HT, s.handle_bottom = HB;
}

// ---------------------------------------------------------------- inventory windows

void draw_inventory_window(const data::GUIInv& inv) {
  const bool disabled = drawn_disabled(inv);
  if (disabled && gui_disabled_mode == kGuiDisabledHideControls) return;
  script::PlayState& ps = script::play_state;
  const int cw = inventory_cell_width(), ch = inventory_cell_height();
  // Zero means the layout is not worked out yet. The window drawn first sets it for all inventory
  // windows: 200 x 100 pixels with cells of 40 x 22 gives 5 columns and 20 items. The cell sizes
  // are at least 1, so the divisions hold.
  if (ps.inv_items_per_window == 0) {
    ps.inv_columns = inv.width / cw;
    ps.inv_items_per_window = (inv.height / ch) * ps.inv_columns;
  }
  // A negative count means the list has to be rebuilt before it is read.
  if (ps.inventory_list_count < 0) world::update_inventory();
  const int count = std::clamp(ps.inventory_list_count, 0, script::kInventoryListSize);
  const int columns = std::max(ps.inv_columns, 1);
  const int top = std::max(ps.inv_top_item, 0);
  int cx = inv.x, cy = inv.y, in_row = 0;
  for (int i = top; i < count && i < top + ps.inv_items_per_window; i++) {
    const int item = ps.inventory_list[i];
    if (item >= 0 && item < data::kMaxInventoryItems) {
      const int picture = data::game_definition.inventory_items[item].picture;
      if (BITMAP* image = sprite_image(picture)) draw_sprite(gfx::draw_target, image, cx, cy);
    }
    // An entry without a picture still takes up its cell, so the others stay where
    // inventory_slot_at_click looks for them.
    cx += cw;
    if (++in_row >= columns) {
      in_row = 0;
      cx = inv.x;
      cy += ch;
    }
  }
  // Covers the whole window, empty cells included, and needs the game's own inv_greys_out setting
  // besides the mode.
  if (disabled && gui_disabled_mode == kGuiDisabledGreyOut && ps.inv_greys_out == 1)
    checkerboard(inv.x, inv.y, inv.width, inv.height);
}

void draw_control(data::GUIMain& g, int n) {
  data::GUIObject* c = g.control(n);
  if (!c) return;
  switch (g.get_control_type(n)) {
    case data::kGuiButton: draw_button(*static_cast<data::GUIButton*>(c)); break;
    case data::kGuiLabel: draw_label(*static_cast<data::GUILabel*>(c)); break;
    case data::kGuiInventory: draw_inventory_window(*static_cast<data::GUIInv*>(c)); break;
    case data::kGuiSlider: draw_slider(*static_cast<data::GUISlider*>(c)); break;
    case data::kGuiTextBox: draw_text_box(*static_cast<data::GUITextBox*>(c)); break;
    case data::kGuiListBox: draw_list_box(*static_cast<data::GUIListBox*>(c)); break;
    default: break;
  }
}

// len stays below size, so there is room for the terminator even when the text is cut.
void append(char* out, size_t size, size_t& len, const char* text) {
  for (; *text && len + 1 < size; text++) out[len++] = *text;
  out[len] = 0;
}

}  // namespace

void expand_label_tokens(const char* text, char* out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  size_t len = 0;
  const script::PlayState& ps = script::play_state;
  for (const char* p = text ? text : ""; *p && len + 1 < size;) {
    if (*p != '@') {
      out[len++] = *p++;
      out[len] = 0;
      continue;
    }
    char token[21];
    size_t n = 0;
    const char* q = p + 1;
    while (*q && *q != '@' && n < 20) token[n++] = *q++;
    token[n] = 0;
    // The closing "@" may be absent at the end of the text: "@score" is expanded, but "@score
    // points" is not, since the name read is then "score points".
    const char* after = *q == '@' ? q + 1 : q;
    char value[200];
    if (strcasecmp(token, "score") == 0) {
      std::snprintf(value, sizeof value, "%d", ps.score);
    } else if (strcasecmp(token, "totalscore") == 0) {
      std::snprintf(value, sizeof value, "%d", ps.total_score);
    } else if (strcasecmp(token, "scoretext") == 0) {
      std::snprintf(value, sizeof value, "%d of %d", ps.score, ps.total_score);
    } else if (strcasecmp(token, "gamename") == 0) {
      std::snprintf(value, sizeof value, "%.*s", static_cast<int>(sizeof data::game_definition.game_name),
                    data::game_definition.game_name);
    } else if (strcasecmp(token, "overhotspot") == 0) {
      value[0] = 0;
      // The lookup takes game units, hence the divisions. The name stays empty while the interface
      // is off.
      if (ps.disabled_user_interface == 0) world::location_name_at(mouse_x / mx(), mouse_y / my(), value, sizeof value);
    } else {
      // Not a token: the "@" stays and the scan goes on after it.
      out[len++] = *p++;
      out[len] = 0;
      continue;
    }
    append(out, size, len, value);
    // Goes on after the token, so an "@" inside an inserted value is not expanded again.
    p = after;
  }
}

void draw_gui_at(data::GUIMain& g, int x, int y) {
  base::program_pointer = 375;
  gfx::set_text_background_mode(0);
  if (g.width <= 0 || g.height <= 0) return;
  // A sub-bitmap shares its pixels with the target, so drawing lands there at once, clipped to the
  // GUI.
  BITMAP* sub = create_sub_bitmap(gfx::draw_target, x, y, g.width, g.height);
  if (!sub) return;
  base::program_pointer = 376;
  {
    // The inner block ends the guard before the sub-bitmap it points at is destroyed.
    gfx::DrawTargetGuard guard(sub);
    // Stored in the GUI, not just used for this draw. A background of 0 means none: the target is
    // not cleared and keeps what it held.
    if (g.foreground_colour == 0 && g.background_colour != 0) g.foreground_colour = 16;
    if (g.background_colour != 0) {
      gfx::set_draw_colour(g.background_colour);
      clear_to_color(sub, gfx::draw_colour);
    }
    base::program_pointer = 377;
    if (g.foreground_colour != g.background_colour) {
      outline(0, 0, sub->w - 1, sub->h - 1, g.foreground_colour);
      if (mx() > 1) outline(1, 1, sub->w - 2, sub->h - 2, g.foreground_colour);
    }
    base::program_pointer = 378;
    if (g.background_sprite > 0 && sprite_image(g.background_sprite))
      gfx::draw_sprite_number_blended(g.background_sprite, 0, 0);
    base::program_pointer = 379;
    const bool plain_text = g.background_colour == 0 || g.background_colour == bitmap_mask_color(sub);
    // A GUI without a solid background gives smoothed text edges nothing to blend with. The count
    // is lowered again after the loop, so the loop must not be left by a return.
    if (plain_text) gfx::antialias_off_count++;
    for (int n = 0; n < std::clamp(g.control_count, 0, data::kMaxGuiControls); n++) {
      data::GUIObject* c = g.control(n);
      if (!c) continue;
      // Covers controls of any type, and skips the highlight of a hidden control too.
      if (gui_disabled_mode == kGuiDisabledHideControls && control_disabled(*c)) continue;
      draw_control(g, n);
      if (n == g.highlight_control) {
        // The highlight is a small square at each corner, 2 x 2 pixels with multipliers of 1. It
        // lies over its own control, but a later control may cover it.
        const int size_x = mx() + 1, size_y = my() + 1;
        const int left = c->x, top = c->y, right = c->x + c->width, bottom = c->y + c->height;
        const int corners[4][2] = {{right - 2 * mx(), top},
                                   {left, bottom - 2 * my()},
                                   {left, top},
                                   {right - 2 * mx(), bottom - 2 * my()}};
        for (const auto& k : corners) fill(k[0], k[1], k[0] + size_x - 1, k[1] + size_y - 1, 14);
      }
    }
    if (plain_text) gfx::antialias_off_count--;
    base::program_pointer = 380;
  }
  destroy_bitmap(sub);
}

void draw_gui(int gui, BITMAP* target) {
  data::GUIMain* g = gui_record(gui);
  if (!g || !target) return;
  gfx::DrawTargetGuard guard(target);
  draw_gui_at(*g, 0, 0);
}

void poll_gui(int gui) {
  if (data::GUIMain* g = gui_record(gui)) poll_gui_controls(*g);
}

}  // namespace ui

namespace ui {

void draw_text_box_control(const data::GUITextBox& box) { draw_text_box(box); }

}  // namespace ui
