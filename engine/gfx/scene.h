// A frame's room as the renderer is handed it: plain data that the room's
// owner fills each frame (the background frame shown, the walk-behind mask
// and its baselines, the viewport the frame wants, and each visible object
// and character as a sprite number placed in the room with its zoom,
// mirroring, light level and tint). The renderer turns it into pictures:
// image caches, scaling, lighting, walk-behind cuts, the sorted sprite list.
#pragma once

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gfx {

// Room coordinates reach the renderer from scripts and saved games
// unchecked: a position is worked out in 64 bits and kept within a range so
// far off any screen that the offsets added to it later cannot overflow.
constexpr int64_t kFarOffScreen = int64_t{1} << 28;
inline int screen_position(int64_t v) { return static_cast<int>(std::clamp(v, -kFarOffScreen, kFarOffScreen)); }
inline int64_t scaled(int v, int multiplier) { return static_cast<int64_t>(v) * multiplier; }

// The light and tint a sprite is drawn with. A character's comes from the
// region under its feet or the ambient tint; an object's is the ambient
// tint as the game state holds it (amount is its opacity, 0 off).
struct SpriteLook {
  int light = 0;
  bool tint = false;
  int red = 0, green = 0, blue = 0, amount = 0;
  int luminance = 255;
};

struct SceneSprite {
  enum Kind { kObject, kCharacter };
  Kind kind = kObject;
  int slot = 0;    // the object's number, or the character's
  int sprite = 0;  // the sprite number shown
  bool mirrored = false;
  // The drawn size: the sprite's own at zoom 100.
  int zoom = 100;
  int width = 0, height = 0;
  // The image's top-left corner in room pixels, and the character's picture
  // offsets added where it is drawn and cut.
  int x = 0, y = 0;
  int offset_x = 0, offset_y = 0;
  int baseline = 0;
  bool cut_by_walkbehinds = true;
  int transparency = 0;
  SpriteLook look;
};

struct RoomScene {
  int room = -1;  // the room shown, -1 none
  int width = 0, height = 0;  // game units
  BITMAP* background = nullptr;       // the current frame, not owned
  BITMAP* walkbehind_mask = nullptr;  // 8-bit, the room's screen size
  const int16_t* walkbehind_baselines = nullptr;  // one per mask value 0..15
  // The viewport this frame shows (screen pixels).
  int viewport_x = 0, viewport_y = 0;
  // A room is being entered: the screen may still be faded out, so colour
  // conversions go through the game palette.
  bool entering_room = false;
  // In the order they were collected: objects first, then characters.
  std::vector<SceneSprite> sprites;
};

}  // namespace gfx
