#include "gfx/present.h"

#include <allegro.h>

#include "base/diagnostics.h"
#include "core/events.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "gfx/blenders.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "ui/input.h"
#include "ui/mouse.h"

namespace gfx {

int screen_tint_request = 0;
int palette_reapply_request = 0;

namespace {

constexpr int kCursorAnimateOnlyMoving = 1;
constexpr int kCursorAnimateOverThings = 8;
constexpr int kDebugConsoleLines = 5;
constexpr int kHotspotMouseOver = 6;  // the hotspot interaction event

int cursor_frame = 0;
int cursor_delay = 0;
int last_mouse_x = -1, last_mouse_y = -1;

int game_depth() { return game_definition.color_depth > 0 ? game_definition.color_depth * 8 : 8; }

void animate_cursor(RenderHost& host) {
  const int cursor = host.current_cursor();
  if (cursor < 0 || cursor >= kMaxCursors) return;
  const MouseCursor& mc = game_definition.cursors[cursor];
  if (mc.view < 0) return;
  ui::input_mouse_update(ui::kInputMousePoll);
  const bool moved = ui::mouse_x != last_mouse_x || ui::mouse_y != last_mouse_y;
  if (!(mc.flags & kCursorAnimateOnlyMoving) || moved) {
    if ((mc.flags & kCursorAnimateOverThings) && host.location_type_at_mouse() == 0) {
      host.set_pointer_sprite(mc.picture);
    } else if (cursor_delay <= 0) {
      // The view comes from the game data; a view or loop 0 that is not
      // there leaves the pointer as it is.
      if (static_cast<size_t>(mc.view) < views.size() && views[static_cast<size_t>(mc.view)].loop_count > 0) {
        const View& v = views[static_cast<size_t>(mc.view)];
        const int frames = v.frame_counts[0] < kMaxFrames ? v.frame_counts[0] : kMaxFrames;
        cursor_frame++;
        if (cursor_frame >= frames || v.frames[0][cursor_frame].sprite < 0) cursor_frame = 0;
        if (frames > 0 && v.frames[0][cursor_frame].sprite >= 0) {
          const ViewFrame& f = v.frames[0][cursor_frame];
          host.set_pointer_sprite(f.sprite);
          cursor_delay = f.delay + 5;
          host.play_frame_sound(f.sound);
        }
      }
    } else {
      cursor_delay--;
    }
  }
  last_mouse_x = ui::mouse_x;
  last_mouse_y = ui::mouse_y;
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
  auto lines = host.debug_console_lines();
  const size_t first = lines.size() > kDebugConsoleLines ? lines.size() - kDebugConsoleLines : 0;
  for (size_t i = first; i < lines.size(); i++) {
    draw_text(1, y, fonts[0], lines[i].first.c_str());
    draw_text(screen_width - 40 * resolution_multiplier_x, y, fonts[0], lines[i].second.c_str());
    y += h;
  }
  text_colour = saved_colour;
}

}  // namespace

void RenderHost::restore_game_palette() { core::restore_game_palette(); }
void RenderHost::queue_hotspot_mouse_over(int hotspot) {
  core::queue_event(core::kEventInteraction, core::kBlockHotspot, hotspot, kHotspotMouseOver);
}
std::vector<std::pair<std::string, std::string>> RenderHost::debug_console_lines() {
  const base::DebugConsoleLine* shown[base::kDebugConsoleSlots - 1];
  const int n = base::debug_console_visible(shown);
  std::vector<std::pair<std::string, std::string>> lines;
  for (int i = 0; i < n; i++) lines.emplace_back(shown[i]->text, shown[i]->location);
  return lines;
}

BITMAP* RenderHost::display() { return letterbox_screen ? letterbox_screen : screen; }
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
  const RenderPlayFields& f = render_play_fields();
  // The delay is written by scripts and saved games: 0 or less shakes nothing.
  if (*f.shake_frames_left <= 0 || *f.shake_delay <= 0) return 0;
  const unsigned delay = static_cast<unsigned>(*f.shake_delay);
  const unsigned counter = static_cast<unsigned>(render_host().loop_counter());
  return counter % delay < delay / 2 ? *f.shake_amount * resolution_multiplier_y : 0;
}

void present_screen() {
  const RenderPlayFields& f = render_play_fields();
  const int offset = shake_offset();
  const int tint = *f.screen_tint;
  if (tint >= 0 && screen_tint_request == 1 && !render_host().complete_screen_overlay_shown() &&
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
  const RenderPlayFields& f = render_play_fields();
  if (!back_buffer || (host.new_room_state() > 0 && game_depth() > 8)) return;
  const int start_x = ui::mouse_x, start_y = ui::mouse_y;
  host.plugin_event(kPluginPrePresent, 0);
  animate_cursor(host);
  draw_debug_console(host);

  ui::mouse_set_draw_target(back_buffer);
  // The pointer goes through the input layer: showing it polls the mouse,
  // and a replay records or replays the position that poll finds.
  ui::input_mouse_update(ui::kMouseShow);
  int px, py, pw, ph;
  if (ui::mouse_drawn_rect(px, py, pw, ph)) dirty_add_rect(px, py, px + pw - 1, py + ph - 1);
  const bool hidden = *f.mouse_cursor_hidden != 0;
  if (hidden) ui::input_mouse_update(ui::kMouseHide);

  if (!host.plugin_event(kPluginPresentScreen, 0) && !*f.screen_faded_out) {
    BITMAP* display = host.display();
    draw_target = display ? display : back_buffer;
    if (system_info.vsync > 0 && !host.windowed()) host.wait_for_retrace();
    if (display) acquire_bitmap(display);
    switch (display ? *f.flip_mode : -1) {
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
  if (!*f.screen_faded_out && palette_reapply_request) {
    host.restore_game_palette();
    palette_reapply_request = 0;
  }
  if (!hidden) ui::input_mouse_update(ui::kMouseHide);
  if ((ui::mouse_x != start_x || ui::mouse_y != start_y)) {
    const int hotspot = host.hotspot_at_mouse();
    if (hotspot > 0) host.queue_hotspot_mouse_over(hotspot);
  }
  host.clear_speech_just_finished();
}

}  // namespace gfx
