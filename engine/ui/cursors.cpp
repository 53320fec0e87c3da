/*
 * Keeps two numbers apart: the mode in force and the cursor on show, which may differ for a while.
 * Script and engine mode changes go through SetCursorMode, which settles on a mode, brings the
 * inventory cursor up to date and ends in show_cursor; a temporary cursor goes to show_cursor
 * directly and leaves the mode alone. show_cursor reads picture and hotspot from the game
 * definition's cursor table, so changes are written there first and then shown. Scripts speak in
 * game pixels, and the resolution multipliers turn these into screen pixels for the mouse and
 * back.
 */
#include "ui/cursors.h"

#include <allegro.h>

#include <algorithm>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "ui/gui_runtime.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "world/hit_test.h"

namespace ui {

namespace {

int g_cursor_mode = 0;
// Differs from g_cursor_mode while a temporary cursor is on show.
int g_current_cursor = -1;
// The use-inventory pointer with its crosshair; owned, replaced whenever the
// pointer changes.
gfx::BitmapPtr g_crosshair;
// The pointer's own copy of the sprite it shows. The cache may evict an item's
// picture, and a script may delete a dynamic sprite it made into a cursor,
// while the pointer still shows it.
gfx::BitmapPtr g_pointer_copy;
int g_pointer_has_alpha = 0;

// A multiplier of 0 or less counts as 1, so the divisions by it further down cannot divide by
// zero.
int mult_x() { return gfx::resolution_multiplier_x > 0 ? gfx::resolution_multiplier_x : 1; }
int mult_y() { return gfx::resolution_multiplier_y > 0 ? gfx::resolution_multiplier_y : 1; }

// Held to the size of the cursor table as well as the game's count, so a number that passes
// valid_cursor is also a valid index.
int cursor_count() { return std::max(0, std::min(data::game_definition.cursor_count, data::kMaxCursors)); }
bool valid_cursor(int c) { return c >= 0 && c < cursor_count(); }

// Null while there is no character table or the player number is out of range; callers have to
// test for it.
data::Character* player() {
  const int p = data::game_definition.player_character;
  if (!script::characters || p < 0 || p >= data::game_definition.character_count) return nullptr;
  return &script::characters[p];
}

int active_item() {
  data::Character* p = player();
  return p ? p->active_inventory : -1;
}

// Null for a number outside the sprite range, which callers treat as no picture.
BITMAP* sprite_image(int n) { return n >= 0 && n < gfx::kMaxSprites ? gfx::sprite_cache.get(n) : nullptr; }

// One game pixel drawn as a block of screen pixels: at a multiplier of 2 it fills x to x + 1 and y
// to y + 1, since rectfill includes both corners.
void draw_cursor_dot(BITMAP* bitmap, int x, int y, int colour) {
  rectfill(bitmap, x, y, x + mult_x() - 1, y + mult_y() - 1, colour);
}

// In an 8-bit bitmap the number is itself the palette index; at other depths it has to be
// converted to a colour of that depth.
int dot_colour(BITMAP* bitmap, int number) {
  return bitmap_color_depth(bitmap) == 8 ? number : gfx::colour_number_at_depth(bitmap_color_depth(bitmap), number);
}

// The copy of the use-inventory pointer with the crosshair at its hotspot.
BITMAP* make_crosshair(BITMAP* sprite, int hx, int hy) {
  g_crosshair.reset(create_bitmap_ex(bitmap_color_depth(sprite), sprite->w, sprite->h));
  // Without memory for the copy the plain sprite serves, so the pointer loses its dots but still
  // shows.
  if (!g_crosshair) return sprite;
  blit(sprite, g_crosshair.get(), 0, 0, 0, 0, sprite->w, sprite->h);
  BITMAP* b = g_crosshair.get();
  draw_cursor_dot(b, hx, hy, dot_colour(b, data::game_definition.hotdot));
  if (data::game_definition.hotdot_outer > 0) {
    // The outer dots lie one game pixel from the centre on each side. With a multiplier of 2 and
    // the hotspot at (10,10) they start at (12,10), (10,12), (8,10) and (10,8).
    const int outer = dot_colour(b, data::game_definition.hotdot_outer);
    draw_cursor_dot(b, hx + mult_x(), hy, outer);
    draw_cursor_dot(b, hx, hy + mult_y(), outer);
    draw_cursor_dot(b, hx - mult_x(), hy, outer);
    draw_cursor_dot(b, hx, hy - mult_y(), outer);
  }
  return b;
}

// A cursor the game does not have shows no pointer.
void show_cursor(int c) {
  g_crosshair.reset();
  g_current_cursor = c;
  reset_cursor_animation();
  if (!valid_cursor(c)) {
    mouse_set_pointer_image(0, nullptr);
    return;
  }
  const data::MouseCursor& mc = data::game_definition.cursors[c];
  set_pointer_sprite(mc.picture);
  // The plain pointer set just before stays when the sprite cannot be had. The dots go at the
  // hotspot in the cursor table, so the item's hotspot must already be there.
  if (data::game_definition.hotdot > 0 && c == kModeUseInventory) {
    if (BITMAP* sprite = sprite_image(mc.picture)) mouse_set_pointer_image(0, make_crosshair(sprite, mc.hotspot_x, mc.hotspot_y));
  }
  mouse_set_hotspot(mc.hotspot_x, mc.hotspot_y);
}

// Cursor mode m is one the cycle stops at.
bool usable_mode(int m) {
  // Indexes the table unchecked: m must be a valid cursor.
  const data::MouseCursor& mc = data::game_definition.cursors[m];
  if (mc.flags & kCursorDisabled) return false;
  // The inventory mode needs no cycle flag while the player has an active item.
  return (mc.flags & kCursorInStandardCycle) || (m == kModeUseInventory && active_item() > 0);
}

// The first usable mode from `start` on, wrapping round; start when none is.
int find_usable_mode(int start) {
  // Start must lie in 0 to count - 1: the loop ends only on coming back to it, and a count of 0
  // would divide by zero. With 8 cursors and start 6 the order is 6, 7, 0, 1 and so on.
  const int count = cursor_count();
  int m = start;
  do {
    if (usable_mode(m)) return m;
    m = (m + 1) % count;
  } while (m != start);
  // This result is not usable itself, so a caller that needs a usable mode tests it again.
  return start;
}

int game_height_units() { return game_width_units() == 400 ? 300 : 200; }

void script_SetNextCursorMode() { SetNextCursorMode(); }

const script::ScriptCommand kCursorCommands[] = {
    {"ChangeCursorGraphic", script::script_command<&ChangeCursorGraphic>},
    {"ChangeCursorHotspot", script::script_command<&ChangeCursorHotspot>},
    {"DisableCursorMode", script::script_command<&DisableCursorMode>},
    {"EnableCursorMode", script::script_command<&EnableCursorMode>},
    {"GetCursorMode", script::script_command<&GetCursorMode>},
    {"GetInvAt", script::script_command<&GetInvAt>},
    {"HideMouseCursor", script::script_command<&HideMouseCursor>},
    {"RefreshMouse", script::script_command<&RefreshMouse>},
    {"SaveCursorForLocationChange", script::script_command<&SaveCursorForLocationChange>},
    {"SetCursorMode", script::script_command<&SetCursorMode>},
    {"SetDefaultCursor", script::script_command<&SetDefaultCursor>},
    {"SetMouseBounds", script::script_command<&SetMouseBounds>},
    {"SetMouseCursor", script::script_command<&SetMouseCursor>},
    {"SetMousePosition", script::script_command<&SetMousePosition>},
    {"SetNextCursorMode", script::script_command<&script_SetNextCursorMode>},
    {"ShowMouseCursor", script::script_command<&ShowMouseCursor>},
};

}  // namespace

script::ScriptCommandTable cursor_script_commands() { return kCursorCommands; }

CursorAnimation cursor_animation;

void reset_cursor_animation() { cursor_animation = CursorAnimation(); }

int current_cursor() { return g_current_cursor; }

void set_pointer_sprite(int sprite) {
  // A sprite the file lacks shows no pointer rather than a stale one.
  BITMAP* image = sprite_image(sprite);
  if (image) {
    // A copy of the same size and depth is used again, so animation frames of equal size need no
    // new bitmap.
    BITMAP* copy = g_pointer_copy.get();
    if (!copy || copy->w != image->w || copy->h != image->h || bitmap_color_depth(copy) != bitmap_color_depth(image)) {
      g_pointer_copy.reset(create_bitmap_ex(bitmap_color_depth(image), image->w, image->h));
      copy = g_pointer_copy.get();
    }
    if (copy) blit(image, copy, 0, 0, 0, 0, image->w, image->h);
    // If the copy could not be made this is null, and no pointer shows instead of one that relies
    // on the cache's bitmap.
    image = copy;
  }
  mouse_set_pointer_image(0, image);
  const uint8_t* flags = gfx::sprite_flags();
  g_pointer_has_alpha = sprite >= 0 && sprite < gfx::kMaxSprites && flags && (flags[sprite] & gfx::SPRITE_ALPHA);
}

void refresh_inventory_cursor(int item) {
  // Item numbers start at 1, so the -1 of a missing player changes nothing here.
  if (data::game_option(data::kOptionNoInventoryCursor) || item < 1 || item >= data::kMaxInventoryItems) return;
  const data::InventoryItem& inv = data::game_definition.inventory_items[item];
  data::MouseCursor& mc = data::game_definition.cursors[kModeUseInventory];
  // Only the cursor table changes; the pointer follows when the cursor is next shown.
  mc.picture = inv.picture;
  // A hotspot of (0,0) counts as not set and becomes the middle of the picture: 40 by 30 gives
  // (20,15).
  if (inv.hotspot_x > 0 || inv.hotspot_y > 0) {
    mc.hotspot_x = static_cast<int16_t>(inv.hotspot_x);
    mc.hotspot_y = static_cast<int16_t>(inv.hotspot_y);
  } else {
    BITMAP* picture = sprite_image(inv.picture);
    mc.hotspot_x = static_cast<int16_t>(picture ? picture->w / 2 : 0);
    mc.hotspot_y = static_cast<int16_t>(picture ? picture->h / 2 : 0);
  }
}

int switch_to_next_usable_mode(int start) {
  const int count = cursor_count();
  if (count == 0) return start;
  // Lets callers pass the current mode plus one: past the last cursor the search begins at 0.
  if (start < 0 || start >= count) start = 0;
  const int m = find_usable_mode(start);
  // When start itself is usable nothing is switched, and setting it is left to the caller.
  if (m != start) SetCursorMode(m);
  return m;
}

// A 640 pixel wide screen at multiplier 2 gives 320, an 800 pixel one gives 400; widths between
// the two bases count as 320.
int game_width_units() { return gfx::screen_width / mult_x() >= 400 ? 400 : 320; }

void SetCursorMode(int mode) {
  if (mode < 0 || mode >= cursor_count()) base::shutdown_with_message("!SetCursorMode: invalid cursor mode specified");
  data::guis_changed = 1;
  // With no usable mode to go to, the mode stays as it is.
  if (data::game_definition.cursors[mode].flags & kCursorDisabled) {
    // The mode is known to be in range here, as the search requires. If 1 is disabled and 2
    // usable, asking for 1 gives 2.
    mode = find_usable_mode(mode);
    if (!usable_mode(mode)) return;
  }
  // Tested after the disabled case, because the replacement found there can be the inventory mode
  // too, when it is in the cycle and no item is active.
  if (mode == kModeUseInventory && active_item() == -1) {
    mode = find_usable_mode(0);
    if (!usable_mode(mode)) return;
  }
  // Has to come before the cursor is shown, which reads the picture and hotspot written here.
  if (mode == kModeUseInventory) refresh_inventory_cursor(active_item());
  g_cursor_mode = mode;
  SetDefaultCursor();
}

// With no usable mode at all the mode stays as it is.
void SetNextCursorMode() {
  const int m = switch_to_next_usable_mode(g_cursor_mode + 1);
  // Needed for the case where the very next mode is usable: from mode 1 with 2 usable, the search
  // starts and ends at 2 and has switched nothing.
  if (valid_cursor(m) && usable_mode(m)) SetCursorMode(m);
}
int GetCursorMode() { return g_cursor_mode; }

void SetMouseCursor(int cursor) {
  if (!valid_cursor(cursor)) base::shutdown_with_message("!SetMouseCursor: invalid mouse cursor");
  show_cursor(cursor);
}

void SetDefaultCursor() { show_cursor(g_cursor_mode); }

void ChangeCursorGraphic(int mode, int sprite) {
  if (!valid_cursor(mode)) base::shutdown_with_message("!ChangeCursorGraphic: invalid mouse cursor");
  if (sprite < 0 || sprite >= gfx::kMaxSprites) base::shutdown_with_message("!ChangeCursorGraphic: invalid sprite");
  data::game_definition.cursors[mode].picture = sprite;
  gfx::sprite_cache.lock(sprite);
  if (mode == g_cursor_mode) show_cursor(g_cursor_mode);
}

void ChangeCursorHotspot(int mode, int x, int y) {
  if (!valid_cursor(mode)) base::shutdown_with_message("!ChangeCursorHotspot: invalid mouse cursor");
  // Stored in screen pixels: (5,5) at a multiplier of 2 becomes (10,10).
  data::game_definition.cursors[mode].hotspot_x = static_cast<int16_t>(x * mult_x());
  data::game_definition.cursors[mode].hotspot_y = static_cast<int16_t>(y * mult_y());
  // Showing it again moves the hotspot and the crosshair at once, and restarts the animation.
  if (mode == g_current_cursor) show_cursor(g_current_cursor);
}

void set_cursor_mode_enabled(int mode, bool enabled) {
  // Modes outside the game's cursors have nothing to enable.
  if (!valid_cursor(mode)) return;
  data::MouseCursor& mc = data::game_definition.cursors[mode];
  if (enabled)
    mc.flags = static_cast<uint8_t>(mc.flags & ~kCursorDisabled);
  else
    mc.flags = static_cast<uint8_t>(mc.flags | kCursorDisabled);
  const int buttons = std::min(data::num_gui_buttons, data::kControlArraySize);
  for (int i = 0; i < buttons; i++) {
    data::GUIButton& b = data::gui_buttons[i];
    // Buttons with another action or another mode keep their state.
    if (b.left_click_action != 1 || b.left_click_data != mode) continue;
    if (enabled)
      b.enable();
    else
      b.disable();
  }
  data::guis_changed = 1;
  // The disabled flag is already set, so the search passes over this mode. If no other is usable,
  // the mode stays.
  if (!enabled && mode == g_cursor_mode) switch_to_next_usable_mode(mode);
}

void EnableCursorMode(int mode) { set_cursor_mode_enabled(mode, true); }
void DisableCursorMode(int mode) { set_cursor_mode_enabled(mode, false); }
// Sets a flag only; mode, cursor and pointer image stay as they are for ShowMouseCursor.
void HideMouseCursor() { script::play_state.mouse_cursor_hidden = 1; }
void ShowMouseCursor() { script::play_state.mouse_cursor_hidden = 0; }

void SetMouseBounds(int x1, int y1, int x2, int y2) {
  const int width = game_width_units();
  const int height = gfx::screen_height / mult_y();
  if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
    x2 = width - 1;
    y2 = height - 1;
  }
  // The full width or height is accepted as an edge: on a 320 wide game, 320 becomes 319.
  if (x2 == width) x2 = width - 1;
  if (y2 == height) y2 = height - 1;
  if (x2 < x1 || y2 < y1 || x1 < 0 || y1 < 0 || x2 >= width || y2 >= height)
    base::shutdown_with_message("!SetMouseBounds: invalid co-ordinates, must be within (0,0) - (320,200)");
  base::debug_message("Mouse bounds constrained to (%d,%d)-(%d,%d)", x1, y1, x2, y2);
  // The bounds are inclusive, so the right and bottom edges take in the whole last game pixel: x2
  // of 319 at a multiplier of 2 gives 639, not 638.
  const int left = x1 * mult_x(), right = (x2 + 1) * mult_x() - 1;
  const int top = y1 * mult_y(), bottom = (y2 + 1) * mult_y() - 1;
  // Stored as left, right, top, bottom, whereas mouse_set_bounds takes left, top, right, bottom.
  script::play_state.mouse_bounds[0] = static_cast<int16_t>(left);
  script::play_state.mouse_bounds[1] = static_cast<int16_t>(right);
  script::play_state.mouse_bounds[2] = static_cast<int16_t>(top);
  script::play_state.mouse_bounds[3] = static_cast<int16_t>(bottom);
  mouse_set_bounds(left, top, right, bottom);
}

void reset_mouse_bounds() { SetMouseBounds(0, 0, 0, 0); }

void RefreshMouse() {
  // Polled first so that the script's record gets the present position. The record holds x, then y
  // four bytes on, in game pixels.
  input_mouse_update(kInputMousePoll);
  script::ScriptMemory& mem = script::script_memory();
  mem.write_i32(script::kMouseRecordAddress, mouse_x / mult_x());
  mem.write_i32(script::kMouseRecordAddress + 4, mouse_y / mult_y());
}

void SetMousePosition(int x, int y) {
  // Positions off the screen are moved to its edge, not refused.
  x = std::max(0, std::min(x, game_width_units() - 1));
  y = std::max(0, std::min(y, game_height_units() - 1));
  mouse_set_position(x * mult_x(), y * mult_y());
  // Lets the script read the new position straight after the call.
  RefreshMouse();
}

int GetInvAt(int x, int y) {
  const int gui = gui_at_point(x, y);
  if (gui < 0) return -1;
  return inventory_item_in_gui_at(gui, x, y);
}

void SaveCursorForLocationChange() {
  char scratch[200];
  // The name written to scratch is not used; the test after it reads the location from the play
  // state.
  world::location_name_at(mouse_x / mult_x(), mouse_y / mult_y(), scratch, sizeof scratch);
  // While the location stays the same, the mode and cursor saved on arrival are kept, even if
  // either has changed since.
  if (script::play_state.location_under_mouse == script::play_state.cursor_location) return;
  script::play_state.cursor_location = script::play_state.location_under_mouse;
  script::play_state.restore_cursor_mode = g_cursor_mode;
  script::play_state.restore_cursor_image = g_current_cursor;
  if (script::play_state.debug_mode)
    base::debug_message("Saving mouse: mode %d cursor %d", g_cursor_mode, g_current_cursor);
}

int cursor_mode() { return g_cursor_mode; }

// The engine's own mode changes (a new game, restores) on a game without
// that cursor keep the mode and show no pointer.
void set_cursor_mode(int mode) {
  if (valid_cursor(mode)) {
    SetCursorMode(mode);
    return;
  }
  // GetCursorMode then reports a number without a cursor. SetNextCursorMode copes, as its search
  // starts at 0 for a number out of range.
  g_cursor_mode = mode;
  show_cursor(mode);
}

// Unlike SetMouseCursor, a number without a cursor is not fatal here.
void set_mouse_cursor(int cursor) { show_cursor(cursor); }
void set_default_cursor() { SetDefaultCursor(); }
bool showing_mode_cursor() { return g_current_cursor == g_cursor_mode; }

// Pictures, hotspots and disabled flags in the game definition are left as they stand.
void reset_cursors() {
  g_cursor_mode = 0;
  g_current_cursor = -1;
  g_crosshair.reset();
  g_pointer_copy.reset();
  mouse_set_pointer_image(0, nullptr);
}

}  // namespace ui
