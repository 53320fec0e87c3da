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
#include "gfx/scaler.h"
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
#include "world/room_state.h"

namespace core {

namespace {

static_assert(gfx::kRenderNoInterface == kDebugNoInterface, "the renderer's debug flag bits");
static_assert(gfx::kRenderNoSpriteDraw == kDebugNoSpriteDraw, "the renderer's debug flag bits");
static_assert(gfx::kRenderNoSprites == kDebugNoSprites, "the renderer's debug flag bits");

constexpr int kHotspotMouseOver = 6;    // the hotspot interaction event
constexpr int kFrameSoundPriority = 2;

bool room_shown() { return world::displayed_room >= 0; }

// The mouse position in game units.
void mouse_in_game_units(int& x, int& y) {
  x = ui::mouse_x / std::max(gfx::resolution_multiplier_x, 1);
  y = ui::mouse_y / std::max(gfx::resolution_multiplier_y, 1);
}

}  // namespace

// ---- The room now shown.

int EngineRenderHost::displayed_room() { return world::displayed_room; }
int EngineRenderHost::room_width() { return room_shown() ? data::current_room.width : 0; }
int EngineRenderHost::room_height() { return room_shown() ? data::current_room.height : 0; }

BITMAP* EngineRenderHost::room_background() {
  if (!room_shown()) return nullptr;
  // The frame number is the game state's, which scripts may set to anything.
  const int frame = script::play_state.bg_frame;
  if (frame < 0 || frame >= data::current_room.frame_count || frame >= data::kMaxBackgroundFrames) return data::current_room.frames[0];
  return data::current_room.frames[frame] ? data::current_room.frames[frame] : data::current_room.frames[0];
}

BITMAP* EngineRenderHost::walkbehind_mask() { return room_shown() ? data::current_room.walkbehind_mask : nullptr; }

const int16_t* EngineRenderHost::walkbehind_baselines() {
  return world::current_room_state ? world::current_room_state->walkbehind_baselines : nullptr;
}

int EngineRenderHost::room_object_count() {
  return world::current_room_state ? std::min<int>(world::current_room_state->object_count, world::kRoomStateObjects) : 0;
}

gfx::RenderObject EngineRenderHost::room_object(int n) {
  gfx::RenderObject o;
  if (!world::current_room_state || n < 0 || n >= world::kRoomStateObjects) return o;
  const world::RoomObject& r = world::current_room_state->objects[n];
  o.x = r.x, o.y = r.y, o.transparency = r.transparency, o.sprite = r.sprite, o.baseline = r.baseline;
  o.view = r.view, o.loop = r.loop, o.frame = r.frame, o.on = r.on, o.flags = r.flags;
  return o;
}

int EngineRenderHost::region_light(int region) {
  return region >= 0 && region < data::kMaxRegions ? data::current_room.region_light[region] : 0;
}

int32_t EngineRenderHost::region_tint(int region) {
  return region >= 0 && region < data::kMaxRegions ? data::current_room.region_tint[region] : 0;
}

int EngineRenderHost::region_at(int x, int y) { return world::region_at(x, y); }
int EngineRenderHost::walkable_area_at(int x, int y) { return world::walkable_area_at(x, y); }
bool EngineRenderHost::area_scaled(int area) { return world::walkable_area_scaled(area); }
int EngineRenderHost::area_zoom_at_y(int area, int y) { return world::area_zoom_at_y(area, y); }
int EngineRenderHost::new_room_state() { return world::new_room_state; }

// ---- Settings of the run.

int EngineRenderHost::debug_flags() { return core::debug_flags; }
bool EngineRenderHost::fps_shown() { return show_fps; }
bool EngineRenderHost::antialias_option() { return setup_config.antialias != 0; }

void EngineRenderHost::smooth_stretch_sprite(BITMAP* dst, BITMAP* src, int x, int y, int w, int h) {
  gfx::smooth_stretch_sprite(dst, src, x, y, w, h);
}

// ---- Overlays and GUIs.

std::vector<gfx::RenderOverlay> EngineRenderHost::overlays() { return gfx::screen_overlays(); }
bool EngineRenderHost::complete_screen_overlay_shown() { return gfx::complete_screen_overlay_shown(); }
void EngineRenderHost::move_overlay_by(int index, int dx, int dy) { gfx::move_overlay_by(index, dx, dy); }
bool EngineRenderHost::gui_shown(int gui) { return data::guis && gui >= 0 && gui < data::kMaxGuis && data::guis[gui].on == 1; }
void EngineRenderHost::draw_gui(int gui, BITMAP* target) { ui::draw_gui(gui, target); }
void EngineRenderHost::poll_gui(int gui) { ui::poll_gui(gui); }
bool EngineRenderHost::interface_disabled() { return script::play_state.disabled_user_interface != 0; }
int EngineRenderHost::disabled_gui_option() { return data::game_definition.options[data::kOptionDisabledGuiStyle]; }

int EngineRenderHost::plugin_event(int event, int data) { return base::plugin_event_hook(event, data) != 0; }

// ---- Diagnostics.

int EngineRenderHost::frames_per_second() { return frames_per_second_shown; }
long EngineRenderHost::loop_counter() { return core::loop_counter; }

int EngineRenderHost::replay_mode() {
  if (script::play_state.recording) return 1;
  return script::play_state.playback ? 2 : 0;
}

int EngineRenderHost::replay_seconds() { return ui::replay_seconds; }
bool EngineRenderHost::step_debugger_shown() { return step_debug_on != 0; }
// The box as the debugger last drew it: the same script and line.
void EngineRenderHost::draw_step_debugger() { draw_script_debug_panel(nullptr, -1); }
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
