/*
 * Turns the displayed room into the list of sprites the renderer draws for one frame.
 * collect_room_sprites drives it: room_scene fills in the background, walk-behinds and viewport,
 * add_scene_sprites appends objects and then characters, and the finished scene goes to gfx, where
 * the list may then be sorted. Room positions are in game units and are scaled to screen pixels
 * here. Building a frame also writes state back: characters get a corrected frame and their last
 * drawn place, and play_state keeps each one's zoom and drawn size.
 */
#include "world/room_scene.h"

#include <algorithm>
#include <cstdint>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "world/areas.h"
#include "world/room.h"
#include "world/room_state.h"

namespace world {

namespace {

// Sprite numbers below 0 or above this are replaced by sprite 0 when a character is added.
constexpr int kMaxSpriteNumber = 14999;
// Bit of ground_level_areas_disabled; while it is set, character_look reads no region, so neither
// region light nor region tint applies.
constexpr int kGroundLevelLightingOff = 2;
// A drawn image is never allowed to grow past this many pixels a side (a
// zoom from the area tables is a 16-bit percentage).
constexpr int kMaxImageSide = 8192;

using gfx::scaled;
using gfx::screen_position;

bool room_shown() { return displayed_room >= 0; }

BITMAP* sprite_image(int n) { return gfx::render_host().sprite(n); }

// Region light and tint come first; an active ambient tint then overwrites the tint fields but
// leaves the region's light in place.
gfx::SpriteLook character_look(const data::Character& c) {
  gfx::SpriteLook look;
  if (!(script::play_state.ground_level_areas_disabled & kGroundLevelLightingOff)) {
    int region = region_at(c.x, c.y);
    const int dx[] = {-3, 3, 0, 0}, dy[] = {0, 0, -3, 3};
    // When the point under the character has region 0, points 3 units left, right, up and down are
    // tried in that order, and the first non-zero result wins.
    for (int i = 0; i < 4 && region == 0; i++) region = region_at(c.x + dx[i], c.y + dy[i]);
    if (!(c.flags & data::kCharacterNoLighting)) {
      const int r = region > 0 ? region : 0;
      const bool known = r < data::kMaxRegions;
      look.light = known ? data::current_room.region_light[r] : 0;
      const uint32_t word = known ? static_cast<uint32_t>(data::current_room.region_tint[r]) : 0;
      // A region tint needs more than 8-bit colour, a non-zero colour and the top bit set. For
      // example 0x80FF8040 gives red 64, green 128 and blue 255.
      if (gfx::game_colour_depth() > 8 && (word & 0xFFFFFFu) != 0 && (word & 0x80000000u)) {
        look.tint = true;
        look.red = static_cast<int>(word & 0xFF);
        look.green = static_cast<int>((word >> 8) & 0xFF);
        look.blue = static_cast<int>((word >> 16) & 0xFF);
        // The region's light value doubles as the tint strength; a negative one gives 50.
        look.amount = look.light < 0 ? 50 : look.light;
      }
    }
  }
  if (script::play_state.ambient_tint_level > 0) {
    look.tint = true;
    look.red = script::play_state.ambient_tint_red;
    look.green = script::play_state.ambient_tint_green;
    look.blue = script::play_state.ambient_tint_blue;
    look.amount = script::play_state.ambient_tint_level;
    look.luminance = script::play_state.ambient_tint_luminance;
  }
  return look;
}

// Returns the zoom as a percentage and stores it in play_state.char_zoom, which is also the
// fallback for a later frame.
int character_zoom(int n, const data::Character& c) {
  const int kept = script::play_state.char_zoom[n];
  int zoom;
  if (c.flags & data::kCharacterNoScaling) {
    zoom = 100;
  } else {
    const int area = walkable_area_at(c.x, c.y);
    if (area > 0 || walkable_area_scaled(0)) {
      zoom = area_zoom_at_y(area, c.y);
    } else {
      // Off any walkable area, with area 0 unscaled, the character keeps its last zoom instead of
      // jumping in size; a stored 0 means none yet and gives 100.
      zoom = kept != 0 ? kept : 100;
    }
  }
  script::play_state.char_zoom[n] = static_cast<int16_t>(zoom);
  return zoom;
}

// A negative view ends the game with a message, while a view, loop or sprite that cannot be found
// just leaves the character out of the scene.
void add_character(gfx::RoomScene& scene, int n, data::Character& c) {
  if (c.view < 0) {
    base::shutdown_with_messagef(
        "!The character '%.40s' was turned on in the current room (room %d) but has not been assigned a view number.",
        c.name, displayed_room);
  }
  // The view, loop and frame come from scripts and saved games: outside the
  // loaded views the character is not drawn.
  if (static_cast<size_t>(c.view) >= data::views.size()) return;
  const data::View& view = data::views[static_cast<size_t>(c.view)];
  if (c.loop < 0 || c.loop >= view.loop_count || c.loop >= data::kMaxLoops) return;
  const int frame_count = std::min<int>(view.frame_counts[c.loop], data::kMaxFrames);
  if (frame_count <= 0) return;
  // The reset is written to the character itself, so the corrected frame stays after drawing.
  if (c.frame < 0 || c.frame >= frame_count) c.frame = 0;
  const data::ViewFrame& frame = view.frames[c.loop][c.frame];
  gfx::SceneSprite s;
  s.kind = gfx::SceneSprite::kCharacter;
  s.slot = n;
  s.sprite = frame.sprite;
  if (s.sprite < 0 || s.sprite > kMaxSpriteNumber) s.sprite = 0;
  s.mirrored = (frame.flags & gfx::kViewFrameMirrored) != 0;
  BITMAP* sprite = sprite_image(s.sprite);
  if (!sprite) return;  // a sprite the file lacks draws nothing

  s.zoom = character_zoom(n, c);
  s.look = character_look(c);
  s.width = sprite->w;
  s.height = sprite->h;
  // A drawn size of 0 by 0 records that the sprite is shown at its own size.
  if (s.zoom == 100) {
    script::play_state.char_drawn_width[n] = 0;
    script::play_state.char_drawn_height[n] = 0;
  } else {
    // Integer division rounds down, so 45 pixels at 50 percent become 22. The lower bound keeps a
    // tiny zoom from giving an empty image, and the upper one keeps the size within the int16
    // fields below.
    s.width = std::min(std::max(sprite->w * s.zoom / 100, 1), kMaxImageSide);
    s.height = std::min(std::max(sprite->h * s.zoom / 100, 1), kMaxImageSide);
    script::play_state.char_drawn_width[n] = static_cast<int16_t>(s.width);
    script::play_state.char_drawn_height[n] = static_cast<int16_t>(s.height);
  }
  // The character's x is the middle of the image: a scaled x of 100 with a width of 31 puts the
  // left edge at 85.
  s.x = screen_position(scaled(c.x, gfx::resolution_multiplier_x) - s.width / 2);
  const int feet = screen_position(scaled(c.y, gfx::resolution_multiplier_y) - s.height);
  // z lifts the picture only; the baseline is taken separately from the character.
  s.y = screen_position(feet - scaled(c.z, gfx::resolution_multiplier_y));
  s.offset_x = c.pic_x_offset;
  s.offset_y = c.pic_y_offset;
  s.baseline = data::character_baseline(c);
  if (c.flags & data::kCharacterIgnoresWalkBehinds) {
    s.baseline = 1;
    s.cut_by_walkbehinds = false;
  }
  s.transparency = c.transparency;
  // Where it was drawn, for hit-testing.
  c.last_x = static_cast<int16_t>(s.x);
  c.last_y = static_cast<int16_t>(s.y);
  scene.sprites.push_back(s);
}

}  // namespace

int shown_room_width() { return room_shown() ? data::current_room.width : 0; }
int shown_room_height() { return room_shown() ? data::current_room.height : 0; }

BITMAP* shown_room_background() {
  if (!room_shown()) return nullptr;
  // The frame number is the game state's, which scripts may set to anything.
  const int frame = script::play_state.bg_frame;
  if (frame < 0 || frame >= data::current_room.frame_count || frame >= data::kMaxBackgroundFrames)
    return data::current_room.frames[0];
  // A selected frame without a bitmap falls back to the first one too.
  return data::current_room.frames[frame] ? data::current_room.frames[frame] : data::current_room.frames[0];
}

gfx::RoomScene room_scene() {
  gfx::RoomScene scene;
  scene.room = displayed_room;
  scene.width = shown_room_width();
  scene.height = shown_room_height();
  scene.background = shown_room_background();
  scene.walkbehind_mask = room_shown() ? data::current_room.walkbehind_mask : nullptr;
  scene.walkbehind_baselines = current_room_state ? current_room_state->walkbehind_baselines : nullptr;
  scene.entering_room = new_room_state != 0;
  const int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  // Room sizes are in game units, so the screen is converted to match: 640 pixels at multiplier 2
  // are 320 units. The max avoids a division by zero.
  const int base_w = gfx::screen_width / std::max(mx, 1);
  const int base_h = gfx::screen_height / std::max(my, 1);
  if (scene.width > base_w || scene.height > base_h) {
    scene.viewport_x = gfx::viewport_x;
    scene.viewport_y = gfx::viewport_y;
    // With a locked viewport or no player character, the renderer's current viewport is used as it
    // is.
    if (!script::play_state.viewport_locked && script::player_character) {
      const int x = screen_position(scaled(script::player_character->x, mx) - gfx::screen_width / 2);
      const int y = screen_position(scaled(script::player_character->y, my) - gfx::screen_height / 2);
      // Kept inside the room as clamp_room_viewport keeps it.
      scene.viewport_x = std::max(0, std::min(x, scene.width * mx - gfx::screen_width));
      // The inner min holds the far edge and the outer max the near one. With a room 800 pixels
      // high and a screen of 600, y stays within 0 to 200; where the room is the smaller, the min
      // goes negative and the max gives 0.
      scene.viewport_y = std::max(0, std::min(y, scene.height * my - gfx::screen_height));
    }
  }
  return scene;
}

// Leaves position and size unset; add_scene_sprites fills them in from the bitmap.
gfx::SceneSprite object_scene_sprite(int n, const RoomObject& o) {
  gfx::SceneSprite s;
  s.kind = gfx::SceneSprite::kObject;
  s.slot = n;
  s.sprite = o.sprite;
  const data::ViewFrame* frame = o.view >= 0 ? data::view_frame(o.view, o.loop, o.frame) : nullptr;
  // The mirror flag counts only while the object still shows that view frame's sprite; an object
  // given another sprite is drawn unmirrored.
  s.mirrored = frame && frame->sprite == o.sprite && (frame->flags & gfx::kViewFrameMirrored);
  s.baseline = o.baseline > 0 ? o.baseline : o.y;
  s.cut_by_walkbehinds = !(o.flags & gfx::kObjectIgnoresWalkBehinds);
  s.transparency = o.transparency;
  s.look.red = script::play_state.ambient_tint_red;
  s.look.green = script::play_state.ambient_tint_green;
  s.look.blue = script::play_state.ambient_tint_blue;
  s.look.amount = script::play_state.ambient_tint_level;
  s.look.luminance = script::play_state.ambient_tint_luminance;
  // Objects take only the ambient tint, never a region's; at level 0 the copied colours are left
  // switched off.
  s.look.tint = s.look.amount > 0;
  return s;
}

void add_scene_sprites(gfx::RoomScene& scene) {
  base::program_pointer = 32;
  const int objects =
      current_room_state ? std::min<int>({current_room_state->object_count, kRoomStateObjects, gfx::kRoomObjectSlots})
                         : 0;
  for (int n = 0; n < objects; n++) {
    const RoomObject& o = current_room_state->objects[n];
    // Merged objects (on is 2) are skipped because they are already part of the background. y is
    // the bottom edge, so at 0 or less the whole object lies above the room.
    if (o.on != 1 || o.x >= scene.width || o.y <= 0) continue;
    BITMAP* sprite = sprite_image(o.sprite);
    if (!sprite) continue;  // a sprite the file lacks draws nothing
    gfx::SceneSprite s = object_scene_sprite(n, o);
    s.width = sprite->w;
    s.height = sprite->h;
    s.x = screen_position(scaled(o.x, gfx::resolution_multiplier_x));
    s.y = screen_position(scaled(o.y, gfx::resolution_multiplier_y) - sprite->h);
    scene.sprites.push_back(s);
  }
  base::program_pointer = 33;
  if (!script::characters) return;
  const int count = std::min(data::game_definition.character_count, gfx::kCharacterTableSlots);
  for (int n = 0; n < count; n++) {
    // Taken by reference because add_character writes the frame and the last drawn place back.
    data::Character& c = script::characters[n];
    if (!c.on || c.room != displayed_room) continue;
    add_character(scene, n, c);
  }
}

void collect_room_sprites(int render_flags) {
  gfx::RoomScene scene = room_scene();
  // When the renderer declines the frame, nothing is collected and no character state changes.
  if (!gfx::begin_room_frame(scene)) return;
  // Skipping sprites skips the sort as well; the other flag still collects and adds them but
  // leaves the list unsorted.
  if (!(render_flags & gfx::kRenderNoSprites)) {
    add_scene_sprites(scene);
    gfx::add_room_sprites(scene);
    if (!(render_flags & gfx::kRenderNoSpriteDraw)) {
      base::program_pointer = 34;
      gfx::sort_sprite_list();
    }
  }
  base::program_pointer = 36;
}

}  // namespace world
