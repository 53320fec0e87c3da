#include "core/engine_room_host.h"

#include <allegro.h>

#include "base/diagnostics.h"
#include "core/events.h"
#include "core/game_frame.h"
#include "script/play_state.h"
#include "core/startup.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/script_runs.h"
#include "data/gui.h"

void EngineRoomHost::begin_room_load() { core::enters_screen_wait_warned = 0; }
bool EngineRoomHost::debug_mode() { return play_state.debug_mode != 0; }
void EngineRoomHost::debug_message(const std::string& text) { base::debug_message("%s", text.c_str()); }
void EngineRoomHost::plugin_event(int code, int data) { base::plugin_event_hook(code, data); }

void EngineRoomHost::forbid_in_rep_exec_always(const char*) { ::forbid_in_rep_exec_always(); }
void EngineRoomHost::end_skip_until_character_stops() { core::end_skip_until_char_stops(); }
int EngineRoomHost::in_script_count() { return ::in_script_count; }

bool EngineRoomHost::request_new_room(int room) {
  ExecutingScript& level = request_record();
  if (level.new_room >= 0) return false;
  level.new_room = room;
  return true;
}

void EngineRoomHost::queue_script_call(const char* name, int, int32_t arg1, int32_t arg2) {
  request_record().queue_script_call(name, arg1, arg2);
}

bool EngineRoomHost::in_enters_screen() { return core::in_enters_screen > 0; }
void EngineRoomHost::queue_event(int type, int data1, int data2, int data3) {
  core::queue_event(type, data1, data2, data3);
}
void EngineRoomHost::clear_event_queue() { core::event_queue_count = 0; }
void EngineRoomHost::abort_running_scripts() { ::abort_running_scripts(); }
void EngineRoomHost::dispatch_on_event(int event, int data) { ::dispatch_on_event(event, data); }

ScriptInstance* EngineRoomHost::room_script_instance() { return ::room_script_instance; }
ScriptInstance* EngineRoomHost::room_script_fork() { return ::room_script_fork; }

void EngineRoomHost::set_room_script_instances(ScriptInstance* instance, ScriptInstance* fork) {
  // The room change owns the instances it hands over here and frees them
  // itself (later, when a run of them still waits).
  ::room_script_instance = instance;
  ::room_script_fork = fork;
  if (!fork) room_fork_has_rep_exec = 0;
}

void EngineRoomHost::create_room_script_instance(CompiledScript* script) { ::create_room_script_instance(script); }
bool EngineRoomHost::no_script_option() { return (debug_flags & kDebugNoScript) != 0; }

void EngineRoomHost::convert_background_frames(RoomDefinition& room) { gfx::convert_room_backgrounds(room); }
void EngineRoomHost::dirty_all() { gfx::dirty_all(); }

void EngineRoomHost::set_display_color_depth() {
  if (gfx::display_depth > 0) set_color_depth(gfx::display_depth);
}

void EngineRoomHost::restore_game_palette() { core::restore_game_palette(); }
void EngineRoomHost::set_guis_changed() { guis_changed = 1; }
int EngineRoomHost::multiplier_x() { return gfx::resolution_multiplier_x; }
int EngineRoomHost::multiplier_y() { return gfx::resolution_multiplier_y; }

int EngineRoomHost::sprite_height(int sprite) {
  if (!gfx::sprite_cache.in_range(sprite) || sprite >= gfx::kMaxSprites) return 0;
  return gfx::sprite_height[sprite];
}

void EngineRoomHost::set_pending_position_none(int character) {
  if (character >= 0 && character < kPlayStateCharacterSlots) play_state.pending_x[character] = kNoPendingPosition;
}
