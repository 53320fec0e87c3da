// The one place where core installs what the lower parts ask of the engine
// above them: the hosts of the script runs, the input layer, the room change,
// the renderer, the text display and the sound part, the room file's sound
// poll, the interaction commands, the inventory's cursors, the hit-tests'
// questions about the GUIs, and the diagnostics' view of the game. The game
// frame's host needs no installing: its defaults are the engine's own.
#include "core/engine_wiring.h"

#include "audio/channels.h"
#include "audio/sound_config.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "core/engine_env.h"
#include "core/engine_interaction_host.h"
#include "core/engine_render_host.h"
#include "core/engine_room_host.h"
#include "core/engine_text_host.h"
#include "core/events.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "core/general_commands.h"
#include "core/saved_games.h"
#include "core/startup.h"
#include "data/room_file.h"
#include "gfx/fonts.h"
#include "gfx/raw_drawing.h"
#include "gfx/render.h"
#include "script/script_runs.h"
#include "ui/cursors.h"
#include "ui/gui_commands.h"
#include "ui/dialog_script.h"
#include "ui/gui_runtime.h"
#include "ui/input.h"
#include "ui/inventory_window.h"
#include "script/text_format.h"
#include "ui/standard_dialogs.h"
#include "ui/text_window.h"
#include "ui/waiting_loop.h"
#include "world/hit_test.h"
#include "world/inventory.h"
#include "world/room.h"
#include "world/speech_animation.h"

namespace core {

namespace {

bool gui_under_mouse() {
  int x, y;
  mouse_in_game_units(&x, &y);
  return ui::gui_at_point(x, y) >= 0;
}

// The window's close button, seen by the sound polling of every wait, and
// the game speed the music queue times its crossfades by.
class EngineSoundHost : public audio::SoundHost {
 public:
  bool take_abort_request() override {
    FrameEnv& env = frame_env();
    // A quit asked for while no script waits is left to the main loop, which
    // ends the run with its normal end once the frame is over.
    if (quit_requested && env.in_script_count() == 0) return false;
    if (!env.take_abort_request()) return false;
    env.set_exited_properly();
    return true;
  }
  int game_speed_fps() override { return core::game_speed_fps; }
};

// A loop that waits on its own cannot come back to the main loop while the
// player stays in it: a quit asked for from outside (window close, SIGTERM,
// SIGINT) ends the game there, silently, as the game frame does.
void end_waiting_loop_on_quit() {
  if (shutdown_in_progress()) return;  // the shutdown's own prompts
  if (!quit_requested && !abort_requested) return;
  abort_requested = 0;
  frame_env().set_exited_properly();
  base::shutdown_with_message("||exit!");
}

}  // namespace

void install_engine_wiring() {
  ui::waiting_loop_quit_check = end_waiting_loop_on_quit;
  static EngineSoundHost sound_host;
  audio::set_sound_host(&sound_host);
  data::room_load_poll_sound = audio::poll_sound_channels;
  static EngineInputEnvironment input_env;
  static EngineScriptHooks script_hooks;
  static EngineRoomHost room_host;
  static EngineRenderHost render_host;
  static EngineTextHost text_host;
  static EngineInteractionHost interaction_host;
  ui::set_input_environment(&input_env);
  set_engine_hooks(&script_hooks);
  set_room_host(&room_host);
  gfx::set_render_host(&render_host);
  ui::set_text_host(&text_host);
  script::set_interaction_command_host(&interaction_host);
  world::InventoryCursorHooks cursor_hooks;
  cursor_hooks.cursor_mode = ui::cursor_mode;
  cursor_hooks.set_cursor_mode = ui::SetCursorMode;
  cursor_hooks.refresh_inventory_cursor = ui::refresh_inventory_cursor;
  cursor_hooks.current_cursor = ui::current_cursor;
  cursor_hooks.show_cursor = ui::SetMouseCursor;
  cursor_hooks.next_cursor_mode = ui::SetNextCursorMode;
  world::set_inventory_cursor_hooks(cursor_hooks);
  ui::inventory_window_game_frame = game_frame;
  world::speech_done_query = ui::input_speech_done;
  base::set_diagnostics_context(diagnostics_context);
  world::HitTestGuiQueries gui_queries;
  gui_queries.gui_under_mouse = gui_under_mouse;
  gui_queries.inventory_item_at = ui::GetInvAt;
  world::set_hit_test_gui_queries(gui_queries);
  ui::SavedGameHooks saved_game_hooks;
  saved_game_hooks.save_slot = save_game_slot;
  saved_game_hooks.restore_slot = restore_game_slot;
  ui::set_saved_game_hooks(saved_game_hooks);
}

}  // namespace core
