/*
 * Takes the screen from one picture to the next. The exit half blacks out the display, fades it,
 * or keeps a copy of the last frame and palette in kept_screen and kept_palette; the entry half
 * then brings in back_buffer, and the crossfade and dissolve use up that kept frame. Fades split
 * on display depth: up to 8 bits they change palette entries, above that they blend whole bitmaps.
 * The play state's screen_faded_out mark ties the halves together: the box-out and the hi-colour
 * FadeOut set it, the box-in and the hi-colour fade-in clear it.
 */
#include "gfx/transitions.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "gfx/blenders.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "platform/frame_clock.h"
#include "script/play_state.h"

namespace gfx {

// A permutation of 0 to 15, so sixteen steps copy each pixel of a block exactly once; a repeated
// entry would leave some pixel showing the old frame.
const int dissolve_order[16] = {0, 4, 14, 9, 5, 11, 2, 8, 10, 3, 12, 7, 15, 6, 13, 1};

namespace {

constexpr int kExitFadeSpeed = 5;
constexpr int kPaletteLevels = 64;
constexpr int kDefaultHicolourStep = 16;
// An end marker for the crossfade loop, not an alpha: it is reached only by the jump from 192 and
// is never passed to the blender.
constexpr int kCrossfadeLastLevel = 207;
constexpr int kCrossfadeStep = 16;
constexpr int kCrossfadeTranslucentLast = 192;

// The frame the room left showed, and its palette, for the next entry.
BITMAP* kept_screen = nullptr;
// Black until the first keep, as static storage starts at zero. Freeing the kept frame leaves this
// palette as it was.
PALETTE kept_palette;

// Sets entries 0..255 at once, without waiting for the retrace.
void set_whole_palette(const RGB* pal) { show_palette_range(pal, 0, PAL_SIZE - 1); }

// The game palette as the display can show it (components held at 63).
void shown_game_palette(PALETTE out) {
  const RGB* pal = game_palette();
  for (int i = 0; i < PAL_SIZE; i++) {
    out[i].r = static_cast<unsigned char>(std::min<int>(pal[i].r, 63));
    out[i].g = static_cast<unsigned char>(std::min<int>(pal[i].g, 63));
    out[i].b = static_cast<unsigned char>(std::min<int>(pal[i].b, 63));
    out[i].filler = pal[i].filler;
  }
}

// A depth of 0 or below, with no mode settled, counts as 8-bit.
bool palette_game() { return (display_depth > 0 ? display_depth : 8) <= 8; }

// The steps use the result without a null test, so the host's display or back_buffer must exist
// before one runs.
BITMAP* the_display() {
  BITMAP* d = render_host().display();
  return d ? d : back_buffer;
}

void retrace() { render_host().wait_for_retrace(); }
void poll_sound() { render_host().poll_sound(); }

// A step that lasts one frame: the tick counter is cleared at its start and
// the step ends when the next tick has come (the step itself has polled the
// sound).
void start_timed_step() { platform::frame_timer_ticks.store(0, std::memory_order_release); }
void end_timed_step() {
  platform::wait_for_frame_tick([] {});
}

// The hi-colour fade step: 16 for 0 or below.
int hicolour_step(int speed) { return speed > 0 ? speed : kDefaultHicolourStep; }
// speed x 4 for the hi-colour fades without overflow (256 or more is one step).
int times_four(int speed) { return std::min(speed, kPaletteLevels) * 4; }

// `picture` at the depth of `depth`: itself, or a converted copy in `holder`.
BITMAP* at_depth(BITMAP* picture, int depth, BitmapPtr& holder) {
  // The result may be the caller's own bitmap or one owned by `holder`, so `holder` must outlive
  // its use. Null means the copy could not be made.
  if (bitmap_color_depth(picture) == depth) return picture;
  holder.reset(create_bitmap_ex(depth, picture->w, picture->h));
  if (!holder) return nullptr;
  blit(picture, holder.get(), 0, 0, 0, 0, picture->w, picture->h);
  return holder.get();
}

// `picture` drawn over `work` translucently at `alpha`.
void draw_translucent(BITMAP* work, BITMAP* picture, int x, int y, int alpha) {
  // The blender is global library state that includes the alpha, so it is installed again for each
  // draw.
  install_translucent_blenders(0, 0, 0, alpha);
  draw_trans_sprite(work, picture, x, y);
}

// The box step of the box-out and box-in: width and height added per step.
void box_growth(int& dw, int& dh) {
  // With multipliers of 1 and a height of 200 units the box grows by 16 x 10, so twenty growths
  // make 320 x 200: both edges are reached together.
  dw = 16 * resolution_multiplier_x;
  dh = (game_height_units() / 20) * resolution_multiplier_y;
}

// The rectangle w x h centred on a bitmap of size sw x sh.
void centred(int sw, int sh, int w, int h, int& x, int& y) {
  // Negative once the box is larger than the bitmap, as in a last step that overshoots; the
  // drawing calls clip the excess.
  x = (sw - w) / 2;
  y = (sh - h) / 2;
}

void box_in_screen() {
  BITMAP* display = the_display();
  // Cleared before the palette changes, so the old pixels never appear in the new colours.
  clear_to_color(display, 0);
  apply_game_palette();
  int dw, dh;
  box_growth(dw, dh);
  int w = dw, h = dh;
  // The box grows before it is drawn: at width 320 and a growth of 16 the boxes are 32, 48, ...
  // 320 wide. Only the width ends the loop and no full copy follows, so the height must grow in
  // proportion.
  while (w < display->w) {
    start_timed_step();
    w += dw;
    h += dh;
    retrace();
    int x, y;
    centred(display->w, display->h, w, h, x, y);
    blit(back_buffer, display, x, y, x, y, w, h);
    poll_sound();
    end_timed_step();
  }
  script::play_state.screen_faded_out = 0;
}

// `copy` starts as the old frame at display size (black when none was kept) and becomes the new
// picture step by step.
void crossfade_in() {
  BITMAP* display = the_display();
  BitmapPtr copy;
  if (!kept_screen) {
    copy.reset(create_bitmap_ex(bitmap_color_depth(back_buffer), display->w, display->h));
    if (copy) clear_to_color(copy.get(), 0);
  } else if (kept_screen->h != display->h || kept_screen->w != display->w) {
    copy.reset(create_bitmap_ex(bitmap_color_depth(kept_screen), display->w, display->h));
    if (copy) {
      clear_to_color(copy.get(), 0);
      // Centred vertically: a kept frame 200 high on a display 240 high starts at row 20. A taller
      // one gets a negative row and loses its top and bottom.
      blit(kept_screen, copy.get(), 0, 0, 0, (display->h - kept_screen->h) / 2, kept_screen->w, kept_screen->h);
    }
    free_transition_screen();
  } else {
    // Ownership moves to `copy`; kept_screen must be cleared with it, or the bitmap would be
    // destroyed twice.
    copy.reset(kept_screen);
    kept_screen = nullptr;
  }
  // Without a working bitmap the new picture is shown at once.
  if (!copy) {
    free_transition_screen();
    blit(back_buffer, display, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    return;
  }
  BitmapPtr converted;
  BITMAP* picture = at_depth(back_buffer, bitmap_color_depth(copy.get()), converted);
  if (!picture) picture = back_buffer;
  blit(copy.get(), display, 0, 0, 0, 0, copy->w, copy->h);
  // Alpha runs 0, 16, ... 192, then the marker: thirteen blends and one plain copy. Each blend
  // goes onto the previous result, so the effect compounds: after alpha 64 only about half of the
  // old frame is left.
  for (int alpha = 0;; alpha = alpha == kCrossfadeTranslucentLast ? kCrossfadeLastLevel : alpha + kCrossfadeStep) {
    start_timed_step();
    if (alpha == kCrossfadeLastLevel) {
      // An exact copy, so no trace of the old frame survives the blending.
      blit(picture, copy.get(), 0, 0, 0, 0, picture->w, picture->h);
    } else {
      draw_translucent(copy.get(), picture, 0, 0, alpha);
    }
    retrace();
    blit(copy.get(), display, 0, 0, 0, 0, copy->w, copy->h);
    poll_sound();
    end_timed_step();
    // Tested after the blit, so the finished picture is displayed before the loop ends.
    if (alpha == kCrossfadeLastLevel) break;
  }
}

void dissolve_in() {
  BITMAP* display = the_display();
  if (kept_screen) {
    blit(kept_screen, display, 0, 0, 0, 0, kept_screen->w, kept_screen->h);
    free_transition_screen();
  }
  BitmapPtr converted;
  // Brought to the display's depth so that getpixel values can be written to the display
  // unchanged.
  BITMAP* source = at_depth(back_buffer, bitmap_color_depth(display), converted);
  if (!source) source = back_buffer;
  const bool palette = palette_game();
  PALETTE target, step;
  if (palette) shown_game_palette(target);
  const int w = std::min(source->w, display->w), h = std::min(source->h, display->h);
  for (int k = 0; k < 16; k++) {
    start_timed_step();
    if (palette) {
      // The palette moves along with the pixels: step 0 shows the kept palette, step 8 is halfway
      // at 32 of 64, and step 15 stops at 60. run_transition_in sets the exact palette afterwards.
      fade_interpolate(kept_palette, target, step, 4 * k, 0, PAL_SIZE - 1);
      set_whole_palette(step);
    }
    // For k = 2 the entry is 14, which gives column 3 and row 2 of every block.
    const int ox = dissolve_order[k] / 4, oy = dissolve_order[k] % 4;
    for (int y = oy; y < h; y += 4)
      for (int x = ox; x < w; x += 4) putpixel(display, x, y, getpixel(source, x, y));
    poll_sound();
    end_timed_step();
  }
}

}  // namespace

void room_exit_transition() {
  if (base::plugin_event_hook(base::kPluginTransitionOut, 0)) return;
  const int effect = script::play_state.fade_effect;
  // Tested before the other effects, so a tint overrides them all; a tint value of 0 already
  // counts as in force.
  if (effect == kTransitionInstant || script::play_state.screen_tint >= 0) {
    set_whole_palette(::black_palette);  // the library's 256 black entries
  } else if (effect == kTransitionFade) {
    FadeOut(kExitFadeSpeed);
  } else if (effect == kTransitionBoxOut) {
    box_out_screen();
  } else if (effect == kTransitionDissolve || effect == kTransitionCrossfade) {
    keep_transition_screen();
  }
}

void fade_between_palettes(const RGB* from, const RGB* to, int speed, int first, int last) {
  first = std::clamp(first, 0, PAL_SIZE - 1);
  last = std::clamp(last, 0, PAL_SIZE - 1);
  if (first > last) return;
  const int step = speed > 0 ? std::min(speed, kPaletteLevels) : 1;
  PALETTE source, target, work;
  // All 256 entries are copied whatever the range, so `from` and `to` must both point at full
  // palettes.
  std::copy(from, from + PAL_SIZE, source);
  std::copy(to, to + PAL_SIZE, target);
  std::copy(from, from + PAL_SIZE, work);
  // Speed 5 shows levels 0, 5, ... 60; level 64 is never reached here, hence the separate step to
  // `target` below.
  for (int level = 0; level < kPaletteLevels; level += step) {
    fade_interpolate(source, target, work, level, first, last);
    retrace();
    show_palette_range(work, first, last);
    poll_sound();
    retrace();
    show_palette_range(work, first, last);
  }
  retrace();
  show_palette_range(target, first, last);
}

void fade_out_palette(int speed, int first, int last) {
  PALETTE now;
  get_palette(now);
  fade_between_palettes(now, ::black_palette, speed, first, last);
}

void fade_in_hicolour(BITMAP* picture, int speed) {
  BITMAP* display = the_display();
  const int step = hicolour_step(speed);
  BitmapPtr work(create_bitmap_ex(bitmap_color_depth(display), display->w, display->h));
  BitmapPtr converted;
  BITMAP* shown = work ? at_depth(picture, bitmap_color_depth(display), converted) : nullptr;
  if (work && shown) {
    for (int alpha = 0; alpha < 256; alpha += step) {
      // Starting from black each time keeps the brightness equal to alpha; without it the steps
      // would add up as in the crossfade.
      clear_to_color(work.get(), 0);
      draw_translucent(work.get(), shown, 0, 0, alpha);
      retrace();
      blit(work.get(), display, 0, 0, 0, 0, work->w, work->h);
      poll_sound();
    }
  }
  // Outside the test, so the picture still appears, without a fade, when a bitmap could not be
  // made.
  blit(picture, display, 0, 0, 0, 0, picture->w, picture->h);
}

void fade_out_hicolour(int speed) {
  BITMAP* display = the_display();
  const int step = hicolour_step(speed);
  const int depth = bitmap_color_depth(display);
  BitmapPtr copy(create_bitmap_ex(depth, display->w, display->h));
  BitmapPtr work(create_bitmap_ex(depth, display->w, display->h));
  if (copy && work) {
    // The loop overwrites the display, so each step has to draw from this untouched copy.
    blit(display, copy.get(), 0, 0, 0, 0, display->w, display->h);
    // A step of 20 gives 235, 215, ... 15, twelve pictures; a step of 256 starts at -1 and goes
    // straight to black.
    for (int alpha = 255 - step; alpha > 0; alpha -= step) {
      clear_to_color(work.get(), 0);
      draw_translucent(work.get(), copy.get(), 0, 0, alpha);
      retrace();
      blit(work.get(), display, 0, 0, 0, 0, work->w, work->h);
      poll_sound();
    }
  }
  clear_to_color(display, 0);
}

void fade_in_screen(int speed) {
  PALETTE target;
  shown_game_palette(target);
  if (palette_game()) {
    fade_between_palettes(::black_palette, target, speed, 0, PAL_SIZE - 1);
    return;
  }
  set_whole_palette(target);
  script::play_state.screen_faded_out = 0;
  if (!script::play_state.no_hicolour_fade_in && back_buffer) fade_in_hicolour(back_buffer, times_four(speed));
}

// Other effects draw nothing here, and neither does a missing back_buffer.
void run_transition_in(int effect) {
  if (!back_buffer) return;
  if (effect == kTransitionBoxOut) {
    box_in_screen();
  } else if (effect == kTransitionCrossfade) {
    if (palette_game()) base::shutdown_with_message("!Cannot use crossfade screen transition in 256-colour games");
    crossfade_in();
  } else if (effect == kTransitionDissolve) {
    dissolve_in();
    apply_game_palette();
  }
}

void apply_game_palette() {
  // Scripts write the record: a component the display cannot show is held
  // at its brightest.
  PALETTE shown;
  shown_game_palette(shown);
  set_whole_palette(shown);
}

void box_out_screen() {
  BITMAP* display = the_display();
  int dw, dh;
  box_growth(dw, dh);
  int w = dw, h = dh;
  while (w < display->w) {
    retrace();
    w += dw;
    h += dh;
    int x, y;
    centred(display->w, display->h, w, h, x, y);
    // rectfill includes both corners, hence the - 1.
    rectfill(display, x, y, x + w - 1, y + h - 1, 0);
    poll_sound();
  }
  clear_to_color(display, 0);
  script::play_state.screen_faded_out = 1;
}

void keep_transition_screen() {
  get_palette(kept_palette);
  // The previous frame is freed before the pointer is replaced, or it would leak. If no new one
  // can be made the pointer stays null, and a crossfade then starts from black.
  free_transition_screen();
  if (!back_buffer) return;
  kept_screen = create_bitmap_ex(bitmap_color_depth(draw_target), back_buffer->w, back_buffer->h);
  if (kept_screen) blit(draw_target, kept_screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
}

void free_transition_screen() {
  if (kept_screen) destroy_bitmap(kept_screen);
  kept_screen = nullptr;
}

// The bitmap stays owned here; the pointer is dead once the frame is freed or a crossfade has used
// it.
BITMAP* transition_screen() { return kept_screen; }
const RGB* transition_palette() { return kept_palette; }

int game_height_units() {
  RenderHost& h = render_host();
  const int base = h.game_base_height();
  if (base > 240) return base;
  // The condition of the ?: is the whole && expression; a base height of exactly 240 is decided
  // here too.
  return h.letterbox_wanted() && h.room_height() > 200 ? 240 : 200;
}

void FadeOut(int speed) {
  // Comes before the cutscene test, so the skip ends even when no fade follows.
  render_host().end_skip_until_character_stops();
  if (script::play_state.skipping_cutscene) return;
  if (palette_game()) {
    fade_out_palette(speed, 0, PAL_SIZE - 1);
  } else {
    fade_out_hicolour(times_four(speed));
    script::play_state.screen_faded_out = 1;
  }
}

void FadeIn(int speed) {
  render_host().end_skip_until_character_stops();
  if (script::play_state.skipping_cutscene) return;
  fade_in_screen(speed);
}

void SetScreenTransition(int type) {
  if (type < kTransitionFade || type > kTransitionCrossfade)
    base::shutdown_with_message("!SetScreenTransition: invalid transition type");
  // Only stored: room_exit_transition reads it when a room is next left.
  script::play_state.fade_effect = type;
}

}  // namespace gfx
