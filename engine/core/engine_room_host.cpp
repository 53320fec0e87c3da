/*
 * Forwards what the room change needs to the event queue, cutscene, palette and saved game
 * functions of the core, and to the cursors, mouse and input of the interface. Several methods
 * share their name with the core function they call, so those calls carry the core:: prefix to
 * avoid calling themselves.
 */
#include "core/engine_room_host.h"

#include "core/events.h"
#include "core/game_frame.h"
#include "core/saved_games.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "gfx/draw.h"
#include "platform/mouse_device.h"
#include "ui/cursors.h"
#include "ui/input_flush.h"
#include "ui/inventory_window.h"
#include "ui/mouse.h"

namespace core {

void EngineRoomHost::begin_room_load() { enters_screen_wait_warned = 0; }
void EngineRoomHost::end_skip_until_character_stops() { end_skip_until_char_stops(); }
void EngineRoomHost::run_cycles_until(int kind, const void* watched) { core::run_cycles_until(kind, watched); }
int EngineRoomHost::loop_counter() { return core::loop_counter; }
// The counter is above zero while run_interaction_event handles a room's event that comes before
// the fade-in.
bool EngineRoomHost::in_enters_screen() { return core::in_enters_screen > 0; }
void EngineRoomHost::queue_event(int type, int data1, int data2, int data3) {
  core::queue_event(type, data1, data2, data3);
}
// Only the count is reset. A list already being processed works on its own copy, so this does not
// cut it short.
void EngineRoomHost::clear_event_queue() { event_queue_count = 0; }
bool EngineRoomHost::no_script_option() { return (core::debug_flags & kDebugNoScript) != 0; }
void EngineRoomHost::save_game_slot(int slot, const char* description) { core::save_game_slot(slot, description); }
void EngineRoomHost::restore_game_palette() { core::restore_game_palette(); }
bool EngineRoomHost::letterbox_wanted() { return setup_config.want_letterbox != 0; }

bool EngineRoomHost::inventory_window_open() { return ui::inventory_window_open(); }
void EngineRoomHost::inventory_window_new_room(int room) { ui::inventory_window_new_room(room); }
void EngineRoomHost::reset_mouse_bounds() { ui::reset_mouse_bounds(); }
void EngineRoomHost::screen_size_changed() {
  ui::mouse_set_screen_size(gfx::screen_width, gfx::screen_height);
  // The library's mouse reports window pixels: it learns where the game
  // screen now lies in the window.
  if (platform::MouseDevice* device = platform::mouse_device()) {
    // The offset counts only while the letterbox bitmap is the current screen. If it starts 40
    // lines down, top is 40; otherwise it is 0.
    const int top = gfx::letterbox_screen && screen == gfx::letterbox_screen ? gfx::letterbox_screen->y_ofs : 0;
    device->set_screen_geometry(0, top, gfx::screen_width, gfx::screen_height);
  }
}
void EngineRoomHost::set_cursor_mode_enabled(int mode, bool enabled) { ui::set_cursor_mode_enabled(mode, enabled); }
void EngineRoomHost::flush_input() { ui::flush_pending_input(); }

}  // namespace core
