#include "core/engine_env.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "core/game_frame.h"
#include "core/new_game.h"
#include "core/startup.h"
#include "script/play_state.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "script/vm.h"
#include "data/gui.h"
#include "script/characters.h"
#include "world/room.h"

namespace core {

namespace {

bool valid_character(int n) { return characters && n >= 0 && n < game_definition.character_count; }
int option_value(int n) { return n >= 0 && n < kMaxGameOptions ? game_definition.options[n] : 0; }

void debug_line_hook(ScriptInstance* instance, int32_t line) {
  if (instance) script_debug_line_hook(instance, line);
}

}  // namespace

ScriptKind script_kind_of(const void* instance) {
  if (!instance) return ScriptKind::kNone;
  if (instance == global_script_instance || instance == global_script_fork) return ScriptKind::kGlobal;
  if (instance == room_script_instance || instance == room_script_fork) return ScriptKind::kRoom;
  return ScriptKind::kOther;
}

std::string running_script_name() {
  switch (script_kind_of(current_script_instance)) {
    case ScriptKind::kNone:
      return std::string();
    case ScriptKind::kGlobal:
      return "Global";
    case ScriptKind::kRoom:
      return "Room " + std::to_string(::displayed_room);
    default:
      return "Unknown";
  }
}

base::DiagnosticsContext diagnostics_context() {
  base::DiagnosticsContext c;
  c.debug_mode = play_state.debug_mode != 0;
  c.room = ::displayed_room;
  const char* prefix = nullptr;
  switch (script_kind_of(current_script_instance)) {
    case ScriptKind::kNone:
      return c;
    case ScriptKind::kGlobal:
      prefix = "G ";
      break;
    case ScriptKind::kRoom:
      prefix = "R ";
      break;
    case ScriptKind::kOther:
      prefix = "? ";
      break;
  }
  std::snprintf(c.script_location, sizeof c.script_location, "%s%d", prefix, current_script_line);
  return c;
}

// ---- EngineFrameEnv

int EngineFrameEnv::displayed_room() { return ::displayed_room; }
int EngineFrameEnv::starting_room() { return core::starting_room; }
int EngineFrameEnv::new_room_state() { return ::new_room_state; }
void EngineFrameEnv::set_new_room_state(int state) { ::new_room_state = state; }
int EngineFrameEnv::player_character() { return game_definition.player_character; }

void EngineFrameEnv::player_position(int* x, int* y) {
  *x = ::player_character ? ::player_character->x : 0;
  *y = ::player_character ? ::player_character->y : 0;
}

int EngineFrameEnv::background_count() { return current_room.frame_count; }
void EngineFrameEnv::new_room(int room) { NewRoom(room); }
bool EngineFrameEnv::character_index_valid(int n) { return valid_character(n); }
int EngineFrameEnv::character_room(int n) { return valid_character(n) ? characters[n].room : -1; }
bool EngineFrameEnv::character_walking(int n) { return valid_character(n) && characters[n].walking != 0; }

void EngineFrameEnv::room_edges(int* left, int* right, int* top, int* bottom) {
  if (::displayed_room < 0) {
    FrameEnv::room_edges(left, right, top, bottom);
    return;
  }
  *left = current_room.left;
  *right = current_room.right;
  *top = current_room.top;
  *bottom = current_room.bottom;
}

int EngineFrameEnv::in_script_count() { return ::in_script_count; }
int EngineFrameEnv::in_rep_exec_always() { return ::in_rep_exec_always; }

void EngineFrameEnv::notify_script_alive() {
  ::notify_script_alive();
  release_retired_room_scripts();
}

void EngineFrameEnv::run_rep_exec_always_all() { ::run_rep_exec_always_all(); }

void EngineFrameEnv::run_script_function_int(const char* name, int value) {
  ::run_script_function_int(global_script_instance, name, value);
}

void EngineFrameEnv::run_script_function_noargs(const char* name) {
  ::run_script_function_noargs(global_script_instance, name);
}

void EngineFrameEnv::queue_script_call(const char* name, bool, int value) {
  request_record().queue_script_call(name, value, 0);
}

void EngineFrameEnv::dispatch_on_event(int event, int data) { ::dispatch_on_event(event, data); }
void EngineFrameEnv::run_room_interaction(int event) { run_room_event(event); }

void EngineFrameEnv::set_interaction_target(const char* format, int id) {
  target_format_ = format ? format : "";
  target_id_ = id;
}

ScriptKind EngineFrameEnv::running_script_kind() { return script_kind_of(current_script_instance); }

void EngineFrameEnv::set_script_debug_hook(bool on) { ::set_script_debug_hook(on ? debug_line_hook : nullptr); }

int EngineFrameEnv::game_option(int n) { return option_value(n); }
int EngineFrameEnv::colour_depth() { return gfx::display_depth > 0 ? gfx::display_depth : 8; }
void EngineFrameEnv::set_guis_changed() { guis_changed = 1; }

// ---- EngineInputEnvironment

int EngineInputEnvironment::displayed_room() { return ::displayed_room; }
int EngineInputEnvironment::loop_counter() { return core::loop_counter; }
int EngineInputEnvironment::game_option(int n) { return option_value(n); }

void EngineInputEnvironment::set_game_option(int n, int value) {
  if (n >= 0 && n < kMaxGameOptions) game_definition.options[n] = value;
}

std::string EngineInputEnvironment::game_name() {
  return std::string(game_definition.game_name, strnlen(game_definition.game_name, sizeof game_definition.game_name));
}
int32_t EngineInputEnvironment::game_unique_id() { return game_definition.unique_id; }

// ---- EngineScriptHooks

int EngineScriptHooks::displayed_room() { return ::displayed_room; }
void EngineScriptHooks::change_room(int room) { ::change_room(room, player_character); }
void EngineScriptHooks::request_game_switch(int32_t value) { run_game_request = value; }
void EngineScriptHooks::set_guis_changed() { guis_changed = 1; }

}  // namespace core
