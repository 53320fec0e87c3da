// The engine's answers to what the renderer and the presenter ask of the rest
// of the engine (gfx/render.h): the room now shown (its background frame and
// height, the room change's state), the plug-in hooks, the game frame's
// counter, the settings of the run, the event queue and, through the input
// layer, the mouse and its pointer. Each answer calls the folder that owns it
// (world/room_scene.h, world/hit_test.h, ui/cursors.h, ui/text_display.h,
// audio/sound_effects.h, base::debug_console_shown). The transitions' steps
// poll the sound channels through it. install_engine_wiring installs one.
#pragma once

#include "gfx/render.h"

namespace core {

class EngineRenderHost : public gfx::RenderHost {
 public:
  // The room now shown.
  BITMAP* room_background() override;
  int room_height() override;
  int new_room_state() override;

  int plugin_event(int event, int data) override;
  long loop_counter() override;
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
