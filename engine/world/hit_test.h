// Hit-testing: what lies under a point of the screen (a character, a room
// object or a hotspot), in a fixed order of precedence (the topmost thing by
// baseline, with walk-behinds able to bring a hotspot forward), optionally
// pixel-perfect; the name of what lies there and the code of the last
// location named; the rectangle and collision queries of characters and
// objects.
//
// Screen points are in game units (screen pixels / multiplier); a room point
// is a screen point plus the viewport offset in game units.
#pragma once

#include <cstdint>

struct BITMAP;

namespace world {

// Location types.
constexpr int kLocationNothing = 0;
constexpr int kLocationHotspot = 1;
constexpr int kLocationCharacter = 2;
constexpr int kLocationObject = 3;

// Room object flags.
constexpr int kObjectNotClickable = 1;
constexpr int kObjectIgnoresWalkBehinds = 2;

// What the hit-tests ask of the GUIs, which sit above the world: whether a
// GUI is under the mouse now, and the inventory item shown at a screen point
// in an inventory window of a GUI (GetInvAt, -1 none). The core installs its
// answers; asked before that, it is a fatal error.
struct HitTestGuiQueries {
  bool (*gui_under_mouse)() = nullptr;
  int (*inventory_item_at)(int x, int y) = nullptr;
};
void set_hit_test_gui_queries(const HitTestGuiQueries& queries);

// The number of the thing the last location query found (hotspot, character
// or object), and the baselines of the last character and object found.
extern int location_id;
extern int found_character_baseline;
extern int found_object_baseline;
// Set by the click handling: the next location query looks at the room even
// with a GUI under the mouse (and clears it).
extern int force_location_under_gui;

// True when left <= x <= right and top <= y <= bottom.
bool is_point_in_rect(int x, int y, int left, int top, int right, int bottom);
// Whether (x, y) lies on `sprite` drawn at (left, top), all in game units; a
// width or height of 0 means the sprite's own. With pixel-perfect clicking
// on and `scaled` clear, a pixel of the sprite's mask colour is a miss.
bool is_pos_on_sprite(int x, int y, int64_t left, int64_t top, BITMAP* sprite, bool scaled, int width, int height,
                      bool flipped);
// The pixel at (x, y), or -1 outside the bitmap.
int bounded_getpixel(BITMAP* bitmap, int x, int y);

// Room points.
int get_character_at_room_pos(int x, int y);
int hotspot_at_point(int x, int y);
// 0 nothing, 1 hotspot, 2 character, 3 object; hotspot_zero_counts makes
// the room background (hotspot 0) a hotspot.
int get_location_type_at(int x, int y, bool hotspot_zero_counts);

// What lies at a screen point: 0 nothing, 1 a hotspot, 2 a character, 3 an
// object (GetLocationType).
int location_type_at(int x, int y);
// The hotspot at a screen point; 0 none (GetHotspotAt).
int hotspot_at(int x, int y);
// The name of what lies at a screen point, at most `size` bytes with the NUL;
// updates PlayState::location_under_mouse.
void location_name_at(int x, int y, char* out, int size);

// The script commands (screen points).
int GetObjectAt(int x, int y);
int GetCharacterAt(int x, int y);
int GetHotspotAt(int x, int y);
int GetWalkableAreaAt(int x, int y);
int GetLocationType(int x, int y);
int GetHotspotPointX(int hotspot);
int GetHotspotPointY(int hotspot);
int AreThingsOverlapping(int a, int b);
int AreObjectsColliding(int obj1, int obj2);
int AreCharObjColliding(int character, int object);
int AreCharactersColliding(int ch1, int ch2);

// Back to the state of a fresh game.
void reset_hit_test();

}  // namespace world
