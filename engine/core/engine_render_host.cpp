#include "core/engine_render_host.h"

#include <algorithm>

#include "audio/channels.h"
#include "audio/sound_effects.h"
#include "base/diagnostics.h"
#include "core/events.h"
#include "core/game_frame.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "script/play_state.h"
#include "script/system_info.h"
#include "ui/cursors.h"
#include "ui/gui_draw.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_display.h"
#include "ui/waiting_loop.h"
#include "world/areas.h"
#include "world/hit_test.h"
#include "world/room.h"
#include "world/room_scene.h"
#include "world/room_state.h"

namespace core {

namespace {

static_assert(gfx::kRenderNoInterface == kDebugNoInterface, "the renderer's debug flag bits");
static_assert(gfx::kRenderNoSpriteDraw == kDebugNoSpriteDraw, "the renderer's debug flag bits");
static_assert(gfx::kRenderNoSprites == kDebugNoSprites, "the renderer's debug flag bits");

constexpr int kHotspotMouseOver = 6;    // the hotspot interaction event
constexpr int kFrameSoundPriority = 2;

// The mouse position in game units.
void mouse_in_game_units(int& x, int& y) {
  x = ui::mouse_x / std::max(gfx::resolution_multiplier_x, 1);
  y = ui::mouse_y / std::max(gfx::resolution_multiplier_y, 1);
}

}  // namespace

// ---- The room now shown.

BITMAP* EngineRenderHost::room_background() { return world::shown_room_background(); }
int EngineRenderHost::room_height() { return world::shown_room_height(); }
int EngineRenderHost::new_room_state() { return world::new_room_state; }

int EngineRenderHost::plugin_event(int event, int data) { return base::plugin_event_hook(event, data) != 0; }
long EngineRenderHost::loop_counter() { return core::loop_counter; }
bool EngineRenderHost::debug_console_shown() { return script::play_state.debug_mode != 0 && base::debug_console_shown(); }

// ---- Presenting.

bool EngineRenderHost::vsync_wanted() { return script::system_info.vsync > 0 && setup_config.window_mode == 0; }
void EngineRenderHost::restore_game_palette() { core::restore_game_palette(); }
int EngineRenderHost::current_cursor() { return ui::current_cursor(); }
void EngineRenderHost::set_pointer_sprite(int sprite) { ui::set_pointer_sprite(sprite); }

int EngineRenderHost::location_type_at_mouse() {
  int x, y;
  mouse_in_game_units(x, y);
  return world::location_type_at(x, y);
}

// The hotspot the mouse is over as a location: none under a GUI, and none
// where a character or object stands in front of it.
int EngineRenderHost::hotspot_at_mouse() {
  int x, y;
  mouse_in_game_units(x, y);
  return world::get_location_type_at(x, y, false) == world::kLocationHotspot ? world::location_id : 0;
}

void EngineRenderHost::queue_hotspot_mouse_over(int hotspot) {
  queue_event(kEventInteraction, kBlockHotspot, hotspot, kHotspotMouseOver);
}

void EngineRenderHost::play_frame_sound(int sound) {
  if (sound > 0) audio::play_sound_on_free_channel(sound, kFrameSoundPriority);
}

void EngineRenderHost::clear_speech_just_finished() { ui::clear_speech_just_finished(); }

void EngineRenderHost::poll_mouse() { ui::input_mouse_update(ui::kInputMousePoll); }

void EngineRenderHost::mouse_position(int& x, int& y) {
  x = ui::mouse_x;
  y = ui::mouse_y;
}

gfx::ScreenRect EngineRenderHost::draw_pointer(BITMAP* target) {
  ui::mouse_set_draw_target(target);
  // Showing the pointer polls the mouse; a replay records or replays it.
  ui::input_mouse_update(ui::kMouseShow);
  gfx::ScreenRect r;
  if (!ui::mouse_drawn_rect(r.x, r.y, r.w, r.h)) return gfx::ScreenRect();
  return r;
}

void EngineRenderHost::remove_pointer() { ui::input_mouse_update(ui::kMouseHide); }

void EngineRenderHost::poll_sound() { audio::poll_playing_clips(); }
void EngineRenderHost::end_skip_until_character_stops() { end_skip_until_char_stops(); }
int EngineRenderHost::game_base_height() { return setup_config.base_height; }
bool EngineRenderHost::letterbox_wanted() { return setup_config.want_letterbox != 0; }

// ---- The video player.

void EngineRenderHost::video_frame_pass() { ui::begin_waiting_pass(ui::WaitingLoop::kVideo); }

int EngineRenderHost::video_key() {
  if (!ui::input_kbhit()) return 0;
  int key = ui::input_getch();
  if (key == 0) key = ui::input_getch() + 300;
  return key;
}
bool EngineRenderHost::video_mouse_clicked() { return ui::input_mouse_click() >= 0; }
void EngineRenderHost::drop_mouse_clicks() {
  while (ui::input_mouse_click() >= 0) {
  }
}

}  // namespace core
