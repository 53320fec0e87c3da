/*
 * Answers the renderer by forwarding each question to the world, audio, input or settings code,
 * and keeps no state of its own, so every answer reflects the moment of the call.
 */
#include "core/engine_render_host.h"

#include "audio/channels.h"
#include "base/diagnostics.h"
#include "core/events.h"
#include "core/game_frame.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "ui/input.h"
#include "ui/waiting_loop.h"
#include "world/room_scene.h"

namespace core {

// Both sides define these bits separately; changing one alone stops the build here.
static_assert(gfx::kRenderNoInterface == kDebugNoInterface, "the renderer's debug flag bits");
static_assert(gfx::kRenderNoSpriteDraw == kDebugNoSpriteDraw, "the renderer's debug flag bits");
static_assert(gfx::kRenderNoSprites == kDebugNoSprites, "the renderer's debug flag bits");

// ---- The room now shown.

BITMAP* EngineRenderHost::room_background() { return world::shown_room_background(); }
int EngineRenderHost::room_height() { return world::shown_room_height(); }

// Any non-zero hook answer becomes 1.
int EngineRenderHost::plugin_event(int event, int data) { return base::plugin_event_hook(event, data) != 0; }
long EngineRenderHost::loop_counter() { return core::loop_counter; }
void EngineRenderHost::restore_game_palette() { core::restore_game_palette(); }

// ---- Transitions.

void EngineRenderHost::poll_sound() { audio::poll_playing_clips(); }
void EngineRenderHost::end_skip_until_character_stops() { end_skip_until_char_stops(); }
int EngineRenderHost::game_base_height() { return setup_config.base_height; }
bool EngineRenderHost::letterbox_wanted() { return setup_config.want_letterbox != 0; }

// ---- The video player.

void EngineRenderHost::video_frame_pass() { ui::begin_waiting_pass(ui::WaitingLoop::kVideo); }

int EngineRenderHost::video_key() {
  // Returning 0 when no key waits keeps the read below from running without input.
  if (!ui::input_kbhit()) return 0;
  int key = ui::input_getch();
  // A first code of 0 announces a second one, shifted by 300 to keep it apart: 0 then 72 gives
  // 372.
  if (key == 0) key = ui::input_getch() + 300;
  return key;
}
bool EngineRenderHost::video_mouse_clicked() { return ui::input_mouse_click() >= 0; }
void EngineRenderHost::drop_mouse_clicks() {
  // Asking for a click also takes it, so the empty body drains them until the answer is negative.
  while (ui::input_mouse_click() >= 0) {
  }
}

}  // namespace core
