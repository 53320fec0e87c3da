/*
 * Composes a room frame in back_buffer from the background, the room's sprites and the overlays.
 * begin_room_frame restores the background and empties the lists, add_room_sprites builds each
 * picture, cuts it at the walk-behinds and lists it, sort_sprite_list orders the result into
 * draw_list, begin_draw_list appends the plug-in hook and the overlays, and draw_draw_list paints
 * everything in that order. Finished pictures are cached before the cut, so an unchanged sprite is
 * copied instead of scaled, lit or tinted again. The lists only borrow bitmaps, whose owners must
 * keep them until the drawing is done.
 */
#include "gfx/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "gfx/blenders.h"
#include "gfx/dirty.h"
#include "gfx/fonts.h"
#include "gfx/overlays.h"
#include "gfx/present.h"
#include "gfx/scaler.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"

namespace gfx {

// Room sprites are gathered here in scene order with their baselines; draw_list below holds the
// final painting order. Both are refilled every frame and own nothing.
DrawListEntry sprite_list[kSpriteListSize];
int sprite_list_count = 0;
DrawListEntry draw_list[kDrawListSize];
int draw_list_count = 0;
// A one-shot argument for draw_sprite_blended, which resets it to 0 on every call.
int pending_transparency = 0;
// The pictures drawn this frame: room objects by slot from 0, characters from kCharacterImageBase.
// The walk-behind cut alters them, so they are filled anew each time a sprite is added.
BITMAP* object_images[kObjectImageSlots] = {};
// Uncut copies of the object pictures with the values they were built from.
ObjectImageCache object_image_cache[kRoomObjectSlots];
std::vector<CharacterImageCache> character_image_cache;
// Describes the mask last given to compute_walkbehind_columns; it must be computed again whenever
// the mask is replaced or resized.
WalkBehindColumns walkbehind_columns;
int viewport_x = 0, viewport_y = 0;
int active_inventory_sprite = -1;
int saved_gui_layer = -1;

namespace {

constexpr int kSpriteAlphaFlag = SPRITE_ALPHA;

static_assert(kCharacterTableSlots == script::kPlayStateCharacterSlots, "one zoom entry per character");
static_assert(data::kMaxGuis <= script::kGuiDrawOrderSlots, "one draw-order entry per GUI");

// Installed by set_render_host and not freed here.
RenderHost* host = nullptr;

// The viewport of the previous frame, kept to notice scrolling and to measure its distance.
int last_viewport_x = 0, last_viewport_y = 0;
// The room of the frame's scene: overlays that follow a character outside it
// are centred.
int scene_room = -1;
// Each GUI's drawn picture, redrawn whenever guis_changed is set.
std::vector<BitmapPtr> gui_images;

RenderHost& H() { return render_host(); }

void destroy(BITMAP*& b) {
  if (b) destroy_bitmap(b);
  b = nullptr;
}

using data::view_frame;

// z raises the character, so it is subtracted from y; the 64-bit subtraction cannot overflow for
// 32-bit coordinates.
int character_effective_y(const data::Character& c) { return screen_position(static_cast<int64_t>(c.y) - c.z); }

// A copy of `src` into `dst` (same size assumed; clipped by the library).
void copy_into(BITMAP* dst, BITMAP* src) { blit(src, dst, 0, 0, 0, 0, src->w, src->h); }

// `cache` holds a copy of `image`, reusing its bitmap when size and depth match.
void keep_copy(BITMAP*& cache, BITMAP* image) {
  // The result is null when no bitmap can be made, so callers must treat an empty cache as a miss.
  cache = recycle_bitmap(cache, bitmap_color_depth(image), image->w, image->h);
  if (cache) copy_into(cache, image);
}

// The library's underscore writers do no clipping: x and y must lie inside bmp, which must be a
// memory bitmap of the depth tested here.
void set_pixel_at_depth(BITMAP* bmp, int x, int y, int colour) {
  switch (bitmap_color_depth(bmp)) {
    case 8:
      _putpixel(bmp, x, y, colour);
      break;
    case 15:
      _putpixel15(bmp, x, y, colour);
      break;
    case 16:
      _putpixel16(bmp, x, y, colour);
      break;
    case 24:
      _putpixel24(bmp, x, y, colour);
      break;
    case 32:
      _putpixel32(bmp, x, y, colour);
      break;
    default:
      base::shutdown_with_message("!Sprite colour depth >32 ??");
  }
}

}  // namespace

// ---- Host.

BITMAP* RenderHost::sprite(int n) { return sprite_cache.get(n); }

int RenderHost::sprite_flags(int n) {
  // A number outside the table has no flags, so callers may ask without checking first.
  if (n < 0 || n >= kMaxSprites) return 0;
  return data::game_definition.sprite_flags[n];
}

void set_render_host(RenderHost* h) { host = h; }

RenderHost& render_host() {
  if (!host) base::shutdown_with_message("The renderer was used before the engine installed its host");
  return *host;
}

namespace {
int background_frame_count(const data::RoomDefinition& room) {
  // At least one and at most as many frames as the array has: a stored count of 0 still gives the
  // main frame.
  return std::min(std::max(room.frame_count, 1), data::kMaxBackgroundFrames);
}
BITMAP* fit_bitmap_to_size(BITMAP* bmp, int width, int height);
}  // namespace

void fit_room_to_screen(data::RoomDefinition& room) {
  // The mask is fitted before its columns are computed, because the columns are indexed by mask
  // pixels. fit_bitmap_to_size may destroy its argument, so the returned pointer must replace the
  // old one.
  room.walkbehind_mask = fit_bitmap_to_size(room.walkbehind_mask, room.width, room.height);
  compute_walkbehind_columns(room.walkbehind_mask);
  if (room.resolution != resolution_multiplier_x) {
    for (int i = 0; i < background_frame_count(room); i++)
      room.frames[i] = fit_bitmap_to_size(room.frames[i], room.width, room.height);
  }
  const BITMAP* first = room.frames[0];
  // Tested after fitting: the first frame must cover the whole screen.
  if (!first || first->w < screen_width || first->h < screen_height)
    base::shutdown_with_message(
        "!The background scene for this room is smaller than the game resolution. The game cannot continue.");
}

void convert_room_backgrounds(data::RoomDefinition& room, void (*between_frames)()) {
  const int game = game_colour_depth();
  for (int i = 0; i < background_frame_count(room); i++) {
    // Called between frames only: three frames give two calls, before the second and before the
    // third.
    if (i > 0 && between_frames) between_frames();
    BITMAP*& frame = room.frames[i];
    if (frame) {
      // Only frames still at the game's depth are converted, so a frame already at another depth
      // is left alone. If the conversion fails the old bitmap stays in place.
      if (game != display_depth && bitmap_color_depth(frame) == game) {
        if (BITMAP* converted = convert_bitmap_for_display(frame)) {
          destroy_bitmap(frame);
          frame = converted;
        }
      } else if (fix_16bit_channels && bitmap_color_depth(frame) == 16) {
        fix_16bit_channel_order(frame);
      }
    }
  }
}

// ---- Image caches.

void allocate_character_image_caches(int count) {
  // The entries hold plain pointers, so their bitmaps must be destroyed before assign overwrites
  // them.
  for (auto& c : character_image_cache) destroy(c.image);
  character_image_cache.assign(static_cast<size_t>(std::max(count, 0)), CharacterImageCache{});
}

void free_object_image_caches() {
  for (auto& c : object_image_cache) {
    destroy(c.image);
    c = ObjectImageCache{};
  }
  // The character entries keep their places and only lose their pictures; the table's size stays
  // as allocated.
  for (size_t i = 0; i < character_image_cache.size(); i++) invalidate_character_image(static_cast<int>(i));
}

void invalidate_character_image(int character) {
  if (character < 0 || static_cast<size_t>(character) >= character_image_cache.size()) return;
  CharacterImageCache& c = character_image_cache[static_cast<size_t>(character)];
  destroy(c.image);
  c.valid = 0;
}

void free_render_images() {
  free_object_image_caches();
  for (auto& b : object_images) destroy(b);
  gui_images.clear();
  // The lists may still point at pictures destroyed just above, so they are emptied along with
  // them.
  clear_sprite_list();
  clear_draw_list();
}

// ---- Lists.

void clear_sprite_list() { sprite_list_count = 0; }

void add_to_sprite_list(BITMAP* bmp, int x, int y, int baseline, int transparency, int sprite_number) {
  if (!bmp) base::shutdown_with_message("add_to_sprite_list: attempted to draw NULL sprite");
  if (sprite_list_count >= kMaxSpriteListCount) base::shutdown_with_message("ad_to_sprite_list: roo many sprite added");
  // The alpha flag wins over the caller's transparency. A negative sprite number means the picture
  // belongs to no sprite and has no flags to look up.
  if (sprite_number >= 0 && (H().sprite_flags(sprite_number) & kSpriteAlphaFlag)) transparency = kTransparencyAlpha;
  sprite_list[sprite_list_count++] = DrawListEntry{bmp, baseline, x, y, transparency};
}

void clear_draw_list() { draw_list_count = 0; }

void add_thing_to_draw(BITMAP* bmp, int x, int y, int transparency) {
  // Unlike the sprite list, this one accepts a null bitmap, which the plug-in hook entry uses.
  if (draw_list_count >= kMaxDrawListCount) base::shutdown_with_message("add_thing_to_draw: too many things added");
  draw_list[draw_list_count++] = DrawListEntry{bmp, 0, x, y, transparency};
}

void sort_sprite_list() {
  // Equal baselines keep the order they were added in.
  std::stable_sort(sprite_list, sprite_list + sprite_list_count,
                   [](const DrawListEntry& a, const DrawListEntry& b) { return a.baseline < b.baseline; });
  // Overwrites draw_list from its start, so entries added before the sort are lost; overlays and
  // the hook must be appended after it. Baselines 50, 30, 50 come out as 30, then the first 50,
  // then the second.
  std::copy(sprite_list, sprite_list + sprite_list_count, draw_list);
  draw_list_count = sprite_list_count;
}

BITMAP* recycle_bitmap(BITMAP* bmp, int depth, int width, int height) {
  // Consumes bmp in every case: it is either returned or destroyed, and the caller must store the
  // result. A reused bitmap keeps its old pixels, so callers that do not overwrite all of it must
  // clear it first.
  if (bmp && bitmap_color_depth(bmp) == depth && bmp->w == width && bmp->h == height) return bmp;
  if (bmp) destroy_bitmap(bmp);
  // Reached only after the old bitmap has been destroyed, so an empty size also frees the picture.
  if (width <= 0 || height <= 0) return nullptr;
  return create_bitmap_ex(depth, width, height);
}

// ---- Viewport and walk-behinds.

void clamp_room_viewport(int room_width, int room_height) {
  // A room 400 units wide at multiplier 2 on a 640 pixel screen allows 800 - 640 = 160. For a room
  // smaller than the screen the limit is negative, and the outer max brings the viewport back to
  // 0.
  const int max_x = room_width * resolution_multiplier_x - screen_width;
  const int max_y = room_height * resolution_multiplier_y - screen_height;
  viewport_x = std::max(0, std::min(viewport_x, max_x));
  viewport_y = std::max(0, std::min(viewport_y, max_y));
}

void compute_walkbehind_columns(BITMAP* mask) {
  walkbehind_columns.columns.clear();
  // Stays true for a missing or empty mask, which lets sort_out_walk_behinds return at once.
  walkbehind_columns.none = true;
  if (!mask) return;
  walkbehind_columns.columns.assign(static_cast<size_t>(mask->w), WalkBehindColumn{});
  for (int x = 0; x < mask->w; x++) {
    WalkBehindColumn& col = walkbehind_columns.columns[static_cast<size_t>(x)];
    for (int y = 0; y < mask->h; y++) {
      const int m = getpixel(mask, x, y);
      if (m <= 0) continue;
      if (col.area == 0) {
        col.area = m;
        col.first_row = y;
      }
      // end_row is one past the last marked row: pixels at rows 10 and 40 give first_row 10 and
      // end_row 41. Rows between them may be unmarked, so the pixels themselves are still tested
      // when cutting.
      col.end_row = y + 1;
      walkbehind_columns.none = false;
    }
  }
}

namespace {

// The bitmap at the screen size of a room of width x height game units: the
// same one when it fits, else a stretched copy (the original is destroyed).
BITMAP* fit_bitmap_to_size(BITMAP* bmp, int width, int height) {
  if (!bmp) return bmp;
  const int w = width * resolution_multiplier_x;
  const int h = height * resolution_multiplier_y;
  // Also keeps the original when the requested size is empty, since no bitmap could be made for
  // it.
  if ((bmp->w == w && bmp->h == h) || w <= 0 || h <= 0) return bmp;
  BITMAP* fitted = create_bitmap_ex(bitmap_color_depth(bmp), w, h);
  if (!fitted) return bmp;  // the unfitted bitmap stays; every use clips to it
  clear_bitmap(fitted);
  stretch_blit(bmp, fitted, 0, 0, bmp->w, bmp->h, 0, 0, w, h);
  destroy_bitmap(bmp);
  return fitted;
}

}  // namespace

BITMAP* fit_bitmap_to_room(BITMAP* bmp, int room_width, int room_height) {
  return fit_bitmap_to_size(bmp, room_width, room_height);
}

void sort_out_walk_behinds(BITMAP* mask, const int16_t* baselines, BITMAP* sprite, int x, int y, int baseline) {
  // Works in place on `sprite`, so it must be given a scratch picture and never a cached or shared
  // one. x and y are the sprite's position in mask pixels and may be negative.
  if (walkbehind_columns.none || !mask || !baselines || !sprite) return;
  // The loops below read rows through the line pointers, which is valid only for linear bitmaps.
  if (!is_linear_bitmap(mask) || !is_linear_bitmap(sprite))
    base::shutdown_with_message("!sort_out_walk_behinds: wb bitmap not linear");
  const int depth = bitmap_color_depth(sprite);
  if (depth > 32) base::shutdown_with_message("!Sprite colour depth >32 ??");
  const int mask_colour = bitmap_mask_color(sprite);
  // Bounded by the column table as well as the mask, in case the two were made from different
  // masks.
  const int columns = std::min(mask->w, static_cast<int>(walkbehind_columns.columns.size()));
  // The sprite's columns that meet a column holding walk-behind pixels, and
  // the rows where they can; then row by row, so that the mask and the
  // sprite are read along their rows.
  const int first_col = std::max(0, -x), end_col = std::min(sprite->w, columns - x);
  if (first_col >= end_col) return;
  // Starts as an empty range, so if no column holds walk-behind pixels the row loop does not run.
  int first_row = sprite->h, end_row = 0;
  for (int sx = first_col; sx < end_col; sx++) {
    const WalkBehindColumn& col = walkbehind_columns.columns[static_cast<size_t>(x + sx)];
    if (col.area == 0) continue;
    first_row = std::min(first_row, col.first_row - y);
    end_row = std::max(end_row, col.end_row - y);
  }
  // The row range came from the columns alone; here it is clipped to the sprite and the mask so
  // that the direct row access stays inside both.
  first_row = std::max(first_row, std::max(0, -y));
  end_row = std::min({end_row, sprite->h, mask->h - y});
  for (int sy = first_row; sy < end_row; sy++) {
    // One byte is read per pixel, so the mask must be an 8-bit bitmap.
    const uint8_t* mask_row = mask->line[y + sy];
    for (int sx = first_col; sx < end_col; sx++) {
      const int m = mask_row[x + sx];
      // A mask value with no baseline slot hides nothing.
      if (m <= 0 || m >= kWalkBehindSlots) continue;
      // The sprite stands in front when its baseline is equal or greater: at 120 it covers an area
      // with baseline 100, at 90 the area hides it.
      if (baseline >= baselines[m]) continue;
      // The 32-bit case is written directly, which avoids a call and a depth switch for each
      // hidden pixel.
      if (depth == 32) {
        reinterpret_cast<uint32_t*>(sprite->line[sy])[sx] = static_cast<uint32_t>(mask_colour);
      } else {
        set_pixel_at_depth(sprite, sx, sy, mask_colour);
      }
    }
  }
}

// ---- Objects.

void prepare_object_image(const SceneSprite& obj) {
  const int n = obj.slot;
  if (n < 0 || n >= kRoomObjectSlots) return;
  BITMAP* sprite = H().sprite(obj.sprite);
  BITMAP*& image = object_images[n];
  if (!sprite) {
    // Clearing the slot keeps an older picture from being listed for a sprite that no longer
    // exists.
    destroy(image);
    return;
  }
  image = recycle_bitmap(image, bitmap_color_depth(sprite), sprite->w, sprite->h);
  if (!image) return;
  const bool mirrored = obj.mirrored;
  // Sprite 7 has the key 7, or -8 when mirrored. The extra -1 keeps mirrored sprite 0, which
  // becomes -1, apart from plain sprite 0.
  const int key = mirrored ? -obj.sprite - 1 : obj.sprite;
  // Narrowed to the width of the cache fields, so that the comparison below sees the same values
  // that are stored.
  const int16_t tr = static_cast<int16_t>(obj.look.red), tg = static_cast<int16_t>(obj.look.green),
                tb = static_cast<int16_t>(obj.look.blue), tl = static_cast<int16_t>(obj.look.amount),
                tlum = static_cast<int16_t>(obj.look.luminance);
  ObjectImageCache& cache = object_image_cache[n];
  // Size and depth are compared too, so a sprite number whose picture now has another format is
  // rebuilt.
  if (cache.image && cache.sprite == key && cache.tint_red == tr && cache.tint_green == tg && cache.tint_blue == tb &&
      cache.tint_level == tl && cache.tint_luminance == tlum && cache.image->w == image->w &&
      cache.image->h == image->h && bitmap_color_depth(cache.image) == bitmap_color_depth(image)) {
    copy_into(image, cache.image);
    return;
  }
  // The flipped drawing skips transparent pixels, so whatever the recycled bitmap held would show
  // through without this.
  clear_to_color(image, bitmap_mask_color(image));
  if (mirrored) {
    draw_sprite_h_flip(image, sprite, 0, 0);
    if (tl > 0) {
      // The tint reads one bitmap and writes another, hence the copy. Without memory for it the
      // object appears mirrored but untinted.
      BitmapPtr flipped(create_bitmap_ex(bitmap_color_depth(image), image->w, image->h));
      if (flipped) {
        copy_into(flipped.get(), image);
        apply_image_tint(flipped.get(), image, tr, tg, tb, tl, tlum);
      }
    }
  } else if (tl > 0) {
    apply_image_tint(sprite, image, tr, tg, tb, tl, tlum);
  } else {
    copy_into(image, sprite);
  }
  // Copied before the caller cuts the picture at the walk-behinds, so the cache stays whole and
  // can be reused at another position.
  keep_copy(cache.image, image);
  cache.sprite = key;
  cache.tint_red = tr;
  cache.tint_green = tg;
  cache.tint_blue = tb;
  cache.tint_level = tl;
  cache.tint_luminance = tlum;
}

namespace {

void add_room_object(const RoomScene& scene, const SceneSprite& obj) {
  if (!H().sprite(obj.sprite)) return;  // a sprite the file lacks draws nothing
  // The position becomes relative to the screen here; the walk-behind cut adds the viewport back
  // because the mask covers the whole room.
  const int sx = screen_position(int64_t{obj.x} - viewport_x);
  const int sy = screen_position(int64_t{obj.y} - viewport_y);
  prepare_object_image(obj);
  BITMAP* image = object_images[obj.slot];
  if (!image) return;
  if (obj.cut_by_walkbehinds)
    sort_out_walk_behinds(scene.walkbehind_mask, scene.walkbehind_baselines, image, sx + viewport_x, sy + viewport_y,
                          obj.baseline);
  add_to_sprite_list(image, sx, sy, obj.baseline, obj.transparency, obj.sprite);
}

// ---- Characters.

// The palette an 8-bit anti-aliased stretch reads its colours through
// (0 where no palette takes part): an image made under one palette is not
// reused under another.
uint32_t conversion_palette_key(BITMAP* sprite, int zoom, int sprite_number, bool entering_room) {
  // Only a smooth stretch of an 8-bit sprite reads palette colours, so every other case shares the
  // key 0 and survives palette changes. These conditions must match the choice of the smooth
  // stretch in build_character_image.
  if (zoom == 100 || bitmap_color_depth(sprite) != 8 || !smooth_scaling_wanted ||
      script::play_state.disable_antialiasing != 0 || (H().sprite_flags(sprite_number) & kSpriteAlphaFlag))
    return 0;
  PALETTE pal;
  // Uses the same palette that build_character_image selects while a room is entered; otherwise
  // the key would describe other colours than the picture has.
  if (entering_room) {
    std::memcpy(pal, game_palette(), sizeof pal);
  } else {
    get_palette(pal);
  }
  uint32_t key = 2166136261u;  // FNV-1a over the 6-bit components
  for (int i = 0; i < PAL_SIZE; i++)
    for (unsigned char v : {pal[i].r, pal[i].g, pal[i].b}) key = (key ^ (v & 63u)) * 16777619u;
  // The set low bit keeps a real hash from being 0, the value for no palette.
  return key | 1u;
}

// Builds the character's image at w x h from `sprite` into `image`.
BITMAP* build_character_image(BITMAP* image, BITMAP* sprite, int w, int h, bool scaled, bool mirrored,
                              int sprite_number, bool entering) {
  image = recycle_bitmap(image, bitmap_color_depth(sprite), w, h);
  if (!image) return nullptr;
  // Both the flipped and the stretched drawing leave transparent source pixels unwritten, so the
  // background must be the mask colour beforehand.
  clear_to_color(image, bitmap_mask_color(image));
  if (scaled) {
    // Sprites with an alpha channel take the plain stretch.
    const bool smooth = smooth_scaling_wanted && script::play_state.disable_antialiasing == 0 &&
                        !(H().sprite_flags(sprite_number) & kSpriteAlphaFlag);
    auto stretch = [&](BITMAP* dst) {
      if (smooth) {
        smooth_stretch_sprite(dst, sprite, 0, 0, w, h);
      } else {
        stretch_sprite(dst, sprite, 0, 0, w, h);
      }
    };
    // While a room is entered the screen may still be faded out: colours are
    // converted through the game palette, not the one on screen.
    if (entering) select_palette(game_palette());
    if (mirrored) {
      // Stretched first and flipped afterwards at the final size. If the temporary bitmap cannot
      // be made, the picture stays fully transparent.
      BitmapPtr temp(create_bitmap_ex(bitmap_color_depth(sprite), w, h));
      if (temp) {
        clear_to_color(temp.get(), bitmap_mask_color(temp.get()));
        stretch(temp.get());
        draw_sprite_h_flip(image, temp.get(), 0, 0);
      }
    } else {
      stretch(image);
    }
    // Must pair with the select above, or later colour conversions would go on using the game
    // palette.
    if (entering) unselect_palette();
  } else if (mirrored) {
    draw_sprite_h_flip(image, sprite, 0, 0);
  } else {
    copy_into(image, sprite);
  }
  return image;
}

// The light level or tint applied to a freshly built image; returns the image
// that replaces it.
BITMAP* light_character_image(BITMAP* image, const SpriteLook& look) {
  const int depth = bitmap_color_depth(image);
  BITMAP* lit = create_bitmap_ex(depth, image->w, image->h);
  // Takes over `image`: it is destroyed once the lit copy is complete, and returned unlit when
  // there is no memory for one.
  if (!lit) return image;
  if (look.tint) {
    apply_image_tint(image, lit, look.red, look.green, look.blue, look.amount, look.luminance);
  } else {
    clear_to_color(lit, bitmap_mask_color(lit));
    if (game_colour_depth() == 8) {
      // The palette's light table, built by the lighting code.
      if (color_map) {
        // Light 0 corresponds to 250: -50 gives 250 - 125 = 125 and -100 gives 0. The caller does
        // not pass brightening levels in an 8-bit game.
        draw_lit_sprite(lit, image, 0, 0, 250 + look.light * 5 / 2);
      } else {
        copy_into(lit, image);
      }
    } else {
      // Blends towards a dark grey of 8 or a light grey of 248, with twice the light level as
      // strength: -30 darkens with 60.
      const int target = look.light < 0 ? 8 : 248;
      install_translucent_blenders(target, target, target, 0);
      draw_lit_sprite(lit, image, 0, 0, std::abs(look.light) * 2);
    }
  }
  destroy_bitmap(image);
  return lit;
}

void add_room_character(const RoomScene& scene, const SceneSprite& c) {
  const int n = c.slot;
  // Characters share object_images with the room objects, so the slot is tested with its base
  // added.
  if (n < 0 || kCharacterImageBase + n >= kObjectImageSlots) return;
  const int sprite_number = c.sprite;
  const bool mirrored = c.mirrored;
  BITMAP* sprite = H().sprite(sprite_number);
  BITMAP*& image = object_images[kCharacterImageBase + n];
  if (!sprite) return;  // a sprite the file lacks draws nothing

  const int zoom = c.zoom;
  const SpriteLook& look = c.look;
  // May be null when the cache table is shorter than the character list; the picture is then built
  // every frame.
  CharacterImageCache* cache =
      static_cast<size_t>(n) < character_image_cache.size() ? &character_image_cache[static_cast<size_t>(n)] : nullptr;
  const int key = mirrored ? -sprite_number - 1 : sprite_number;
  const uint32_t palette_key = conversion_palette_key(sprite, zoom, sprite_number, scene.entering_room);
  const bool hit = cache && cache->valid && cache->image && cache->sprite == key && cache->zoom == zoom &&
                   cache->palette == palette_key &&
                   cache->tint_red == look.red && cache->tint_green == look.green && cache->tint_blue == look.blue &&
                   cache->tint_amount == look.amount && cache->tint_flag == (look.tint ? 1 : 0) &&
                   cache->light_level == look.light && cache->luminance == look.luminance;
  // Marked stale before rebuilding, so that an early return below cannot leave an outdated picture
  // valid.
  if (cache && !hit) cache->valid = 0;

  if (hit) {
    // Takes its size from the cached copy, which is already scaled, not from the sprite.
    image = recycle_bitmap(image, bitmap_color_depth(cache->image), cache->image->w, cache->image->h);
    if (!image) return;
    copy_into(image, cache->image);
  } else {
    image = build_character_image(image, sprite, c.width, c.height, zoom != 100, mirrored, sprite_number,
                                  scene.entering_room);
    if (!image) return;
    base::program_pointer = 335;
    const bool lighting_wanted = look.light != 0 || look.tint;
    // In an 8-bit game only darkening is carried out; brightening and tints leave the picture as
    // it is.
    const bool eight_bit_brightening = game_colour_depth() == 8 && (look.light > 0 || look.tint);
    if (lighting_wanted && !eight_bit_brightening && bitmap_color_depth(image) == display_depth)
      image = light_character_image(image, look);
    if (cache) {
      // Stored after lighting but before the walk-behind cut, so moving the character does not
      // force a rebuild.
      keep_copy(cache->image, image);
      cache->sprite = key;
      cache->zoom = zoom;
      cache->palette = palette_key;
      cache->tint_red = static_cast<int16_t>(look.red);
      cache->tint_green = static_cast<int16_t>(look.green);
      cache->tint_blue = static_cast<int16_t>(look.blue);
      cache->tint_amount = static_cast<int16_t>(look.amount);
      cache->tint_flag = look.tint ? 1 : 0;
      cache->light_level = static_cast<int16_t>(look.light);
      cache->luminance = static_cast<int16_t>(look.luminance);
      // Without a copy there is nothing to reuse, so the entry stays invalid and the next frame
      // builds again.
      cache->valid = cache->image != nullptr;
    }
  }

  base::program_pointer = 336;
  const int x = screen_position(int64_t{c.x} - viewport_x);
  const int y = screen_position(int64_t{c.y} - viewport_y);
  // The drawing offsets are part of the mask position, so the cut lines up with where the picture
  // is really drawn.
  if (c.cut_by_walkbehinds)
    sort_out_walk_behinds(scene.walkbehind_mask, scene.walkbehind_baselines, image, x + viewport_x + c.offset_x,
                          y + viewport_y + c.offset_y, c.baseline);
  base::program_pointer = 337;
  add_to_sprite_list(image, x + c.offset_x, y + c.offset_y, c.baseline, c.transparency, sprite_number);
}

}  // namespace

void add_room_sprites(const RoomScene& scene) {
  // The scene's order matters: it decides which of two sprites with equal baselines is painted
  // first.
  for (const SceneSprite& s : scene.sprites) {
    if (s.kind == SceneSprite::kObject) {
      add_room_object(scene, s);
    } else {
      add_room_character(scene, s);
    }
  }
}

// ---- GUI images.

BITMAP* gui_image(int gui) {
  return gui >= 0 && gui < static_cast<int>(gui_images.size()) ? gui_images[static_cast<size_t>(gui)].get() : nullptr;
}

// ---- The first render step.

bool begin_room_frame(const RoomScene& scene) {
  // Set before the early returns, because the overlays added in the second step compare against it
  // even when the room is hidden.
  scene_room = scene.room;
  if (!back_buffer) return false;  // no graphics mode yet
  // Armed once per frame; present_screen disarms it after tinting.
  screen_tint_request = 1;
  if (complete_screen_overlay_shown()) {
    clear_draw_list();
    return false;
  }
  base::program_pointer = 30;
  viewport_x = scene.viewport_x;
  viewport_y = scene.viewport_y;
  base::program_pointer = 31;
  if (viewport_x != last_viewport_x || viewport_y != last_viewport_y) {
    dirty_all();
    // The overlay a blocking text display waits on stays put in the room.
    const int overlay = script::play_state.blocking_text_overlay;
    // Scrolling from 100 to 110 moves the overlay by -10, which keeps it over the same spot of the
    // room.
    if (overlay >= 0) move_overlay_by(overlay, last_viewport_x - viewport_x, last_viewport_y - viewport_y);
    last_viewport_x = viewport_x;
    last_viewport_y = viewport_y;
  }
  // The tint changes back_buffer itself, so all of it must be restored from the background before
  // the next tint.
  if (script::play_state.screen_tint >= 0) dirty_all();
  if (BITMAP* background = scene.background) {
    dirty_copy_and_reset(-viewport_x, -viewport_y, background, back_buffer);
  }
  clear_sprite_list();
  // The draw list is rebuilt from the sprite list below; never keep last
  // frame's entries when the sprites are not sorted into it.
  clear_draw_list();
  // Raised after the lists are emptied, so entries a plug-in causes to be added are kept.
  H().plugin_event(kPluginPreSpriteCollect, 0);
  return true;
}

// ---- The second render step.

namespace {

void add_overlays() {
  for (const RenderOverlay& o : screen_overlays()) {
    if (!o.bitmap) continue;
    if (o.x != kOverlayFollowsCharacter) {
      add_thing_to_draw(o.bitmap, screen_position(o.x), screen_position(o.y),
                        o.complete_screen ? kTransparencyCopy : kTransparencyOpaque);
      continue;
    }
    // For an overlay that follows a character, y holds the character number instead of a position.
    const int number = o.y;
    const bool known = script::characters && number >= 0 && number < data::game_definition.character_count;
    int x, y;
    if (!known || script::characters[number].room != scene_room) {
      // A character not in the room (or no character at all) puts the text
      // in the middle of the screen.
      x = screen_width / 2 - o.bitmap->w / 2;
      y = screen_height / 2 - o.bitmap->h / 2;
    } else {
      const data::Character& c = script::characters[number];
      // The height last drawn includes scaling. When none is recorded, the first frame of the
      // character's current loop stands in, or 0 without a sprite.
      int height = number < kCharacterTableSlots ? script::play_state.char_drawn_height[number] : 0;
      if (height <= 0) {
        const data::ViewFrame* frame = view_frame(c.view, c.loop, 0);
        BITMAP* sprite = frame ? H().sprite(frame->sprite) : nullptr;
        height = sprite ? sprite->h : 0;
      }
      // Places the box 5 pixels above the head: a character at pixel row 200 with height 60 and a
      // 30 pixel box gives 200 - 5 - 60 - 30 = 105, less the viewport.
      y = screen_position(scaled(character_effective_y(c), resolution_multiplier_y) - viewport_y - 5 - height - o.bitmap->h);
      if (y < 5) y = 5;
      x = screen_position(scaled(c.x, resolution_multiplier_x) - o.bitmap->w / 2 - viewport_x);
      if (x < 0) x = 0;
      // Leaves one free column at the right edge: a 200 pixel box on a 640 pixel screen is moved
      // to 439.
      if (x + o.bitmap->w >= screen_width) x = screen_width - o.bitmap->w - 1;
    }
    add_thing_to_draw(o.bitmap, x, y, kTransparencyOpaque);
  }
}

}  // namespace

void begin_draw_list() {
  // The null bitmap marks the place where draw_draw_list calls the plug-ins: after the sorted room
  // sprites and before the overlays.
  add_thing_to_draw(nullptr, 64, 0, kTransparencyPluginHook);
  add_overlays();
  base::program_pointer = 35;
  saved_gui_layer = -1;
}

// Shrinking destroys the pictures beyond count, so pointers got from gui_image for those GUIs
// become invalid.
void keep_gui_images(int count) { gui_images.resize(static_cast<size_t>(std::max(count, 0))); }

BITMAP* recycle_gui_image(int gui, int width, int height) {
  if (gui < 0 || gui >= data::kMaxGuis) return nullptr;
  if (static_cast<int>(gui_images.size()) <= gui) gui_images.resize(static_cast<size_t>(gui) + 1);
  BitmapPtr& image = gui_images[static_cast<size_t>(gui)];
  // Falls back to the back buffer's depth and then to 8 bits while no display depth is set.
  const int depth = display_depth > 0 ? display_depth : back_buffer ? bitmap_color_depth(back_buffer) : 8;
  // Ownership is released first because recycle_bitmap may destroy the old bitmap. The minimum of
  // 1 x 1 keeps an empty GUI from yielding null.
  BITMAP* b = recycle_bitmap(image.release(), depth, std::max(width, 1), std::max(height, 1));
  image.reset(b);
  return b;
}

void draw_draw_list() {
  base::program_pointer = 1099;
  for (int i = 0; i < draw_list_count; i++) {
    const DrawListEntry& e = draw_list[i];
    // Tested before the null check below, since the hook entry legitimately has no bitmap.
    if (e.transparency == kTransparencyPluginHook && !e.bitmap) {
      H().plugin_event(kPluginDrawHook, 0);
      continue;
    }
    if (!e.bitmap) base::shutdown_with_message("Null pointer added to draw list");
    // Marks the covered area so that the next frame restores the background beneath the picture.
    dirty_add_bitmap(e.x, e.y, e.bitmap);
    if (e.transparency == kTransparencyAlpha) {
      set_alpha_blender();
      draw_trans_sprite(draw_target, e.bitmap, e.x, e.y);
    } else if (e.transparency == kTransparencyCopy) {
      // Copies every pixel, including transparent ones, so a complete-screen overlay leaves
      // nothing of the room visible under it.
      blit(e.bitmap, draw_target, 0, 0, e.x, e.y, e.bitmap->w, e.bitmap->h);
    } else if (e.transparency >= 256 || e.transparency < 0) {
      base::shutdown_with_message("!Draw_things: Unknown transparency entry in list");
    } else {
      pending_transparency = e.transparency;
      draw_sprite_blended(e.x, e.y, e.bitmap);
    }
  }
}

void draw_frame_counters(const FrameCounters& counters) {
  base::program_pointer = 1100;
  const int font = script::play_state.speech_font;
  char text[64];
  if (counters.fps_shown) {
    set_text_colour(14);
    // Leaves room for one text line and a margin of 5 game units below the top of the text.
    const int row = screen_height - (font_line_height(font) + 5 * resolution_multiplier_y);
    std::snprintf(text, sizeof text, "FPS: %d", counters.frames_per_second);
    draw_text_dirty(1, row, font, text);
    std::snprintf(text, sizeof text, "Loop %ld", counters.loop);
    draw_text_dirty(250 * resolution_multiplier_x, row, font, text);
  }
  const int mode = counters.replay_mode;
  if (mode != 0) {
    const int s = counters.replay_seconds;
    set_text_colour(mode == 1 ? 12 : 10);
    // 3725 seconds are shown as 01:02:05.
    std::snprintf(text, sizeof text, mode == 1 ? "REC %02d:%02d:%02d" : "PLAY %02d:%02d:%02d", s / 3600,
                  (s / 60) % 60, s % 60);
    draw_text_dirty(5 * resolution_multiplier_x, 10 * resolution_multiplier_y, font, text);
  }
}

void draw_sprite_blended(int x, int y, BITMAP* bmp) {
  const int t = pending_transparency;
  // Cleared before any return, so a value meant for this sprite cannot reach the next one.
  pending_transparency = 0;
  if (t == kTransparencyInvisible || !bmp) return;
  BITMAP* target = draw_target;
  const int depth = bitmap_color_depth(bmp), target_depth = bitmap_color_depth(target);
  // A sprite of lower depth than the target is drawn without its transparency value; blending
  // below needs equal depths.
  if (depth < target_depth) {
    if (depth == 8 && target_depth >= 24) {
      // The library draws 8-bit sprites onto true-colour bitmaps by itself, with no converted copy
      // needed.
      draw_sprite(target, bmp, x, y);
      return;
    }
    BitmapPtr copy(create_bitmap_ex(target_depth, bmp->w, bmp->h));
    if (!copy) return;
    // The conversion turns the transparent colour into an ordinary one, so the loop below restores
    // it pixel by pixel from the source.
    blit(bmp, copy.get(), 0, 0, 0, 0, bmp->w, bmp->h);
    // The source's transparent pixels (value 0 at 8 bits, else its mask
    // colour) become the target's mask colour.
    const int mask = bitmap_mask_color(copy.get()), source_mask = depth == 8 ? 0 : bitmap_mask_color(bmp);
    for (int row = 0; row < bmp->h; row++)
      for (int col = 0; col < bmp->w; col++)
        if (getpixel(bmp, col, row) == source_mask) putpixel(copy.get(), col, row, mask);
    draw_sprite(target, copy.get(), x, y);
    return;
  }
  if (depth == target_depth && t != 0 && game_colour_depth() > 8 && depth > 8) {
    // Returns true when it has drawn the sprite; otherwise the library's slower blender does the
    // work with the same value.
    if (draw_translucent_sprite32(target, bmp, x, y, t)) return;
    install_translucent_blenders(0, 0, 0, t);
    draw_trans_sprite(target, bmp, x, y);
    return;
  }
  draw_sprite(target, bmp, x, y);
}

void draw_sprite_number_blended(int sprite_number, int x, int y) {
  // A sprite that cannot be fetched is skipped without an error.
  if (BITMAP* bmp = H().sprite(sprite_number)) draw_sprite_blended(x, y, bmp);
}

}  // namespace gfx
