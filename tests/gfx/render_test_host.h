// What the render tests share: a renderer host that answers every question
// with "nothing there" (the tests' scenes override what they show), and the
// game state fields the renderer and the presenter read, back to their values
// at a game's start.
#pragma once

#include "gfx/render.h"
#include "script/play_state.h"

class QuietRenderHost : public gfx::RenderHost {
 public:
  BITMAP* room_background() override { return nullptr; }
  int room_height() override { return 0; }

  int plugin_event(int, int) override { return 0; }

  long loop_counter() override { return 0; }
  void restore_game_palette() override {}

  void poll_sound() override {}
  void end_skip_until_character_stops() override {}
  int game_base_height() override { return 200; }
  bool letterbox_wanted() override { return false; }

  void video_frame_pass() override {}
  int video_key() override { return 0; }
  bool video_mouse_clicked() override { return false; }
  void drop_mouse_clicks() override {}
};

// The game state fields of rendering and presenting as a game starts: no
// zoom kept, no ambient or screen tint, no shake, no flip, the screen shown,
// the pointer shown, nothing waited on.
inline void reset_render_state_fields() {
  // A reference, so the writes reach the global that outlives each test. Call this before a test
  // sets its own fields, or they are overwritten; fields not listed here keep their earlier
  // values.
  script::PlayState& s = script::play_state;
  for (int i = 0; i < script::kPlayStateCharacterSlots; i++) {
    s.char_zoom[i] = 0;
    s.char_drawn_width[i] = 0;
    s.char_drawn_height[i] = 0;
  }
  s.ambient_tint_red = s.ambient_tint_green = s.ambient_tint_blue = 0;
  s.ambient_tint_level = 0;
  s.ambient_tint_luminance = 255;
  // Here -1 means no tint, while the ambient tint above is turned off by its zero level.
  s.screen_tint = -1;
  s.speech_font = 1;
  // Each slot gets its own index (slot 2 holds 2), so no GUI number is repeated, as it would be
  // with all zeros.
  for (int i = 0; i < script::kGuiDrawOrderSlots; i++) s.gui_draw_order[i] = i;
  s.ground_level_areas_disabled = 0;
  s.viewport_locked = 0;
  s.disable_antialiasing = 0;
  s.shake_delay = s.shake_amount = s.shake_frames_left = 0;
  s.flip_mode = 0;
  s.screen_faded_out = 0;
  s.mouse_cursor_hidden = 0;
  // Again -1 is the empty value, not 0.
  s.blocking_text_overlay = -1;
  s.debug_mode = 0;
  s.disabled_user_interface = 0;
}
