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
#include "script/play_state.h"

namespace gfx {

int screen_tint_request = 0;
int palette_reapply_request = 0;

namespace {

constexpr int kCursorAnimateOnlyMoving = 1;
constexpr int kCursorAnimateOverThings = 8;
constexpr int kDebugConsoleLines = 5;

int cursor_frame = 0;
int cursor_delay = 0;
int last_mouse_x = -1, last_mouse_y = -1;

int game_depth() { return data::game_definition.color_depth > 0 ? data::game_definition.color_depth * 8 : 8; }

void animate_cursor(RenderHost& host) {
  const int cursor = host.current_cursor();
  if (cursor < 0 || cursor >= data::kMaxCursors) return;
  const data::MouseCursor& mc = data::game_definition.cursors[cursor];
  if (mc.view < 0) return;
  host.poll_mouse();
  int mouse_x, mouse_y;
  host.mouse_position(mouse_x, mouse_y);
  const bool moved = mouse_x != last_mouse_x || mouse_y != last_mouse_y;
  if (!(mc.flags & kCursorAnimateOnlyMoving) || moved) {
    if ((mc.flags & kCursorAnimateOverThings) && host.location_type_at_mouse() == 0) {
      host.set_pointer_sprite(mc.picture);
    } else if (cursor_delay <= 0) {
      // The view comes from the game data; a view or loop 0 that is not
      // there leaves the pointer as it is.
      if (static_cast<size_t>(mc.view) < data::views.size() && data::views[static_cast<size_t>(mc.view)].loop_count > 0) {
        const data::View& v = data::views[static_cast<size_t>(mc.view)];
        const int frames = v.frame_counts[0] < data::kMaxFrames ? v.frame_counts[0] : data::kMaxFrames;
        cursor_frame++;
        if (cursor_frame >= frames || v.frames[0][cursor_frame].sprite < 0) cursor_frame = 0;
        if (frames > 0 && v.frames[0][cursor_frame].sprite >= 0) {
          const data::ViewFrame& f = v.frames[0][cursor_frame];
          host.set_pointer_sprite(f.sprite);
          cursor_delay = f.delay + 5;
          host.play_frame_sound(f.sound);
        }
      }
    } else {
      cursor_delay--;
    }
  }
  last_mouse_x = mouse_x;
  last_mouse_y = mouse_y;
}

void draw_debug_console(RenderHost& host) {
  if (!host.debug_console_shown()) return;
  const int h = font_line_height(0);
  const int bottom = kDebugConsoleLines * h + 4;
  DrawTargetGuard guard(back_buffer);
  rectfill(back_buffer, 0, 0, screen_width - 1, bottom, colour_number(15));
  dirty_add_rect(0, 0, screen_width - 1, bottom);
  const int saved_colour = text_colour;
  set_text_colour(16);
  int y = 1;
  const base::DebugConsoleLine* lines[base::kDebugConsoleSlots - 1];
  const int count = base::debug_console_visible(lines);
  for (int i = count > kDebugConsoleLines ? count - kDebugConsoleLines : 0; i < count; i++) {
    draw_text(1, y, fonts[0], lines[i]->text);
    draw_text(screen_width - 40 * resolution_multiplier_x, y, fonts[0], lines[i]->location);
    y += h;
  }
  text_colour = saved_colour;
}

}  // namespace

BITMAP* RenderHost::display() { return screen; }
void RenderHost::wait_for_retrace() {
  // The library's retrace wait needs a graphics driver.
  if (gfx_driver) vsync();
}

void reset_cursor_animation() {
  cursor_frame = 0;
  cursor_delay = 0;
  last_mouse_x = last_mouse_y = -1;
}

int shake_offset() {
  // The delay is written by scripts and saved games: 0 or less shakes nothing.
  if (script::play_state.shake_frames_left <= 0 || script::play_state.shake_delay <= 0) return 0;
  const unsigned delay = static_cast<unsigned>(script::play_state.shake_delay);
  const unsigned counter = static_cast<unsigned>(render_host().loop_counter());
  return counter % delay < delay / 2 ? script::play_state.shake_amount * resolution_multiplier_y : 0;
}

void present_screen() {
  const int offset = shake_offset();
  const int tint = script::play_state.screen_tint;
  if (tint >= 0 && screen_tint_request == 1 && !complete_screen_overlay_shown() &&
      bitmap_color_depth(back_buffer) > 8) {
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

void present_frame() {
  RenderHost& host = render_host();
  if (!back_buffer || (host.new_room_state() > 0 && game_depth() > 8)) return;
  int start_x, start_y;
  host.mouse_position(start_x, start_y);
  host.plugin_event(kPluginPrePresent, 0);
  animate_cursor(host);
  draw_debug_console(host);

  // Drawing the pointer polls the mouse through the input layer, so that a
  // replay records or replays the position that poll finds.
  const ScreenRect pointer = host.draw_pointer(back_buffer);
  if (!pointer.empty()) dirty_add_rect(pointer.x, pointer.y, pointer.x + pointer.w - 1, pointer.y + pointer.h - 1);
  const bool hidden = script::play_state.mouse_cursor_hidden != 0;
  if (hidden) host.remove_pointer();

  if (!host.plugin_event(kPluginPresentScreen, 0) && !script::play_state.screen_faded_out) {
    BITMAP* display = host.display();
    draw_target = display ? display : back_buffer;
    if (host.vsync_wanted()) host.wait_for_retrace();
    if (display) acquire_bitmap(display);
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
  if (!script::play_state.screen_faded_out && palette_reapply_request) {
    host.restore_game_palette();
    palette_reapply_request = 0;
  }
  if (!hidden) host.remove_pointer();
  int end_x, end_y;
  host.mouse_position(end_x, end_y);
  if (end_x != start_x || end_y != start_y) {
    const int hotspot = host.hotspot_at_mouse();
    if (hotspot > 0) host.queue_hotspot_mouse_over(hotspot);
  }
  host.clear_speech_just_finished();
}

}  // namespace gfx
