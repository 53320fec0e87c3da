/*
 * Finds what lies under a screen or room point and tests whether characters and objects overlap.
 * Queries that take a screen point first add the viewport through screen_to_room, then work in
 * room coordinates. get_location_type_at runs the character, object and hotspot queries, weighs
 * the baselines the first two leave in the found_ globals against the walk-behind there, and
 * leaves the winner's number in location_id. location_name_at reads that number straight after the
 * query, so no other location query may come between. Both GUI callbacks must be installed before
 * either of those two runs.
 */
#include "world/hit_test.h"

#include <allegro.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/translation.h"
#include "world/room.h"

namespace world {

int location_id = 0;
int found_character_baseline = 0;
// No object found is -1 here, while no character found leaves 0 in found_character_baseline.
int found_object_baseline = -1;
int force_location_under_gui = 0;

namespace {

HitTestGuiQueries g_gui;

// At least 1, because the value is used as a divisor throughout.
int mult_x() { return gfx::resolution_multiplier_x > 0 ? gfx::resolution_multiplier_x : 1; }
int mult_y() { return gfx::resolution_multiplier_y > 0 ? gfx::resolution_multiplier_y : 1; }

// Both callbacks are required even when the caller needs just one, so a half-filled table ends the
// game at the first query.
const HitTestGuiQueries& gui_queries() {
  if (!g_gui.gui_under_mouse || !g_gui.inventory_item_at)
    base::shutdown_with_message("Hit-testing was used before the engine installed its GUI queries");
  return g_gui;
}
bool gui_under_mouse() { return gui_queries().gui_under_mouse(); }

// Coordinates from scripts and the characters' records may be anything:
// positions are worked out in 64 bits and brought back into int range.
int saturate(int64_t v) {
  // With x at INT_MAX and a viewport offset of 40 the sum stays at INT_MAX instead of wrapping
  // negative, and in_room then rejects it.
  return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v)));
}

// The viewport is held in screen pixels, so it is divided before it is added: x 10 with viewport_x
// 100 and multiplier 2 becomes room x 60.
void screen_to_room(int& x, int& y) {
  x = saturate(static_cast<int64_t>(x) + gfx::viewport_x / mult_x());
  y = saturate(static_cast<int64_t>(y) + gfx::viewport_y / mult_y());
}

// The right and bottom limits are exclusive: in a room 320 wide the last valid x is 319.
bool in_room(int x, int y) {
  return x >= 0 && y >= 0 && x < data::current_room.width && y < data::current_room.height;
}

// Without a loaded room the count is 0, so loops over it do nothing and valid_object refuses every
// number. The clamp keeps a bad count from indexing past the object array.
int room_object_count() {
  if (!current_room_state || !current_room_objects) return 0;
  return std::max(0, std::min<int>(current_room_state->object_count, kRoomStateObjects));
}

// Checks the array pointer as well as the count, so valid_character also guards against a missing
// array.
int character_count() {
  return script::characters ? std::max(0, std::min(data::game_definition.character_count, data::kMaxCharacters)) : 0;
}

bool valid_character(int n) { return n >= 0 && n < character_count(); }
bool valid_object(int n) { return n >= 0 && n < room_object_count(); }

// An out-of-range number gives null, and the two size helpers give 0. A missing view frame yields
// sprite -1, which passes through these three and turns into a miss in the callers.
BITMAP* sprite_image(int n) { return n >= 0 && n < gfx::kMaxSprites ? gfx::sprite_cache.get(n) : nullptr; }
int sprite_w(int n) { return n >= 0 && n < gfx::kMaxSprites ? gfx::sprite_width[n] : 0; }
int sprite_h(int n) { return n >= 0 && n < gfx::kMaxSprites ? gfx::sprite_height[n] : 0; }

using data::view_frame;

// Widened before the subtraction, since y - z of arbitrary record values can exceed int.
int64_t character_effective_y(const data::Character& c) { return static_cast<int64_t>(c.y) - c.z; }
using data::character_baseline;
// A baseline of 0 or less means none was set, and the object sorts by its y instead.
int object_baseline(const RoomObject& o) { return o.baseline > 0 ? o.baseline : o.y; }

// The drawn size of character n in screen pixels: the renderer's record when
// it drew the character zoomed, else the current frame's sprite.
void character_drawn_size(int n, const data::Character& c, int& w, int& h, bool& scaled, int& sprite, bool& flipped) {
  const data::ViewFrame* f = view_frame(c.view, c.loop, c.frame);
  sprite = f ? f->sprite : -1;
  flipped = f && (f->flags & gfx::kViewFrameMirrored);
  // Characters past the recorded slots count as unscaled and take the size of their sprite.
  const int recorded = n < script::kPlayStateCharacterSlots ? script::play_state.char_drawn_width[n] : 0;
  scaled = recorded > 0;
  if (scaled) {
    w = recorded;
    h = script::play_state.char_drawn_height[n];
  } else {
    w = sprite_w(sprite);
    h = sprite_h(sprite);
  }
}

// Takes a room point in game units and scales it up for this mask; the hotspot and walkable masks
// are read with the unscaled point. The result is 0 for no area and for a baseline of 0 or less,
// so callers can treat 0 as no walk-behind.
int walkbehind_baseline_at(int x, int y) {
  const int area =
      data::room_mask_value(data::current_room.walkbehind_mask, x * mult_x(), y * mult_y(), gfx::kWalkBehindSlots);
  if (area <= 0 || !current_room_state) return 0;
  const int baseline = current_room_state->walkbehind_baselines[area];
  return baseline > 0 ? baseline : 0;
}

// Raises guis_changed just when the code differs, so asking again about the same thing does not
// mark the GUIs changed.
void set_location_code(int code) {
  if (code != script::play_state.location_under_mouse) data::guis_changed = 1;
  script::play_state.location_under_mouse = code;
}

const char* translated(const char* text) { return script::get_translation(text); }

// A fixed-size name from a data file, cut at its size.
void copy_name(char* out, int size, const char* name, size_t name_size) {
  // With no room even for the NUL, nothing is written.
  if (size <= 0) return;
  // The stored name may fill its field without a NUL, so its length is bounded by the field and
  // the copy is terminated here before translation. Names over 63 bytes are cut, and the lookup
  // then uses the cut text.
  size_t n = strnlen(name, name_size);
  char buffer[64];
  n = std::min(n, sizeof buffer - 1);
  std::memcpy(buffer, name, n);
  buffer[n] = 0;
  const char* text = translated(buffer);
  // Leaves one byte for the NUL: a size of 10 takes at most 9 bytes of the translated text.
  size_t len = std::min(std::strlen(text), static_cast<size_t>(size - 1));
  std::memmove(out, text, len);
  out[len] = 0;
}

// Edges in game units, with bottom at the feet. They are 64-bit so that adding sizes to extreme
// positions cannot overflow.
struct ThingRect {
  int64_t left, top, right, bottom;
};

// Numbers below the character count are characters, and 1000 + n is room object n, so 1003 is
// object 3. False means the thing is not there now: a character in another room, or an object that
// is off or beyond the room's count. Any other number ends the game.
bool thing_rect(int thing, ThingRect& r) {
  if (thing >= 0 && thing < character_count()) {
    const data::Character& c = script::characters[thing];
    if (c.room != displayed_room) return false;
    const int drawn_w = thing < script::kPlayStateCharacterSlots ? script::play_state.char_drawn_width[thing] : 0;
    const int drawn_h = thing < script::kPlayStateCharacterSlots ? script::play_state.char_drawn_height[thing] : 0;
    const int w = drawn_w / mult_x();
    // The halving rounds down, so an odd width puts its extra column on the right: width 15 at x
    // 100 spans 93 to 108.
    r.left = static_cast<int64_t>(c.x) - w / 2;
    r.right = r.left + w;
    r.top = character_effective_y(c) - drawn_h / mult_y();
    r.bottom = character_effective_y(c);
    return true;
  }
  if (thing >= 1000 && thing - 1000 < kRoomStateObjects) {
    const int n = thing - 1000;
    if (!valid_object(n)) return false;
    const RoomObject& o = current_room_objects[n];
    if (o.on != 1) return false;
    r.left = o.x;
    r.right = static_cast<int64_t>(o.x) + sprite_w(o.sprite) / mult_x();
    r.top = static_cast<int64_t>(o.y) - sprite_h(o.sprite) / mult_y();
    r.bottom = o.y;
    return true;
  }
  base::shutdown_with_message("!AreThingsOverlapping: invalid parameter");
}

}  // namespace

void set_hit_test_gui_queries(const HitTestGuiQueries& queries) { g_gui = queries; }

bool is_point_in_rect(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

int bounded_getpixel(BITMAP* bitmap, int x, int y) {
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->w || y >= bitmap->h) return -1;
  // Dropping the top byte keeps a real pixel from being negative, so -1 can only mean outside the
  // bitmap.
  return getpixel(bitmap, x, y) & 0xFFFFFF;
}

bool is_pos_on_sprite(int x, int y, int64_t left, int64_t top, BITMAP* sprite, bool scaled, int width, int height,
                      bool flipped) {
  if (!sprite) return false;
  // The limits below are inclusive, hence the - 1: a sprite 40 pixels wide at multiplier 2 gives
  // 19, covering left to left + 19.
  if (width == 0) width = sprite->w / mult_x() - 1;
  if (height == 0) height = sprite->h / mult_y() - 1;
  if (x < left || x > left + width || y < top || y > top + height) return false;
  // A scaled drawing does not match the stored sprite pixel for pixel, so the rectangle alone
  // decides.
  if (scaled || !data::game_option(data::kOptionPixelPerfect)) return true;
  // Inside the rectangle the offsets are at most the sprite's size.
  int px = static_cast<int>((x - left) * mult_x());
  const int py = static_cast<int>((y - top) * mult_y());
  // The stored image is not mirrored, so the column is: in a sprite 40 wide, column 4 on screen
  // reads column 35.
  if (flipped) px = sprite->w - (px + 1);
  const int pixel = bounded_getpixel(sprite, px, py);
  // A pixel outside the sprite reads as -1 and misses. The mask colour loses its top byte just as
  // the pixel did, or the two could differ on that byte alone.
  return pixel >= 0 && pixel != (bitmap_mask_color(sprite) & 0xFFFFFF);
}

// Takes a screen point and converts it itself, so a caller holding a room point must take the
// viewport off first. Also records the winner's baseline in found_object_baseline for
// get_location_type_at.
int GetObjectAt(int x, int y) {
  screen_to_room(x, y);
  int found = -1, best = -1;
  const int count = room_object_count();
  for (int n = 0; n < count; n++) {
    const RoomObject& o = current_room_objects[n];
    if (o.on != 1 || (o.flags & kObjectNotClickable)) continue;
    BITMAP* sprite = sprite_image(o.sprite);
    if (!sprite) continue;
    // An object without a view has no frame to carry the mirrored flag and is tested unflipped.
    const data::ViewFrame* f = o.view >= 0 ? view_frame(o.view, o.loop, o.frame) : nullptr;
    const bool flipped = f && (f->flags & gfx::kViewFrameMirrored);
    const int w = sprite_w(o.sprite) / mult_x(), h = sprite_h(o.sprite) / mult_y();
    if (!is_pos_on_sprite(x, y, o.x, static_cast<int64_t>(o.y) - h, sprite, false, w, h, flipped)) continue;
    const int baseline = object_baseline(o);
    // On equal baselines the higher object number wins: objects 2 and 5 both at 120 give 5.
    if (baseline >= best) {
      best = baseline;
      found = n;
    }
  }
  found_object_baseline = found >= 0 ? best : -1;
  return found;
}

// Takes a room point, unlike GetCharacterAt. Off, unclickable and viewless characters are passed
// over, as are those whose frame has no sprite image. The winner's baseline is left in
// found_character_baseline.
int get_character_at_room_pos(int x, int y) {
  int found = -1, best = 0;
  const int count = character_count();
  for (int n = 0; n < count; n++) {
    const data::Character& c = script::characters[n];
    if (c.room != displayed_room || c.on == 0 || (c.flags & data::kCharacterNotClickable) || c.view < 0) continue;
    int w, h, sprite;
    bool scaled, flipped;
    character_drawn_size(n, c, w, h, scaled, sprite, flipped);
    BITMAP* image = sprite_image(sprite);
    if (!image) continue;
    const int gw = w / mult_x(), gh = h / mult_y();
    // x is the middle of the character and y - z its feet, while an object's x is its left edge.
    const int64_t left = static_cast<int64_t>(c.x) - gw / 2, top = character_effective_y(c) - gh;
    if (!is_pos_on_sprite(x, y, left, top, image, scaled, gw, gh, flipped)) continue;
    const int baseline = character_baseline(c);
    // The first hit is accepted whatever its baseline, because best starts at 0 and a negative
    // baseline would otherwise lose. Ties go to the higher number.
    if (found < 0 || baseline >= best) {
      best = baseline;
      found = n;
    }
  }
  found_character_baseline = found >= 0 ? best : 0;
  return found;
}

int GetCharacterAt(int x, int y) {
  screen_to_room(x, y);
  return get_character_at_room_pos(x, y);
}

int hotspot_at_point(int x, int y) {
  // Mask values beyond the 20 hotspots are no hotspot.
  const int h = data::room_mask_value(data::current_room.hotspot_mask, x, y, data::kMaxHotspots);
  if (h <= 0 || !current_room_state) return 0;
  // A disabled hotspot reads as 0, the room background.
  return current_room_state->hotspot_enabled[h] ? h : 0;
}

int GetHotspotAt(int x, int y) {
  screen_to_room(x, y);
  // A point outside the room is answered before the mask is touched.
  if (!in_room(x, y)) return 0;
  return hotspot_at_point(x, y);
}

int GetWalkableAreaAt(int x, int y) {
  screen_to_room(x, y);
  if (!in_room(x, y)) return 0;
  const int area = data::room_mask_value(data::current_room.walkable_mask, x, y, 256);
  return area > 0 ? area : 0;
}

// The converted point serves the character and mask queries. Each exit leaves location_id set to
// match the returned type, or 0 when nothing is found.
int get_location_type_at(int x, int y, bool hotspot_zero_counts) {
  location_id = 0;
  if (gui_under_mouse() && !force_location_under_gui) return kLocationNothing;
  // The early return above needs the flag clear, so a set flag is used up by exactly one call.
  force_location_under_gui = 0;
  const int screen_x = x, screen_y = y;
  screen_to_room(x, y);
  if (!in_room(x, y) || displayed_room < 0) return kLocationNothing;

  const int ch = get_character_at_room_pos(x, y);
  // GetObjectAt adds the viewport itself; giving it the converted point would add it twice.
  const int obj = GetObjectAt(screen_x, screen_y);
  const int hs = hotspot_at_point(x, y);
  // A walk-behind matters just where an enabled hotspot lies, since all it can do is bring that
  // hotspot forward.
  int wb = hs > 0 ? walkbehind_baseline_at(x, y) : 0;
  if (obj >= 0 && (current_room_objects[obj].flags & kObjectIgnoresWalkBehinds)) wb = 0;
  if (ch >= 0 && (script::characters[ch].flags & data::kCharacterIgnoresWalkBehinds)) wb = 0;

  int type = kLocationNothing;
  if (ch >= 0 && obj >= 0) {
    // The walk-behind must beat both things. With a character at 120 and an object at 140, a
    // walk-behind at 150 gives the hotspot, and one at 130 gives the object. When the two things
    // tie, the character wins.
    if (wb > found_character_baseline && wb > found_object_baseline)
      type = kLocationHotspot;
    else if (found_character_baseline < found_object_baseline)
      type = kLocationObject;
    else
      type = kLocationCharacter;
  } else if (ch >= 0) {
    type = wb > found_character_baseline ? kLocationHotspot : kLocationCharacter;
  } else if (obj >= 0) {
    type = wb > found_object_baseline ? kLocationHotspot : kLocationObject;
  }
  // With hotspot_zero_counts the background is reported as a hotspot whose location_id is 0.
  if (type == kLocationNothing && (hs > 0 || hotspot_zero_counts)) type = kLocationHotspot;

  switch (type) {
    case kLocationHotspot:
      location_id = hs;
      break;
    case kLocationCharacter:
      location_id = ch;
      break;
    case kLocationObject:
      location_id = obj;
      break;
    default:
      location_id = 0;
  }
  return type;
}

int location_type_at(int x, int y) { return get_location_type_at(x, y, false); }
int GetLocationType(int x, int y) { return location_type_at(x, y); }
int hotspot_at(int x, int y) { return GetHotspotAt(x, y); }

int GetHotspotPointX(int hotspot) {
  if (hotspot < 0 || hotspot >= data::kMaxHotspots) base::shutdown_with_message("!GetHotspotPointX: invalid hotspot");
  const data::RoomPoint& p = data::current_room.hotspot_walk_to[hotspot];
  return p.x > 0 ? p.x : -1;
}

int GetHotspotPointY(int hotspot) {
  if (hotspot < 0 || hotspot >= data::kMaxHotspots) base::shutdown_with_message("!GetHotspotPointY: invalid hotspot");
  const data::RoomPoint& p = data::current_room.hotspot_walk_to[hotspot];
  // Tests x, not y, so that both halves of the point agree on whether one is set: each gives -1
  // when x is 0 or less.
  return p.x > 0 ? p.y : -1;
}

// The stored code tells the kinds apart by range: a plain number for a hotspot, 1000 + item, 2000
// + character, 3000 + object, and 0 for nothing.
void location_name_at(int x, int y, char* out, int size) {
  // Emptied first so that the exits which copy no name still leave a valid string.
  if (size > 0) out[0] = 0;
  if (gui_under_mouse()) {
    const int item = gui_queries().inventory_item_at(x, y);
    if (item > 0 && item < data::kMaxInventoryItems) {
      copy_name(out, size, data::game_definition.inventory_items[item].name,
                sizeof data::game_definition.inventory_items[item].name);
      set_location_code(1000 + item);
    } else if (script::play_state.location_under_mouse > 1000 && script::play_state.location_under_mouse <= 1300) {
      set_location_code(-1);
    }
    return;
  }
  const int type = GetLocationType(x, y);
  int rx = x, ry = y;
  screen_to_room(rx, ry);
  // Outside the room the name is empty and the last code is kept.
  if (!in_room(rx, ry)) return;
  switch (type) {
    case kLocationCharacter: {
      const data::Character& c = script::characters[location_id];
      copy_name(out, size, c.name, sizeof c.name);
      set_location_code(2000 + location_id);
      break;
    }
    case kLocationObject: {
      const char* name = data::current_room.object_names[location_id];
      // An unnamed object yields a single space, which a caller can tell from the empty string of
      // no location.
      if (strnlen(name, data::kRoomNameSize) == 0)
        copy_name(out, size, " ", 2);
      else
        copy_name(out, size, name, data::kRoomNameSize);
      set_location_code(3000 + location_id);
      break;
    }
    case kLocationHotspot:
      if (location_id > 0) copy_name(out, size, data::current_room.hotspot_names[location_id], data::kRoomNameSize);
      set_location_code(location_id);
      break;
    default:
      set_location_code(0);
  }
}

// Returns how deep the overlap is, not just whether there is one. With columns 10 to 30 against 25
// to 50 the horizontal depth is 5, and a vertical depth of 12 leaves 5 as the result.
int AreThingsOverlapping(int a, int b) {
  ThingRect ra, rb;
  // Both are looked up before either result is tested, so an invalid second number ends the game
  // even when the first thing is absent.
  const bool has_a = thing_rect(a, ra);
  const bool has_b = thing_rect(b, rb);
  if (!has_a || !has_b) return 0;
  // Strict comparisons: edges that merely touch do not overlap, and whatever passes has a depth of
  // at least 1.
  if (!(rb.left < ra.right && ra.left < rb.right && rb.top < ra.bottom && ra.top < rb.bottom)) return 0;
  const int64_t ox = std::min(std::llabs(ra.right - rb.left), std::llabs(ra.left - rb.right));
  const int64_t oy = std::min(std::llabs(ra.bottom - rb.top), std::llabs(ra.top - rb.bottom));
  return saturate(std::min(ox, oy));
}

int AreObjectsColliding(int obj1, int obj2) {
  if (!valid_object(obj1) || !valid_object(obj2)) base::shutdown_with_message("!AreObjectsColliding: invalid object specified");
  return AreThingsOverlapping(1000 + obj1, 1000 + obj2) != 0 ? 1 : 0;
}

// Tests the strip at the character's feet against the object, first by rectangle and then, with
// pixel-perfect clicking on, pixel by pixel.
int AreCharObjColliding(int character, int object) {
  if (!valid_object(object)) base::shutdown_with_message("!AreCharObjColliding: invalid object number");
  if (!valid_character(character)) base::shutdown_with_message("!AreCharObjColliding: invalid character");
  const data::Character& c = script::characters[character];
  const RoomObject& o = current_room_objects[object];
  if (c.room != displayed_room || o.on != 1) return 0;
  const data::ViewFrame* f = view_frame(c.view, c.loop, c.frame);
  const int csprite = f ? f->sprite : -1;
  const int cw = sprite_w(csprite), chh = sprite_h(csprite);
  const int ow = sprite_w(o.sprite), oh = sprite_h(o.sprite);
  const int64_t ox = o.x, oy = static_cast<int64_t>(o.y) - oh / mult_y();
  const int64_t cx = static_cast<int64_t>(c.x) - (cw / mult_x()) / 2, cy = character_effective_y(c) - 5;
  // At multiplier 1, an object with y 100 and height 40 has its top at 60, so cy may run from 52
  // to 100, which puts the feet between 57 and 105.
  if (cx < ox - cw / mult_x() || cx > ox + ow / mult_x() || cy < oy - 8 || cy > oy + oh / mult_y()) return 0;
  if (!data::game_option(data::kOptionPixelPerfect)) return 1;
  BITMAP* oimage = sprite_image(o.sprite);
  BITMAP* cimage = sprite_image(csprite);
  if (!oimage || !cimage) return 0;
  const int omask = bitmap_mask_color(oimage) & 0xFFFFFF, cmask = bitmap_mask_color(cimage) & 0xFFFFFF;
  // Steps by the multiplier, sampling one pixel per game unit. A collision needs a solid pixel of
  // both sprites at the same spot; samples outside either sprite read as -1 and do not count.
  for (int col = 0; col < cw; col += mult_x()) {
    for (int row = 0; row < 6 * mult_y(); row += mult_y()) {
      // Past the test above, cx - ox and cy - oy are within the sprites' sizes.
      const int op = bounded_getpixel(oimage, static_cast<int>(col + (cx - ox) * mult_x()),
                                      static_cast<int>(row + (cy - oy) * mult_y()));
      const int cp = bounded_getpixel(cimage, col, chh - 5 * mult_y() + row);
      if (op >= 0 && cp >= 0 && op != omask && cp != cmask) return 1;
    }
  }
  return 0;
}

// Both must share a room, though not necessarily the displayed one. Height above the ground is
// ignored, as y is compared without z.
int AreCharactersColliding(int ch1, int ch2) {
  if (!valid_character(ch1)) base::shutdown_with_message("!AreCharactersColliding: invalid char1");
  if (!valid_character(ch2)) base::shutdown_with_message("!AreCharactersColliding: invalid char2");
  const data::Character& a = script::characters[ch1];
  const data::Character& b = script::characters[ch2];
  if (a.room != b.room) return 0;
  // The feet must be less than 5 apart: with b at y 100, a must be at 96 to 104.
  if (!(static_cast<int64_t>(b.y) - 5 < a.y && a.y < static_cast<int64_t>(b.y) + 5)) return 0;
  auto width = [](int n, const data::Character& c) {
    int w, h, sprite;
    bool scaled, flipped;
    character_drawn_size(n, c, w, h, scaled, sprite, flipped);
    return w / mult_x();
  };
  const int w1 = width(ch1, a), w2 = width(ch2, b);
  const int64_t left1 = static_cast<int64_t>(a.x) - w1 / 2, left2 = static_cast<int64_t>(b.x) - w2 / 2;
  // Touching edges count here: with widths 20 and 30 and left2 at 100, left1 collides from 80 to
  // 130.
  return left2 - w1 <= left1 && left1 <= left2 + w2 ? 1 : 0;
}

// Must match the initial values at the top. The installed GUI queries are kept.
void reset_hit_test() {
  location_id = 0;
  found_character_baseline = 0;
  found_object_baseline = -1;
  force_location_under_gui = 0;
}

}  // namespace world
