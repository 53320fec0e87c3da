/*
 * Connects the engine's parts: it reports the running script and room to the diagnostics, and it
 * answers the input and script layers through two environment classes whose methods forward to
 * core, ui and world. Script instances are sorted into kinds in one place, script_kind_of, which
 * both the script name and the diagnostics context rely on. The methods keep no state of their
 * own; they read or change the globals of the other parts.
 */
#include "core/engine_env.h"

#include <cstdio>

#include "core/game_frame.h"
#include "core/saved_games.h"
#include "core/startup.h"
#include "gfx/draw.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/vm.h"
#include "ui/conversations.h"
#include "ui/inventory_window.h"
#include "ui/mouse.h"
#include "ui/standard_dialogs.h"
#include "world/room.h"

namespace core {

ScriptKind script_kind_of(const void* instance) {
  // Must stay first: a fork pointer that is null would otherwise match a null instance and count
  // as a global or room script.
  if (!instance) return ScriptKind::kNone;
  // A fork counts as the same kind as the script it belongs to.
  if (instance == script::global_script_instance || instance == script::global_script_fork) return ScriptKind::kGlobal;
  if (instance == script::room_script_instance || instance == script::room_script_fork) return ScriptKind::kRoom;
  return ScriptKind::kOther;
}

std::string running_script_name() {
  switch (script_kind_of(script::current_script_instance)) {
    case ScriptKind::kNone:
      return std::string();
    case ScriptKind::kGlobal:
      return "Global";
    case ScriptKind::kRoom:
      return "Room " + std::to_string(world::displayed_room);
    default:
      return "Unknown";
  }
}

// Debug mode and room are filled in whether or not a script runs; with no script the early return
// leaves the location empty, as the struct starts out.
base::DiagnosticsContext diagnostics_context() {
  base::DiagnosticsContext c;
  c.debug_mode = script::play_state.debug_mode != 0;
  c.room = world::displayed_room;
  const char* prefix = nullptr;
  switch (script_kind_of(script::current_script_instance)) {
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
  std::snprintf(c.script_location, sizeof c.script_location, "%s%d", prefix, data::current_script_line);
  return c;
}

void mouse_in_game_units(int* x, int* y) {
  // A multiplier not yet set counts as 1, which avoids a division by zero. With a multiplier of 2,
  // a mouse x of 321 becomes 160.
  int mx = gfx::resolution_multiplier_x > 0 ? gfx::resolution_multiplier_x : 1;
  int my = gfx::resolution_multiplier_y > 0 ? gfx::resolution_multiplier_y : 1;
  *x = ui::mouse_x / mx;
  *y = ui::mouse_y / my;
}

// ---- EngineInputEnvironment

int EngineInputEnvironment::loop_counter() { return core::loop_counter; }
// The core:: is needed here: without it the name would find this method itself, which would call
// itself without end.
bool EngineInputEnvironment::write_game_state(const std::string& path) { return core::write_game_state(path); }

bool EngineInputEnvironment::restore_game_state(FILE* file, const std::string& name) {
  return core::restore_game_state(file, name);
}

// ---- EngineScriptHooks

int EngineScriptHooks::displayed_room() { return world::displayed_room; }
void EngineScriptHooks::change_room(int room) { world::change_room(room, script::player_character); }
void EngineScriptHooks::inventory_screen() { ui::inventory_screen(); }
void EngineScriptHooks::run_dialog(int topic) { ui::run_dialog(topic); }
void EngineScriptHooks::restore_game_dialog() { ui::restore_game_dialog(); }
void EngineScriptHooks::restore_slot(int slot) { core::restore_game_slot(slot); }
void EngineScriptHooks::restart_game() { core::restart_game(); }
// Only notes the value in run_game_request; the switch itself does not happen inside this call.
void EngineScriptHooks::request_game_switch(int32_t value) { run_game_request = value; }
void EngineScriptHooks::mouse_position(int* x, int* y) { mouse_in_game_units(x, y); }

}  // namespace core
