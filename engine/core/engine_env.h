// The engine's own answers to the questions that the game frame, the input
// layer and the script runs ask of the rest of the engine. Each forwards to
// the part that owns the answer where that part exists; the others keep the
// placeholder of the interface they override (see frame_env.h, ui/input.h,
// script/script_runs.h), and take the real call when their part lands.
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

class EngineFrameEnv : public FrameEnv {
 public:
  // Rooms and characters.
  int displayed_room() override;
  int starting_room() override;
  int new_room_state() override;
  void set_new_room_state(int state) override;
  int player_character() override;
  void player_position(int* x, int* y) override;
  int background_count() override;
  void new_room(int room) override;
  bool character_index_valid(int character) override;
  int character_room(int character) override;
  bool character_walking(int character) override;
  void room_edges(int* left, int* right, int* top, int* bottom) override;

  // Script runs.
  int in_script_count() override;
  int in_rep_exec_always() override;
  // Also frees the room scripts that were left while a run of them waited.
  void notify_script_alive() override;
  void run_rep_exec_always_all() override;
  void run_script_function_int(const char* name, int value) override;
  void run_script_function_noargs(const char* name) override;
  void queue_script_call(const char* name, bool has_argument, int value) override;
  void dispatch_on_event(int event, int data) override;
  void run_room_interaction(int event) override;
  const char* interaction_target_format() override { return target_format_.c_str(); }
  int interaction_target_id() override { return target_id_; }
  void set_interaction_target(const char* format, int id) override;
  using FrameEnv::set_interaction_target;
  ScriptKind script_kind(const void* instance) override { return script_kind_of(instance); }
  ScriptKind running_script_kind() override;
  void set_script_debug_hook(bool on) override;

  // The game's options and the display.
  int game_option(int n) override;
  int colour_depth() override;
  void set_guis_changed() override;

 private:
  std::string target_format_;
  int target_id_ = 0;
};

class EngineInputEnvironment : public ui::InputEnvironment {
 public:
  int displayed_room() override;
  int loop_counter() override;
  int game_option(int n) override;
  void set_game_option(int n, int value) override;
  std::string game_name() override;
  int32_t game_unique_id() override;
};

class EngineScriptHooks : public EngineHooks {
 public:
  int displayed_room() override;
  void change_room(int room) override;
  void request_game_switch(int32_t value) override;
  void set_guis_changed() override;
};

}  // namespace core
