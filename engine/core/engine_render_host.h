// The engine's answers to what the renderer and the presenter ask of the rest
// of the engine (gfx/render.h): the room now shown (its background frame and
// height), the plug-in hooks, the game frame's counter, the game palette,
// the settings of the run and, through the input layer, the video player's
// keys and clicks. Each answer calls the folder that owns it
// (world/room_scene.h, ui/input.h, audio/channels.h). The transitions' steps
// poll the sound channels through it. install_engine_wiring installs one.
#pragma once

#include "gfx/render.h"

namespace core {

class EngineRenderHost : public gfx::RenderHost {
 public:
  // The room now shown.
  BITMAP* room_background() override;
  int room_height() override;

  int plugin_event(int event, int data) override;
  long loop_counter() override;
  void restore_game_palette() override;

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
