// The engine's answers to what the renderer and the presenter ask of the rest
// of the engine (gfx/render.h): the room now shown, the settings of the run,
// the game frame's counters, the event queue and, through the input layer, the
// mouse and its pointer. Each answer calls the folder that owns it
// (world/areas.h, world/hit_test.h, gfx/overlays.h, ui/gui_draw.h,
// ui/cursors.h, ui/text_display.h, audio/sound_effects.h,
// base::debug_console_shown). The transitions' steps poll the sound channels
// through it. install_engine_wiring installs one.
#pragma once

#include "gfx/render.h"

namespace core {

class EngineRenderHost : public gfx::RenderHost {
 public:
  // The room now shown.
  int displayed_room() override;
  int room_width() override;
  int room_height() override;
  BITMAP* room_background() override;
  BITMAP* walkbehind_mask() override;
  const int16_t* walkbehind_baselines() override;
  int room_object_count() override;
  gfx::RenderObject room_object(int n) override;
  int region_light(int region) override;
  int32_t region_tint(int region) override;
  int region_at(int x, int y) override;
  int walkable_area_at(int x, int y) override;
  bool area_scaled(int area) override;
  int area_zoom_at_y(int area, int y) override;
  int new_room_state() override;

  // Settings of the run.
  int debug_flags() override;
  bool fps_shown() override;
  bool antialias_option() override;
  void smooth_stretch_sprite(BITMAP* dst, BITMAP* src, int x, int y, int w, int h) override;

  // Overlays and GUIs.
  std::vector<gfx::RenderOverlay> overlays() override;
  bool complete_screen_overlay_shown() override;
  void move_overlay_by(int index, int dx, int dy) override;
  bool gui_shown(int gui) override;
  void draw_gui(int gui, BITMAP* target) override;
  void poll_gui(int gui) override;
  bool interface_disabled() override;
  int disabled_gui_option() override;

  int plugin_event(int event, int data) override;

  // Diagnostics.
  int frames_per_second() override;
  long loop_counter() override;
  int replay_mode() override;
  int replay_seconds() override;
  bool step_debugger_shown() override;
  void draw_step_debugger() override;
  bool debug_console_shown() override;

  // Presenting.
  bool vsync_wanted() override;
  void restore_game_palette() override;
  int current_cursor() override;
  void set_pointer_sprite(int sprite) override;
  int location_type_at_mouse() override;
  int hotspot_at_mouse() override;
  void queue_hotspot_mouse_over(int hotspot) override;
  void play_frame_sound(int sound) override;
  void clear_speech_just_finished() override;
  void poll_mouse() override;
  void mouse_position(int& x, int& y) override;
  gfx::ScreenRect draw_pointer(BITMAP* target) override;
  void remove_pointer() override;

  // Transitions.
  void poll_sound() override;
  void end_skip_until_character_stops() override;
  int game_base_height() override;
  bool letterbox_wanted() override;

  // The video player.
  void video_frame_pass() override;
  int video_key() override;
  bool video_mouse_clicked() override;
  void drop_mouse_clicks() override;
};

}  // namespace core
