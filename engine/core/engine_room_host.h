// The room change's view of the rest of the engine: the script runs, the
// event queue, the diagnostics, the game state record and the character
// table. The steps of parts that are not built yet (the interaction
// dispatcher, saved games, the inventory window, transitions, overlays, the
// renderer's caches, music, character movement, cursors) keep the
// placeholders of RoomHost until their parts land.
#pragma once

#include "world/room.h"

class EngineRoomHost : public RoomHost {
 public:
  void begin_room_load() override;
  bool debug_mode() override;
  void debug_message(const std::string& text) override;
  void plugin_event(int code, int data) override;

  void forbid_in_rep_exec_always(const char* command) override;
  void end_skip_until_character_stops() override;
  int in_script_count() override;
  bool request_new_room(int room) override;
  void queue_script_call(const char* name, int argc, int32_t arg1, int32_t arg2) override;
  bool in_enters_screen() override;
  void queue_event(int type, int data1, int data2, int data3) override;
  void clear_event_queue() override;
  void abort_running_scripts() override;
  void dispatch_on_event(int event, int data) override;
  ScriptInstance* room_script_instance() override;
  ScriptInstance* room_script_fork() override;
  void set_room_script_instances(ScriptInstance* instance, ScriptInstance* fork) override;
  void create_room_script_instance(CompiledScript* script) override;
  bool no_script_option() override;

  void convert_background_frames(RoomDefinition& room) override;
  void set_display_color_depth() override;
  void dirty_all() override;
  void restore_game_palette() override;
  void set_guis_changed() override;
  int multiplier_x() override;
  int multiplier_y() override;
  int sprite_height(int sprite) override;

  void set_pending_position_none(int character) override;
};
