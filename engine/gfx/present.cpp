/*
 * Carries the finished frame from back_buffer to the display, after the debug console has been
 * drawn into it. Except for flipped frames, the copy is made by present_screen, which tints
 * back_buffer in place and blits it to draw_target at the shake offset; the functions around it
 * decide what draw_target is before and after. screen_tint_request is the shared switch that stops
 * the tint from being laid over the same frame twice.
 */
#include "gfx/present.h"

#include <allegro.h>

#include "base/diagnostics.h"
#include "data/game_file.h"
#include "gfx/blenders.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/overlays.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/play_state.h"

namespace gfx {

int screen_tint_request = 0;
int palette_reapply_request = 0;

namespace {

constexpr int kDebugConsoleLines = 5;

}  // namespace

void draw_debug_console() {
  const int h = font_line_height(0);
  const int bottom = kDebugConsoleLines * h + 4;
  DrawTargetGuard guard(back_buffer);
  rectfill(back_buffer, 0, 0, screen_width - 1, bottom, colour_number(15));
  dirty_add_rect(0, 0, screen_width - 1, bottom);
  // The text colour is a global used by all text drawing, so the console puts the old value back
  // when it is done.
  const int saved_colour = text_colour;
  set_text_colour(16);
  int y = 1;
  const base::DebugConsoleLine* lines[base::kDebugConsoleSlots - 1];
  const int count = base::debug_console_visible(lines);
  // Starts late enough to show the last five lines: with 8 visible ones it draws indexes 3 to 7.
  for (int i = count > kDebugConsoleLines ? count - kDebugConsoleLines : 0; i < count; i++) {
    draw_text(1, y, fonts[0], lines[i]->text);
    draw_text(screen_width - 40 * resolution_multiplier_x, y, fonts[0], lines[i]->location);
    y += h;
  }
  text_colour = saved_colour;
}

BITMAP* RenderHost::display() { return screen; }
void RenderHost::wait_for_retrace() {
  // The library's retrace wait needs a graphics driver.
  if (gfx_driver) vsync();
}

int shake_offset() {
  // The delay is written by scripts and saved games: 0 or less shakes nothing.
  if (script::play_state.shake_frames_left <= 0 || script::play_state.shake_delay <= 0) return 0;
  const unsigned delay = static_cast<unsigned>(script::play_state.shake_delay);
  const unsigned counter = static_cast<unsigned>(render_host().loop_counter());
  // With a delay of 10, counts 0 to 4 of every ten are shifted and 5 to 9 are not. A delay of 1
  // halves to 0 and never shifts.
  return counter % delay < delay / 2 ? script::play_state.shake_amount * resolution_multiplier_y : 0;
}

void present_screen() {
  const int offset = shake_offset();
  const int tint = script::play_state.screen_tint;
  if (tint >= 0 && screen_tint_request == 1 && !complete_screen_overlay_shown() &&
      bitmap_color_depth(back_buffer) > 8) {
    // The tint is unpacked from the low byte up: 0x102030 passes 0x30, 0x20, 0x10.
    draw_lit_in_place(back_buffer, tint & 0xFF, (tint >> 8) & 0xFF, (tint >> 16) & 0xFF, 128);
    screen_tint_request = 0;
  }
  blit(back_buffer, draw_target, 0, 0, 0, offset, back_buffer->w, back_buffer->h);
}

void present_screen_direct() {
  draw_target = render_host().display();
  present_screen();
}

void present_and_invalidate() {
  present_screen();
  dirty_all();
  draw_target = back_buffer;
}

bool frame_presentable(bool entering_room) { return back_buffer && !(entering_room && game_colour_depth() > 8); }

void begin_present() { render_host().plugin_event(kPluginPrePresent, 0); }

void show_frame(bool wait_for_retrace) {
  RenderHost& host = render_host();
  if (host.plugin_event(kPluginPresentScreen, 0) || script::play_state.screen_faded_out) return;
  BITMAP* display = host.display();
  draw_target = display ? display : back_buffer;
  if (wait_for_retrace) host.wait_for_retrace();
  if (display) acquire_bitmap(display);
  // The flipped cases draw back_buffer straight onto the display, so shake and tint belong to the
  // default case alone.
  switch (display ? script::play_state.flip_mode : -1) {
    case -1:  // no display: nothing to show the frame on
      break;
    case 1:
      draw_sprite_h_flip(display, back_buffer, 0, 0);
      break;
    case 2:
      draw_sprite_v_flip(display, back_buffer, 0, 0);
      break;
    case 3:
      draw_sprite_vh_flip(display, back_buffer, 0, 0);
      break;
    default:
      present_screen();
      break;
  }
  if (display) release_bitmap(display);
  draw_target = back_buffer;
}

bool palette_reapply_due() { return !script::play_state.screen_faded_out && palette_reapply_request != 0; }

}  // namespace gfx
