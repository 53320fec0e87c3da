// The engine's answers to the narrow questions that the input layer and the
// script runs ask of the core above them (ui/input.h, script/script_runs.h),
// and the diagnostics' view of the game. The game frame's environment is
// frame_env.h.
#pragma once

#include <string>

#include "base/diagnostics.h"
#include "core/frame_env.h"
#include "script/script_runs.h"
#include "ui/input.h"

namespace core {

// Which of the engine's four instances `instance` is.
ScriptKind script_kind_of(const void* instance);
// "Global", "Room %d" or "Unknown" for the instance whose code runs now;
// empty when none runs.
std::string running_script_name();
// The diagnostics' view of the game (base/diagnostics.h).
base::DiagnosticsContext diagnostics_context();
// The mouse position in game units (screen pixels over the resolution
// multiplier).
void mouse_in_game_units(int* x, int* y);

class EngineInputEnvironment : public ui::InputEnvironment {
 public:
  int loop_counter() override;
  bool write_game_state(const std::string& path) override;
  bool restore_game_state(FILE* file, const std::string& name) override;
};

class EngineScriptHooks : public script::EngineHooks {
 public:
  int displayed_room() override;
  void change_room(int room) override;
  void inventory_screen() override;
  void run_dialog(int topic) override;
  void restore_game_dialog() override;
  void restore_slot(int slot) override;
  void restart_game() override;
  void request_game_switch(int32_t value) override;
  void mouse_position(int* x, int* y) override;
};

}  // namespace core
