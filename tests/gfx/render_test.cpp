// Room rendering against an independent painter: the test paints the
// expected frame pixel by pixel (background, sprites back to front by
// baseline, the per-pixel walk-behind rule, the blend formulas) and compares
// it with what the renderer composed in back_buffer.
#include "script/characters.h"
#include "gfx/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "core/draw_layers.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/blenders.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/present.h"
#include "gfx/scaler.h"
#include "render_test_host.h"
#include "testkit/allegro_env.h"
#include "testkit/tempdir.h"
#include "data/gui.h"
#include "data/character.h"
#include "world/room.h"
#include "world/room_scene.h"
#include "world/room_state.h"

using namespace gfx;

namespace {

// ---- The painter's own pictures: plain pixel arrays.
struct Img {
  // Holds pixel values as the bitmap had them: palette indices from an 8-bit source, packed
  // colours from a deeper one. The painter must therefore be told the depth separately.
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // Row by row and without a range check; paint clips before it asks.
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
};

// Takes a snapshot, so an expected picture stays as it was even if the bitmap is drawn on later.
Img image_of(BITMAP* b) {
  Img i{b->w, b->h, std::vector<uint32_t>(static_cast<size_t>(b->w * b->h))};
  for (int y = 0; y < b->h; y++)
    for (int x = 0; x < b->w; x++) i.at(x, y) = static_cast<uint32_t>(getpixel(b, x, y));
  return i;
}

// Repeats each pixel as an f x f block, which is what a character at zoom 200 should look like
// with f = 2.
Img scaled_up(const Img& s, int f) {
  Img o{s.w * f, s.h * f, std::vector<uint32_t>(static_cast<size_t>(s.w * f * s.h * f))};
  for (int y = 0; y < o.h; y++)
    for (int x = 0; x < o.w; x++) o.at(x, y) = s.at(x / f, y / f);
  return o;
}

// Column x comes from column w - 1 - x, so in a sprite 10 wide column 0 shows what was column 9.
// Reads from s and writes to a copy, which keeps the two halves from overwriting each other.
Img mirrored(const Img& s) {
  Img o = s;
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) o.at(x, y) = s.at(s.w - 1 - x, y);
  return o;
}

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
// Red is the highest of the three bytes and the top byte stays 0, so painted values carry no
// alpha; same_picture masks it off accordingly.
uint32_t rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// One channel moved from y towards x at level n (n + 1 of 256 when non-zero).
int blend(int x, int y, int n) { return y + (x - y) * (n ? n + 1 : 0) / 256; }
// Each channel is blended on its own, x being the upper colour and n its level. At level 100 the
// upper colour counts 101 parts in 256.
uint32_t blend_pixel(uint32_t x, uint32_t y, int n) {
  return rgb(blend(channel(x, 16), channel(y, 16), n), blend(channel(x, 8), channel(y, 8), n),
             blend(channel(x, 0), channel(y, 0), n));
}

// The library's mask colour for 32-bit pictures, full red and blue without green. Pixels of this
// value are see-through.
constexpr uint32_t kMask32 = 0xFF00FF;

// Pulls the picture towards near-black or near-white with twice the light as the level. For light
// -40 the target is 8 and the level 80, so a channel of 200 becomes 200 - 192 * 81 / 256 = 140.
Img lit(const Img& s, int light) {
  Img o = s;
  const int t = light < 0 ? 8 : 248;
  // Mask pixels must keep their exact value, or paint would no longer skip them and they would
  // show as solid dots.
  for (auto& p : o.px)
    if (p != kMask32) p = blend_pixel(rgb(t, t, t), p, std::abs(light) * 2);
  return o;
}

// The library's hue, saturation and value, as the tint blenders use them.
uint32_t hue_of(uint32_t tint, uint32_t p, float darken) {
  float h, s, v, ph, ps, pv;
  rgb_to_hsv(channel(tint, 16), channel(tint, 8), channel(tint, 0), &h, &s, &v);
  rgb_to_hsv(channel(p, 16), channel(p, 8), channel(p, 0), &ph, &ps, &pv);
  // Brightness comes from the pixel, less the darkening, and stops at 0. Hue and saturation are
  // taken from the tint, so shading survives while the colour is replaced.
  pv = std::max(0.0f, pv - darken);
  int r, g, b;
  hsv_to_rgb(h, s, pv, &r, &g, &b);
  return rgb(r, g, b);
}

// Expected result of a tint with an amount in percent and a luminance where 250 and above mean no
// darkening.
Img tinted(const Img& s, uint32_t tint, int amount, int luminance) {
  // Luminance 200 takes 1 - 200 / 250 = 0.2 off the brightness and 150 takes 0.4.
  const float darken = luminance < 250 ? 1.0f - static_cast<float>(luminance) / 250.0f : 0.0f;
  Img o = s;
  for (auto& p : o.px) {
    if (p == kMask32) continue;
    const uint32_t t = hue_of(tint, p, darken);
    // The percentage becomes a blend level: 50 gives 125 and 40 gives 100. At 100 the tinted pixel
    // is used outright, since level 250 would still let some of the original through.
    p = amount < 100 ? blend_pixel(t, p, amount * 25 / 10) : t;
  }
  return o;
}

// One sprite as the painter needs it, with zoom, mirroring, light and tint already applied to the
// picture. The cut field says whether walk-behind areas may hide it. Transparency 0 is solid and
// 255 invisible.
struct Painted {
  Img picture;
  int x, y;  // screen
  int baseline;
  bool cut;
  int transparency;
};

// The expected frame: background, then the sprites by baseline, each pixel
// hidden where a walk-behind area (value 1..15) with a higher baseline is.
Img paint(const Img& background, std::vector<Painted> sprites, const Img& wb, const int16_t* baselines, int depth) {
  Img screen = background;
  // The see-through value depends on the depth: palette index 0 in 8-bit, kMask32 otherwise.
  const uint32_t mask = depth == 8 ? 0 : kMask32;
  // Stable, so sprites with equal baselines keep the order of the list and the later one ends up
  // in front. The list is a copy, which leaves the caller's order alone.
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](const Painted& a, const Painted& b) { return a.baseline < b.baseline; });
  for (const auto& s : sprites) {
    if (s.transparency == 255) continue;
    for (int j = 0; j < s.picture.h; j++)
      for (int i = 0; i < s.picture.w; i++) {
        const int x = s.x + i, y = s.y + j;
        if (x < 0 || y < 0 || x >= screen.w || y >= screen.h) continue;
        const uint32_t p = s.picture.at(i, j);
        if (p == mask) continue;
        if (s.cut && x < wb.w && y < wb.h) {
          const uint32_t m = wb.at(x, y);
          // Values of 16 and more have no baseline and must not index the array. The comparison is
          // strict: a sprite whose baseline equals the area's stays visible.
          if (m > 0 && m < 16 && s.baseline < baselines[m]) continue;
        }
        // In 8-bit pictures there is no blending and a translucent sprite is painted solid. In
        // 32-bit the value is the sprite's own weight, so 100 shows less of the sprite than 200
        // would, and it blends with whatever was painted before.
        if (depth == 32 && s.transparency > 0 && s.transparency < 255) {
          screen.at(x, y) = blend_pixel(p, screen.at(x, y), s.transparency);
        } else {
          screen.at(x, y) = p;
        }
      }
  }
  return screen;
}

// Reports the first differing pixel.
::testing::AssertionResult same_picture(const Img& expected, BITMAP* actual) {
  // Sizes first, because the loops read both pictures at the same coordinates.
  if (expected.w != actual->w || expected.h != actual->h) return ::testing::AssertionFailure() << "size differs";
  for (int y = 0; y < expected.h; y++)
    for (int x = 0; x < expected.w; x++) {
      // The alpha byte is left out, since the painter's pixels have none and those of the renderer
      // may.
      const uint32_t a = static_cast<uint32_t>(getpixel(actual, x, y)) & 0xFFFFFF;
      if (a != (expected.at(x, y) & 0xFFFFFF))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): expected " << std::hex
                                             << expected.at(x, y) << ", got " << a;
    }
  return ::testing::AssertionSuccess();
}

// The message of the fatal exit `f` ends in, or "no exit".
template <typename F>
std::string exit_message(F f) {
  // Relies on the throwing exit handler that SetUp installs; it turns the end of the game into an
  // exception that can be read here.
  try {
    f();
  } catch (const base::EngineExit& e) {
    return e.message;
  }
  return "no exit";
}

// ---- The room the renderer is handed a scene of.
// A room object as the test sets it up; shown through the room state.
struct RenderObject {
  int x = 0, y = 0;
  int transparency = 0;
  int sprite = 0;
  int baseline = 0;
  int view = -1, loop = 0, frame = 0;
  int on = 0;
  int flags = 0;
};

class SceneHost : public QuietRenderHost {
 public:
  std::map<int, BitmapPtr> sprites;
  BitmapPtr background, wb_mask;
  int16_t baselines[16] = {};
  std::vector<RenderObject> objects;
  int width = 0, height = 0;
  int light[16] = {};
  int32_t tint[16] = {};
  std::vector<RenderOverlay> overlay_list;
  int room = 1;
  // Region 1 right of this x (game units); walkable area 1 left of area_x below area_y.
  int region_x = 1000, area_x = -1, area_y = 0, area_zoom = 100;
  int entering = 0;  // new_room_state while the scene is shown

  BITMAP* sprite(int n) override {
    auto it = sprites.find(n);
    return it == sprites.end() ? nullptr : it->second.get();
  }
  int sprite_flags(int) override { return 0; }
  BITMAP* display() override { return shown.get(); }
  BitmapPtr shown;
};

// The room of `host` made the room now shown, as the room loader leaves it:
// the room record's size, background, walk-behind, region and walkable
// masks, light levels, tints and area zoom; a room state with the objects
// and walk-behind baselines.
class ShownRoom {
 public:
  void show(const SceneHost& host) {
    data::RoomDefinition& r = data::current_room;
    r.width = static_cast<int16_t>(host.width);
    r.height = static_cast<int16_t>(host.height);
    r.frame_count = 1;
    r.frames[0] = host.background.get();
    r.walkbehind_mask = host.wb_mask.get();
    const int w = std::max(host.width, 1), h = std::max(host.height, 1);
    regions_.reset(create_bitmap_ex(8, w, h));
    clear_bitmap(regions_.get());
    if (host.region_x < w) rectfill(regions_.get(), std::max(host.region_x, 0), 0, w - 1, h - 1, 1);
    walkable_.reset(create_bitmap_ex(8, w, h));
    clear_bitmap(walkable_.get());
    if (host.area_x > 0 && host.area_y + 1 < h)
      rectfill(walkable_.get(), 0, std::max(host.area_y + 1, 0), std::min(host.area_x, w) - 1, h - 1, 1);
    r.region_mask = regions_.get();
    r.walkable_mask = walkable_.get();
    for (int i = 0; i < 16; i++) {
      r.region_light[i] = static_cast<int16_t>(host.light[i]);
      r.region_tint[i] = host.tint[i];
    }
    r.area_zoom[1] = static_cast<int16_t>(host.area_zoom - 100);
    r.area_bottom_zoom[1] = data::kNoContinuousScaling;
    r.area_top[1] = r.area_bottom[1] = 0;
    if (!state_) state_ = std::make_unique<world::RoomState>();
    std::memset(state_.get(), 0, sizeof *state_);
    std::memcpy(state_->walkbehind_baselines, host.baselines, sizeof host.baselines);
    std::memset(state_->region_enabled, 1, sizeof state_->region_enabled);
    state_->object_count = static_cast<int32_t>(host.objects.size());
    for (size_t i = 0; i < host.objects.size() && i < world::kRoomStateObjects; i++) {
      const RenderObject& o = host.objects[i];
      world::RoomObject& to = state_->objects[i];
      to.x = o.x, to.y = o.y, to.transparency = o.transparency;
      to.sprite = static_cast<int16_t>(o.sprite), to.baseline = static_cast<int16_t>(o.baseline);
      to.view = static_cast<int16_t>(o.view), to.loop = static_cast<int16_t>(o.loop);
      to.frame = static_cast<int16_t>(o.frame), to.on = static_cast<uint8_t>(o.on);
      to.flags = static_cast<uint8_t>(o.flags);
    }
    world::current_room_state = state_.get();
    world::current_room_objects = state_->objects;
    world::displayed_room = host.room;
    world::new_room_state = host.entering;
    // The screen overlays, their bitmaps lent by the test.
    remove_overlays();
    for (const RenderOverlay& o : host.overlay_list)
      create_screen_overlay(o.x, o.y, o.complete_screen ? kOverlayCompleteScreen : kOverlayText, o.bitmap);
  }
  // The room record handed back without its bitmaps (the host owns them).
  void clear() {
    data::RoomDefinition& r = data::current_room;
    r.frames[0] = nullptr;
    r.walkbehind_mask = r.region_mask = r.walkable_mask = nullptr;
    r.width = r.height = 0;
    for (int i = 0; i < 16; i++) r.region_light[i] = 0, r.region_tint[i] = 0;
    r.area_zoom[1] = 0;
    world::current_room_state = nullptr;
    world::current_room_objects = nullptr;
    world::displayed_room = world::kNoRoomYet;
    world::new_room_state = 0;
    regions_.reset();
    walkable_.reset();
    remove_overlays();
  }

 private:
  static void remove_overlays() {
    for (int i = 0; i < screen_overlay_count; i++) screen_overlay_bitmaps[i] = nullptr;
    remove_overlays_of_type(kAllOverlayTypes);
  }
  std::unique_ptr<world::RoomState> state_;
  BitmapPtr regions_, walkable_;
};

// A patterned sprite with mask pixels sprinkled in.
BitmapPtr pattern(int depth, int w, int h, int seed) {
  BitmapPtr b(create_bitmap_ex(depth, w, h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int c;
      // Diagonal lines of mask pixels, one in seven, shifted by the seed. They let the tests catch
      // a see-through pixel that is drawn or a picture that is mirrored the wrong way.
      if ((x + y + seed) % 7 == 0) {
        c = bitmap_mask_color(b.get());
      } else if (depth == 8) {
        // Yields 1 to 254, so index 0, the 8-bit mask, comes only from the branch above.
        c = 1 + (x * 37 + y * 11 + seed * 53) % 254;
      } else {
        c = makecol_depth(depth, (x * 37 + seed * 40) & 0xFF, (y * 53 + seed * 17) & 0xFF, (x * y + seed * 91) & 0xFF);
      }
      putpixel(b.get(), x, y, c);
    }
  return b;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    set_render_host(&host);
    reset_render_state_fields();
    data::game_definition.reset();
    data::views.clear();
  }
  void TearDown() override {
    room.clear();
    smooth_scaling_wanted = false;
    free_render_images();
    set_render_host(nullptr);
    reset_render_state_fields();
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.character_count = 0;
    data::views.clear();
    back.reset();
    back_buffer = nullptr;
    draw_target = nullptr;
    base::set_exit_handler(nullptr);
  }

  // A room of base x base*5/8 game units at multiplier m and depth `depth`.
  void make_room(int depth, int m, int base = 80) {
    // Remembered for wb_rect and add_sprite, which is why those can be called only after the room
    // is made.
    depth_ = depth;
    m_ = m;
    // The default base of 80 gives a room of 80 x 50 game units, or 160 x 100 pixels at multiplier
    // 2.
    const int bw = base, bh = base * 5 / 8;
    set_screen_globals(bw * m, bh * m, bw, bh);
    display_depth = depth;
    data::game_definition.color_depth = depth / 8;
    host.width = bw;
    host.height = bh;
    back.reset(create_bitmap_ex(depth, bw * m, bh * m));
    clear_to_color(back.get(), 0);
    // Borrowed pointers: the bitmap belongs to back, and TearDown clears both.
    back_buffer = back.get();
    draw_target = back_buffer;
    // The room fits the screen exactly. Tests that need a larger one replace this picture and the
    // host's sizes afterwards.
    host.background = pattern(depth, bw * m, bh * m, 99);
    // Background pixels never take the mask colour here.
    for (int y = 0; y < bh * m; y++)
      for (int x = 0; x < bw * m; x++)
        if (getpixel(host.background.get(), x, y) == bitmap_mask_color(back_buffer))
          putpixel(host.background.get(), x, y, depth == 8 ? 3 : makecol_depth(depth, 1, 2, 3));
    // The mask is 8-bit at either colour depth and in screen pixels, since its values are area
    // numbers and not colours.
    host.wb_mask.reset(create_bitmap_ex(8, bw * m, bh * m));
    clear_bitmap(host.wb_mask.get());
    host.shown.reset(create_bitmap_ex(depth, bw * m, bh * m));
    dirty_init(bh * m);
    viewport_x = viewport_y = 0;
  }
  // Takes game units with the far edge left out: (10, 20) to (30, 45) at multiplier 2 fills pixels
  // 20 to 59 across and 40 to 89 down.
  void wb_rect(int area, int x1, int y1, int x2, int y2) {
    rectfill(host.wb_mask.get(), x1 * m_, y1 * m_, x2 * m_ - 1, y2 * m_ - 1, area);
  }
  // The slot number is also the pattern's seed, so different slots get different pictures. Width
  // and height are screen pixels, unlike positions.
  int add_sprite(int n, int w, int h) {
    host.sprites[n] = pattern(depth_, w, h, n);
    return n;
  }
  Img sprite_img(int n) { return image_of(host.sprites[n].get()); }

  // View v with one loop of the given frames (sprite, mirrored).
  void add_view(std::vector<std::pair<int, bool>> frames) {
    data::View v{};
    v.loop_count = 1;
    v.frame_counts[0] = static_cast<int16_t>(frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
      v.frames[0][i].sprite = frames[i].first;
      v.frames[0][i].flags = frames[i].second ? 1 : 0;
    }
    data::views.push_back(v);
  }
  data::Character& add_character(int x, int y, int view) {
    chars.push_back(data::Character{});
    data::Character& c = chars.back();
    c.x = x;
    c.y = y;
    c.view = view;
    c.room = host.room;
    c.on = 1;
    return c;
  }
  void bind_characters() {
    script::characters = chars.data();
    script::player_character = chars.empty() ? nullptr : &chars[0];
    data::game_definition.character_count = static_cast<int>(chars.size());
    allocate_character_image_caches(static_cast<int>(chars.size()));
  }
  // The first render step: the world's scene of the room handed to the renderer.
  void collect(const SceneHost& shown) {
    compute_walkbehind_columns(shown.wb_mask.get());  // as the room loader does
    room.show(shown);
    world::collect_room_sprites(0);
  }
  void render() {
    collect(host);
    core::draw_things();
  }

  SceneHost host;
  ShownRoom room;
  BitmapPtr back;
  std::vector<data::Character> chars;
  int depth_ = 8, m_ = 1;
};

struct SceneCase {
  int depth, multiplier;
};

class RenderSceneTest : public RenderTest, public ::testing::WithParamInterface<SceneCase> {};

// Objects and characters over two walk-behind areas and one mask value past
// the 16 baselines: translucency, mirroring, a zoomed character, a darkened
// character in a lit region and one that ignores walk-behinds.
TEST_P(RenderSceneTest, MatchesThePainter) {
  const int depth = GetParam().depth, m = GetParam().multiplier;
  make_room(depth, m);
  wb_rect(1, 10, 20, 30, 45);
  wb_rect(2, 50, 0, 70, 25);
  wb_rect(20, 33, 28, 47, 40);  // no baseline slot: hides nothing
  host.baselines[1] = 40;
  host.baselines[2] = 15;
  // Sizes grow with the multiplier, so the scene has the same layout in game units in all four
  // runs.
  const int s1 = add_sprite(1, 12 * m, 10 * m), s2 = add_sprite(2, 14 * m, 9 * m), s3 = add_sprite(3, 10 * m, 12 * m);
  const int s4 = add_sprite(4, 8 * m, 9 * m), s5 = add_sprite(5, 9 * m, 11 * m), s6 = add_sprite(6, 7 * m, 7 * m);
  add_view({{s3, true}});   // view 0: the object's mirrored frame
  add_view({{s4, false}});  // view 1
  add_view({{s5, true}});   // view 2
  add_view({{s6, false}});  // view 3
  RenderObject o0;
  o0.x = 12, o0.y = 30, o0.sprite = s1, o0.on = 1;
  RenderObject o1;
  o1.x = 52, o1.y = 20, o1.sprite = s2, o1.on = 1, o1.transparency = 100;
  RenderObject o2;
  // Has both a sprite and a view, and view 0 makes its frame the mirrored one.
  o2.x = 36, o2.y = 38, o2.sprite = s3, o2.on = 1, o2.view = 0;
  RenderObject hidden;
  hidden.x = 5, hidden.y = 0, hidden.sprite = s1, hidden.on = 1;  // y 0 is never drawn
  host.objects = {o0, o1, o2, hidden};
  // Only the character at (20, 44) is left of 40 and below 40, so it alone is enlarged; the one at
  // (25, 35) stands too high.
  host.area_x = 40, host.area_y = 40, host.area_zoom = 200;
  // Puts the character at x 60 into the lit region and leaves the object at x 52 outside.
  host.region_x = 55;
  // Region light is set up for 32-bit only, so the 8-bit runs expect the character in its plain
  // colours.
  if (depth == 32) host.light[1] = -40;
  add_character(20, 44, 1);  // zoom 200 on walkable area 1
  add_character(60, 14, 2);  // mirrored, region 1, behind walk-behind 2
  add_character(25, 35, 3).flags = data::kCharacterIgnoresWalkBehinds;
  bind_characters();

  const Img wb = image_of(host.wb_mask.get());
  const Img bg = image_of(host.background.get());
  // Mirrored before it is lit, though either order gives the same picture, as light treats pixels
  // one by one.
  Img ch1 = mirrored(sprite_img(s5));
  if (depth == 32) ch1 = lit(ch1, -40);
  const Img ch0 = scaled_up(sprite_img(s4), 2);
  // An object's position is its lower left corner, a character's the middle of its lower edge. At
  // multiplier 1 the zoomed 16 x 18 character at (20, 44) starts at (12, 26). The one that ignores
  // walk-behinds is uncut and sorts at baseline 1, behind the others.
  std::vector<Painted> expected = {
      {sprite_img(s1), 12 * m, 30 * m - 10 * m, 30, true, 0},
      {sprite_img(s2), 52 * m, 20 * m - 9 * m, 20, true, 100},
      {mirrored(sprite_img(s3)), 36 * m, 38 * m - 12 * m, 38, true, 0},
      {ch0, 20 * m - ch0.w / 2, 44 * m - ch0.h, 44, true, 0},
      {ch1, 60 * m - ch1.w / 2, 14 * m - ch1.h, 14, true, 0},
      {sprite_img(s6), 25 * m - 7 * m / 2, 35 * m - 7 * m, 1, false, 0},
  };
  const Img want = paint(bg, expected, wb, host.baselines, depth);

  render();
  EXPECT_TRUE(same_picture(want, back_buffer)) << "first frame";
  // Three objects and three characters; the object at y 0 must not even enter the list.
  EXPECT_EQ(sprite_list_count, 6);
  // The second frame takes every image from the caches and restores only
  // what the first one drew.
  render();
  EXPECT_TRUE(same_picture(want, back_buffer)) << "second frame";
  EXPECT_EQ(script::play_state.char_zoom[0], 200);
  // The drawn width is recorded for the zoomed character, 16 game units times the multiplier, and
  // stays 0 for one drawn at its natural size.
  EXPECT_EQ(script::play_state.char_drawn_width[0], ch0.w);
  EXPECT_EQ(script::play_state.char_drawn_width[1], 0);
}

INSTANTIATE_TEST_SUITE_P(DepthsAndMultipliers, RenderSceneTest,
                         ::testing::Values(SceneCase{8, 1}, SceneCase{8, 2}, SceneCase{32, 1}, SceneCase{32, 2}),
                         [](const ::testing::TestParamInfo<SceneCase>& i) {
                           return "depth" + std::to_string(i.param.depth) + "_x" + std::to_string(i.param.multiplier);
                         });

struct TintCase {
  int amount, luminance;
};

class RenderTintTest : public RenderTest, public ::testing::WithParamInterface<TintCase> {};

// The ambient tint colours objects and characters alike: the hue blenders at
// full luminance, the darkening tint blenders below it, blended over the
// untinted picture when the amount is below 100.
TEST_P(RenderTintTest, AmbientTintMatchesThePainter) {
  make_room(32, 1);
  const int s = add_sprite(1, 16, 12);
  add_view({{s, false}});
  RenderObject o;
  o.x = 5, o.y = 20, o.sprite = s, o.on = 1;
  host.objects = {o};
  add_character(50, 30, 0);
  bind_characters();
  // A colour with three different channels, so a swap of red and blue would change the hue and
  // show.
  script::play_state.ambient_tint_red = 200, script::play_state.ambient_tint_green = 40, script::play_state.ambient_tint_blue = 90;
  script::play_state.ambient_tint_level = GetParam().amount;
  script::play_state.ambient_tint_luminance = GetParam().luminance;
  const Img t = tinted(sprite_img(s), rgb(200, 40, 90), GetParam().amount, GetParam().luminance);
  // Positions from a 16 x 12 sprite: the object's top is 20 - 12 = 8, the character starts at 50 -
  // 8 = 42 and 30 - 12 = 18. Both use the same tinted picture.
  const Img want = paint(image_of(host.background.get()), {{t, 5, 8, 20, true, 0}, {t, 42, 18, 30, true, 0}},
                         image_of(host.wb_mask.get()), host.baselines, 32);
  render();
  EXPECT_TRUE(same_picture(want, back_buffer));
}

// Full amount with and without darkening, then two partial amounts. The last one, 40 at luminance
// 150, combines blending and darkening.
INSTANTIATE_TEST_SUITE_P(Amounts, RenderTintTest,
                         ::testing::Values(TintCase{100, 250}, TintCase{100, 200}, TintCase{50, 250}, TintCase{40, 150}));

TEST_F(RenderTest, RegionTintWordNeedsItsTopBitAndAColour) {
  make_room(32, 1);
  const int s = add_sprite(1, 10, 10);
  add_view({{s, false}});
  host.region_x = 0;  // everything in region 1
  // What shows when the tint word does not count: the character must then be darkened by the
  // region light instead.
  host.light[1] = -20;
  add_character(20, 30, 0);
  bind_characters();
  struct Case {
    int32_t word;
    bool tinted;
  };
  // The first word has the top bit and a colour, the second lacks the bit, and the third has the
  // bit but a zero colour.
  for (Case c : {Case{static_cast<int32_t>(0x80102030u), true}, Case{0x00102030, false},
                 Case{static_cast<int32_t>(0x80000000u), false}}) {
    host.tint[1] = c.word;
    // Red is the lowest byte of the word and blue the third, so 0x80102030 means red 0x30, green
    // 0x20, blue 0x10. The amount is 50, and luminance 255 adds no darkening.
    Img want_sprite = c.tinted ? tinted(sprite_img(s), rgb(0x30, 0x20, 0x10), 50, 255) : lit(sprite_img(s), -20);
    const Img want = paint(image_of(host.background.get()), {{want_sprite, 15, 20, 30, true, 0}},
                           image_of(host.wb_mask.get()), host.baselines, 32);
    // Asks for the whole screen again, because the region's colours change between rounds while
    // the character stays where it is.
    dirty_all();
    render();
    EXPECT_TRUE(same_picture(want, back_buffer)) << std::hex << c.word;
  }
}

// An 8-bit game with anti-aliasing: the scaler reads colours through the
// palette. A room's entry frame comes while the exit transition has left the
// screen black; the scaled character is still made in the game's colours,
// and an image made under another palette is made again once the palette
// changes.
TEST_F(RenderTest, AnAntiAliasedEightBitCharacterIsMadeInTheGamesColours) {
  SceneHost smooth;
  set_render_host(&smooth);
  smooth_scaling_wanted = true;  // the setup's "antialias"
  make_room(8, 1);
  smooth.width = host.width, smooth.height = host.height;
  smooth.background = std::move(host.background);
  smooth.wb_mask = std::move(host.wb_mask);
  smooth.shown = std::move(host.shown);
  smooth.area_x = 1000, smooth.area_y = -1, smooth.area_zoom = 50;  // walkable area 1 everywhere, at half size
  RGB* game = gfx::game_palette();
  for (int i = 0; i < PAL_SIZE; i++)
    game[i] = RGB{static_cast<unsigned char>(i / 4), static_cast<unsigned char>(i / 4), static_cast<unsigned char>(i / 4), 0};
  static RGB_MAP table;
  create_rgb_table(&table, game, nullptr);
  rgb_map = &table;
  BitmapPtr solid(create_bitmap_ex(8, 10, 10));
  clear_to_color(solid.get(), 120);
  smooth.sprites[1] = std::move(solid);
  add_view({{1, false}});
  add_character(40, 40, 0);
  bind_characters();
  auto centre = [&] {
    collect(smooth);
    core::draw_things();
    return getpixel(back_buffer, 40, 37);  // inside the 5 x 5 image standing at (40, 40)
  };

  set_palette(black_palette);  // the exit transition's fade
  smooth.entering = 1;
  EXPECT_EQ(centre(), 120) << "the entry frame";
  smooth.entering = 0;
  const int under_black = centre();  // inside a room, the palette on screen counts
  EXPECT_NE(under_black, 120);
  set_palette(game);  // faded in again
  EXPECT_EQ(centre(), 120) << "the cached image of the black palette is not used";

  set_palette(default_palette);
  rgb_map = nullptr;
  set_render_host(&host);
}

TEST_F(RenderTest, BadViewLoopOrMissingSpriteDrawsNothing) {
  make_room(32, 1);
  add_view({{7, false}});  // sprite 7 is not in the sprite file
  add_character(20, 30, 0);
  add_character(30, 30, 5).loop = 0;  // no view 5
  add_character(40, 30, 0).loop = 3;  // view 0 has one loop
  bind_characters();
  render();
  // No character may reach the list, and the frame must come out as the bare background.
  EXPECT_EQ(sprite_list_count, 0);
  EXPECT_TRUE(same_picture(image_of(host.background.get()), back_buffer));
}

// Unlike a view number that does not exist, a character without any view ends the game, and the
// message names the character and the room.
TEST_F(RenderTest, CharacterWithoutAViewIsFatal) {
  make_room(8, 1);
  std::strcpy(add_character(20, 30, -1).name, "Roger");
  bind_characters();
  EXPECT_EQ(exit_message([&] { render(); }),
            "!The character 'Roger' was turned on in the current room (room 1) but has not been assigned a view "
            "number.");
}

TEST_F(RenderTest, FrameBeyondTheLoopBecomesFrameZero) {
  make_room(8, 1);
  const int s = add_sprite(1, 6, 6);
  add_view({{s, false}});
  add_character(20, 30, 0).frame = 9;
  bind_characters();
  render();
  // The correction is written back to the character, not just used for this frame, and the
  // character is still drawn.
  EXPECT_EQ(chars[0].frame, 0);
  EXPECT_EQ(sprite_list_count, 1);
}

TEST_F(RenderTest, SpriteListTakes38AndTheNextIsFatal) {
  make_room(8, 1);
  BitmapPtr b(create_bitmap_ex(8, 2, 2));
  clear_sprite_list();
  // Fills the list to its limit, which must succeed; only the addition after that may fail.
  for (int i = 0; i < kMaxSpriteListCount; i++) add_to_sprite_list(b.get(), 0, 0, i, 0, -1);
  EXPECT_EQ(sprite_list_count, 38);
  EXPECT_EQ(exit_message([&] { add_to_sprite_list(b.get(), 0, 0, 0, 0, -1); }),
            "ad_to_sprite_list: roo many sprite added");
  // Emptied so that the next message is about the null bitmap and not about the full list.
  clear_sprite_list();
  EXPECT_EQ(exit_message([&] { add_to_sprite_list(nullptr, 0, 0, 0, 0, -1); }),
            "add_to_sprite_list: attempted to draw NULL sprite");
}

TEST_F(RenderTest, DrawListTakes98AndTheNextIsFatal) {
  make_room(8, 1);
  BitmapPtr b(create_bitmap_ex(8, 2, 2));
  clear_draw_list();
  // The limit itself must be accepted without an exit; the call below is the first one too many.
  for (int i = 0; i < kMaxDrawListCount; i++) add_thing_to_draw(b.get(), 0, 0, 0);
  EXPECT_EQ(exit_message([&] { add_thing_to_draw(b.get(), 0, 0, 0); }), "add_thing_to_draw: too many things added");
}

TEST_F(RenderTest, UnknownTransparencyAndNullEntriesAreFatal) {
  make_room(8, 1);
  BitmapPtr b(create_bitmap_ex(8, 2, 2));
  struct Case {
    BITMAP* bmp;
    int transparency;
    const char* message;
  };
  const Case cases[] = {{b.get(), 300, "!Draw_things: Unknown transparency entry in list"},
                        {b.get(), -5, "!Draw_things: Unknown transparency entry in list"},
                        {nullptr, 0, "Null pointer added to draw list"}};
  for (const Case& c : cases) {
    clear_draw_list();
    clear_sprite_list();
    add_thing_to_draw(c.bmp, 0, 0, c.transparency);
    EXPECT_EQ(exit_message([] { core::draw_things(); }), c.message);
  }
}

TEST_F(RenderTest, EqualSortKeysKeepTheirOrderAndTheLowestBaselineComesFirst) {
  make_room(8, 1);
  BitmapPtr a(create_bitmap_ex(8, 1, 1)), b(create_bitmap_ex(8, 1, 1)), c(create_bitmap_ex(8, 1, 1));
  clear_sprite_list();
  // Keys 50, 10 and 50: the middle one moves to the front, and the two equal ones must stay in the
  // order in which they were added.
  add_to_sprite_list(a.get(), 0, 0, 50, 0, -1);
  add_to_sprite_list(b.get(), 0, 0, 10, 0, -1);
  add_to_sprite_list(c.get(), 0, 0, 50, 0, -1);
  sort_sprite_list();
  // sort_sprite_list moves the entries on to the draw list, so that is where the order is read.
  ASSERT_EQ(draw_list_count, 3);
  EXPECT_EQ(draw_list[0].bitmap, b.get());
  EXPECT_EQ(draw_list[1].bitmap, a.get());
  EXPECT_EQ(draw_list[2].bitmap, c.get());
}

TEST_F(RenderTest, ViewportFollowsThePlayerInsideTheRoom) {
  make_room(8, 2);
  host.width = 200;  // wider and taller than the 80 x 50 screen
  host.height = 120;
  // The picture has to match the larger room: 200 x 120 game units at multiplier 2 are 400 x 240
  // pixels.
  host.background = pattern(8, 400, 240, 5);
  add_view({{add_sprite(1, 4, 4), false}});
  data::Character& p = add_character(100, 60, 0);
  bind_characters();
  struct Case {
    int x, y, vx, vy;
  };
  // The viewport centres the player in screen pixels and stops at the room's edges. At (100, 60)
  // it is 200 - 80 = 120 and 120 - 50 = 70. At (5, 5) it would be negative and becomes 0. At (199,
  // 119) it stops at 400 - 160 = 240 and 240 - 100 = 140.
  for (Case c : {Case{100, 60, 120, 70}, Case{5, 5, 0, 0}, Case{199, 119, 240, 140}}) {
    // The renderer sees these changes without another bind_characters, since it reads the same
    // element of the vector.
    p.x = c.x;
    p.y = c.y;
    render();
    EXPECT_EQ(viewport_x, c.vx) << c.x;
    EXPECT_EQ(viewport_y, c.vy) << c.y;
  }
  // Locked, the viewport stays where the script put it.
  script::play_state.viewport_locked = 1;
  // The player is still in the far corner, where an unlocked viewport would go back to 240.
  viewport_x = 33;
  render();
  EXPECT_EQ(viewport_x, 33);
}

// Scripts and saved games may put a character anywhere: positions far
// beyond the int range once multiplied or offset draw nothing on screen and
// never overflow (the sanitizer build would stop at the first overflow).
TEST_F(RenderTest, CharactersAndOverlaysFarOffTheRoomDrawNothingAtMultipliersOneAndTwo) {
  for (int m : {1, 2}) {
    SCOPED_TRACE(m);
    chars.clear();
    make_room(8, m);
    host.width = 200;  // a room wider than the screen: the viewport follows the player
    host.height = 120;
    host.background = pattern(8, 200 * m, 120 * m, 5);
    data::views.clear();
    add_view({{add_sprite(1, 4, 4), false}});
    const int far = 0x7ffffff0;
    add_character(far, 40, 0);
    add_character(-far, far, 0).z = -32768;
    add_character(40, -far, 0);
    bind_characters();
    BitmapPtr text(create_bitmap_ex(8, 30, 8));
    clear_to_color(text.get(), 5);
    host.overlay_list = {RenderOverlay{text.get(), kOverlayFollowsCharacter, 0, false},
                         RenderOverlay{text.get(), far, far, false}, RenderOverlay{text.get(), -far, -far, false}};
    render();
    // The overlay above character 0 keeps to the screen's right edge; the
    // other two lie wholly off the screen.
    int on_screen = 0;
    for (int i = 0; i < draw_list_count; i++) {
      const DrawListEntry& e = draw_list[i];
      if (e.bitmap != text.get()) continue;
      const bool off = e.x >= screen_width || e.x + 30 <= 0 || e.y >= screen_height || e.y + 8 <= 0;
      if (off) continue;
      on_screen++;
      EXPECT_EQ(e.x, screen_width - 31);
    }
    EXPECT_EQ(on_screen, 1);
    host.overlay_list.clear();
  }
}

TEST_F(RenderTest, RoomOfTheScreenSizeKeepsTheViewportAtTheOrigin) {
  make_room(8, 1);
  add_view({{add_sprite(1, 4, 4), false}});
  add_character(79, 49, 0);
  bind_characters();
  // A leftover offset that the frame has to reset, even with the player standing in the corner.
  viewport_x = 10;
  render();
  EXPECT_EQ(viewport_x, 0);
  EXPECT_EQ(viewport_y, 0);
}

// At multipliers 1 and 2: the character's place is multiplied, the 5
// pixels above its head and the edges are screen pixels.
class RenderAtMultiplier : public RenderTest, public ::testing::WithParamInterface<int> {};

TEST_P(RenderAtMultiplier, FollowingOverlaysStayOnScreen) {
  const int m = GetParam();
  make_room(8, m);
  const int s = add_sprite(1, 6, 20);
  add_view({{s, false}});
  data::Character& c = add_character(40, 22, 0);
  bind_characters();
  BitmapPtr text(create_bitmap_ex(8, 30, 8));
  clear_to_color(text.get(), 5);
  const int sw = 80 * m, sh = 50 * m;
  auto above = [&](int cy) { return std::max(5, cy * m - 5 - 20 - 8); };
  struct Case {
    int cx, cy, character, x, y;
  };
  const Case cases[] = {
      {40, 22, 0, 40 * m - 15, above(22)},  // near the top at multiplier 1: y 5
      {78, 45, 0, sw - 30 - 1, above(45)},  // near the right edge: one pixel inside it
      {2, 45, 0, 0, above(45)},             // near the left edge: x 0
      {30, 45, 0, 30 * m - 15, above(45)},
      {40, 45, 7, sw / 2 - 15, sh / 2 - 4},  // no such character: the screen centre
      {40, 45, -1, sw / 2 - 15, sh / 2 - 4},
  };
  for (const Case& k : cases) {
    c.x = k.cx;
    c.y = k.cy;
    host.overlay_list = {RenderOverlay{text.get(), kOverlayFollowsCharacter, k.character, false}};
    render();
    ASSERT_GE(draw_list_count, 1);
    const DrawListEntry& e = draw_list[draw_list_count - 1];
    EXPECT_EQ(e.x, k.x) << k.cx << "," << k.character;
    EXPECT_EQ(e.y, k.y) << k.cx << "," << k.character;
  }
}

INSTANTIATE_TEST_SUITE_P(Multipliers, RenderAtMultiplier, ::testing::Values(1, 2));

TEST_F(RenderTest, CompleteScreenOverlaySuppressesTheRoomSpritesAndIsCopiedWhole) {
  make_room(8, 1);
  add_view({{add_sprite(1, 4, 4), false}});
  add_character(40, 22, 0);
  bind_characters();
  render();  // a normal frame first
  EXPECT_EQ(sprite_list_count, 1);
  BitmapPtr full(create_bitmap_ex(8, 80, 50));
  clear_to_color(full.get(), 0);  // mask-colour pixels are copied too
  host.overlay_list = {RenderOverlay{full.get(), 0, 0, true}};
  render();
  ASSERT_EQ(draw_list_count, 2);  // the plug-in marker and the overlay
  EXPECT_EQ(draw_list[1].transparency, kTransparencyCopy);
  for (int y = 0; y < 50; y += 7)
    for (int x = 0; x < 80; x += 7) ASSERT_EQ(getpixel(back_buffer, x, y), 0);
}

TEST(BlenderTest, TranslucentBlender32EndsAndChannels) {
  testkit::start_allegro_headless();
  // Different bytes in all four places, so a mixed-up channel or a lost alpha byte would show.
  const unsigned long x = 0x11F0200Au, y = 0x7F10E0FFu;
  EXPECT_EQ(translucent_blender32(x, y, 0), y);
  // n = 255 gives x in every channel and keeps y's alpha byte.
  EXPECT_EQ(translucent_blender32(x, y, 255), 0x7FF0200Au);
  // Halfway, each channel on its own: no borrow from the channel above.
  const unsigned long half = translucent_blender32(0x000000FFu, 0x00FF0000u, 127);
  EXPECT_EQ(half, 0x0080007Fu);  // red 255 - 127.5 rounds towards 255, blue 127.5 towards 0
}

TEST(BlenderTest, LitInPlaceMatchesTheLibrarysLitDrawThroughTheBlender) {
  testkit::start_allegro_headless();
  BitmapPtr a = pattern(32, 40, 30, 4), b(create_bitmap_ex(32, 40, 30)), work(create_bitmap_ex(32, 40, 30));
  putpixel(a.get(), 1, 1, static_cast<int>(0xAB123456u));  // an alpha byte is kept
  blit(a.get(), b.get(), 0, 0, 0, 0, 40, 30);
  for (int level : {0, 1, 128, 255}) {
    // Both bitmaps start again from the source in each round, because the in-place version has
    // overwritten b with the previous level's result.
    blit(a.get(), b.get(), 0, 0, 0, 0, 40, 30);
    blit(a.get(), work.get(), 0, 0, 0, 0, 40, 30);
    draw_lit_in_place(b.get(), 250, 20, 140, level);
    // Must come before draw_lit_sprite, which blends through whatever blender is installed at that
    // moment.
    install_translucent_blenders(250, 20, 140, 0);
    BitmapPtr lit_copy(create_bitmap_ex(32, 40, 30));
    // The target begins as a copy of the sprite: the library skips mask pixels, and these then
    // hold the source's value, as they should after the in-place version.
    blit(work.get(), lit_copy.get(), 0, 0, 0, 0, 40, 30);
    draw_lit_sprite(lit_copy.get(), work.get(), 0, 0, level);
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 40; x++)
        ASSERT_EQ(getpixel(b.get(), x, y), getpixel(lit_copy.get(), x, y)) << level << " at " << x << "," << y;
  }
}

TEST(BlenderTest, ImageTintOfAnEightBitImageCopiesAndWarnsOnce) {
  testkit::start_allegro_headless();
  static int warnings = 0;
  warnings = 0;
  void (*const previous)(const char*) = graphics_warning;
  graphics_warning = [](const char* text) {
    EXPECT_STREQ(text, "Image tint failed - images must both be hi-color");
    warnings++;
  };
  BitmapPtr src = pattern(8, 8, 8, 3), dst(create_bitmap_ex(8, 8, 8));
  apply_image_tint(src.get(), dst.get(), 255, 0, 0, 100, 250);
  graphics_warning = previous;
  EXPECT_EQ(warnings, 1);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(getpixel(dst.get(), x, y), getpixel(src.get(), x, y));
}

// In a real run nothing installs a warning hook: the warning reaches the
// warnings log of a game in debug mode by itself.
TEST(BlenderTest, TheTintWarningReachesTheWarningsLog) {
  testkit::start_allegro_headless();
  testkit::TempDir dir;
  testkit::ScopedChdir cd(dir.path());
  base::set_diagnostics_context([] {
    base::DiagnosticsContext c;
    c.debug_mode = true;
    c.room = 4;
    return c;
  });
  base::warnings_log_fresh = 1;
  BitmapPtr src = pattern(8, 8, 8, 3), dst(create_bitmap_ex(8, 8, 8));
  apply_image_tint(src.get(), dst.get(), 255, 0, 0, 50, 100);
  base::set_diagnostics_context(nullptr);
  std::ifstream f(dir.file("warnings.log"));
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_EQ(text.str(), "(in room 4): Image tint failed - images must both be hi-color\n");
}

TEST_F(RenderTest, SpriteBlendedIsInvisibleAt255AndResetsThePendingValue) {
  make_room(32, 1);
  BitmapPtr s = pattern(32, 8, 8, 1);
  const Img before = image_of(back_buffer);
  pending_transparency = 255;
  draw_sprite_blended(3, 3, s.get());
  // The value applies to one drawing only. The sprites drawn further down rely on this to come out
  // solid.
  EXPECT_EQ(pending_transparency, 0);
  EXPECT_TRUE(same_picture(before, back_buffer));
  // An 8-bit sprite on a 32-bit target skips its colour 0 pixels.
  BitmapPtr eight(create_bitmap_ex(8, 2, 1));
  putpixel(eight.get(), 0, 0, 0);
  putpixel(eight.get(), 1, 0, 7);
  // So does a 16-bit sprite's mask colour.
  BitmapPtr sixteen(create_bitmap_ex(16, 2, 1));
  putpixel(sixteen.get(), 0, 0, bitmap_mask_color(sixteen.get()));
  putpixel(sixteen.get(), 1, 0, makecol16(255, 255, 255));
  // Read before drawing, so that the see-through pixel can be compared with what was there.
  const int under16 = getpixel(back_buffer, 20, 20);
  draw_sprite_blended(20, 20, sixteen.get());
  EXPECT_EQ(getpixel(back_buffer, 20, 20), under16);
  EXPECT_EQ(getpixel(back_buffer, 21, 20) & 0xFFFFFF, 0xFFFFFF);
  // Palette indices are turned into colours through the current palette, so it must be chosen
  // before the 8-bit sprite is drawn.
  select_palette(default_palette);
  const int under = getpixel(back_buffer, 10, 10);
  draw_sprite_blended(10, 10, eight.get());
  EXPECT_EQ(getpixel(back_buffer, 10, 10), under);
  // Palette entries run from 0 to 63 and are widened to a full byte by v * 4 + v / 16, so 63
  // becomes 252 + 3 = 255.
  EXPECT_EQ(getpixel(back_buffer, 11, 10) & 0xFFFFFF, makecol32(default_palette[7].r * 4 + default_palette[7].r / 16,
                                                                default_palette[7].g * 4 + default_palette[7].g / 16,
                                                                default_palette[7].b * 4 + default_palette[7].b / 16) & 0xFFFFFF);
}

TEST_F(RenderTest, FitBitmapToRoomStretchesOnlyAMismatch) {
  make_room(8, 2);
  BITMAP* same = create_bitmap_ex(8, 160, 100);
  EXPECT_EQ(fit_bitmap_to_room(same, 80, 50), same);
  destroy_bitmap(same);
  BITMAP* small = create_bitmap_ex(8, 80, 50);
  clear_to_color(small, 4);
  BitmapPtr fitted(fit_bitmap_to_room(small, 80, 50));
  EXPECT_EQ(fitted->w, 160);
  EXPECT_EQ(fitted->h, 100);
  EXPECT_EQ(getpixel(fitted.get(), 159, 99), 4);
}

// A room record made for `resolution` whose frames are `depth`-bit bitmaps
// of fw x fh pixels, each filled with a colour of its own.
struct RoomFrames {
  data::RoomDefinition room;
  // The frame size is in pixels of the room's own resolution, and the record keeps it in game
  // units: 160 x 100 at resolution 2 becomes 80 x 50.
  RoomFrames(int depth, int frames, int fw, int fh, int resolution) {
    room.resolution = static_cast<int16_t>(resolution);
    room.width = static_cast<int16_t>(fw / resolution);  // game units
    room.height = static_cast<int16_t>(fh / resolution);
    room.frame_count = frames;
    room.walkbehind_mask = create_bitmap_ex(8, fw, fh);
    clear_bitmap(room.walkbehind_mask);
    for (int i = 0; i < frames; i++) {
      room.frames[i] = create_bitmap_ex(depth, fw, fh);
      // The colour depends on the index, frame 2 being (80, 200, 16) in the deeper formats, so
      // mixed-up frames can be told apart.
      clear_to_color(room.frames[i], depth == 8 ? 10 + i : makecol_depth(depth, 40 * i, 200, 8 * i));
      // One marker pixel in the corner, by which a test can measure how far a single pixel was
      // enlarged.
      putpixel(room.frames[i], 0, 0, depth == 8 ? 99 : makecol_depth(depth, 255, 0, 0));
    }
  }
};  // the room record frees its bitmaps

TEST_F(RenderTest, FitRoomToScreenStretchesTheFramesOfARoomMadeForTheOtherResolution) {
  make_room(32, 2);  // 160 x 100 screen pixels, 80 x 50 game units
  RoomFrames low(32, 3, 80, 50, 1);
  fit_room_to_screen(low.room);
  for (int i = 0; i < 3; i++) {
    BITMAP* f = low.room.frames[i];
    ASSERT_EQ(f->w, 160);
    ASSERT_EQ(f->h, 100);
    // Each game pixel covers two by two screen pixels.
    EXPECT_EQ(getpixel(f, 1, 1) & 0xFFFFFF, 0xFF0000u) << i;
    // Pixel (2, 0) is just past the marker's 2 x 2 block and must have the plain fill again, the
    // same as the far corner.
    EXPECT_EQ(getpixel(f, 2, 0), getpixel(f, 159, 99)) << i;
  }
  // The walk-behind mask must grow along with the frames, as both are addressed in screen pixels.
  EXPECT_EQ(low.room.walkbehind_mask->w, 160);

  // A room made for this resolution keeps its frames.
  RoomFrames high(32, 2, 160, 100, 2);
  BITMAP* before = high.room.frames[1];
  fit_room_to_screen(high.room);
  EXPECT_EQ(high.room.frames[1], before);
}

TEST_F(RenderTest, FitRoomToScreenEndsTheGameOnABackgroundSmallerThanTheScreen) {
  make_room(32, 1);  // 80 x 50
  // One pixel short in one direction at a time, so each dimension is checked by itself; the exact
  // size below must pass.
  for (auto [w, h] : {std::pair{79, 50}, std::pair{80, 49}}) {
    RoomFrames small(32, 1, w, h, 1);
    EXPECT_EQ(exit_message([&] { fit_room_to_screen(small.room); }),
              "!The background scene for this room is smaller than the game resolution. The game cannot continue.")
        << w << "x" << h;
  }
  RoomFrames exact(32, 1, 80, 50, 1);
  EXPECT_EQ(exit_message([&] { fit_room_to_screen(exact.room); }), "no exit");
}

TEST_F(RenderTest, ConvertRoomBackgroundsMovesGameDepthFramesToTheDisplayDepth) {
  make_room(32, 1);
  display_depth = 24;  // a 32-bit game on a 24-bit display
  RoomFrames room(32, 2, 80, 50, 1);
  BitmapPtr other(create_bitmap_ex(16, 80, 50));  // not of the game's depth: kept
  clear_to_color(other.get(), makecol16(0, 255, 0));
  room.room.frames[2] = other.release();
  room.room.frame_count = 3;
  static int polls;
  polls = 0;
  convert_room_backgrounds(room.room, [] { polls++; });
  EXPECT_EQ(polls, 2) << "the sound is polled between two frames";
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(bitmap_color_depth(room.room.frames[i]), 24) << i;
    EXPECT_EQ(static_cast<uint32_t>(getpixel(room.room.frames[i], 0, 0)), 0xFF0000u) << i;
    EXPECT_EQ(static_cast<uint32_t>(getpixel(room.room.frames[i], 5, 5)), (40u * i) << 16 | 200u << 8 | 8u * i) << i;
  }
  EXPECT_EQ(bitmap_color_depth(room.room.frames[2]), 16);

  // On a display of the game's depth nothing changes.
  display_depth = 32;
  RoomFrames same(32, 1, 80, 50, 1);
  BITMAP* before = same.room.frames[0];
  convert_room_backgrounds(same.room);
  EXPECT_EQ(same.room.frames[0], before);
}

}  // namespace
