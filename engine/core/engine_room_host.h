// The room change's questions that reach above the world: the core's event
// queue, cutscenes, start-up options, saved games and palette, and the
// interface's inventory window, cursors, mouse and input.
#pragma once

#include "world/room.h"

namespace core {

class EngineRoomHost : public world::RoomHost {
 public:
  void begin_room_load() override;
  void end_skip_until_character_stops() override;
  void run_cycles_until(int kind, const void* watched) override;
  int loop_counter() override;
  bool in_enters_screen() override;
  void queue_event(int type, int data1, int data2, int data3) override;
  void clear_event_queue() override;
  bool no_script_option() override;
  void save_game_slot(int slot, const char* description) override;
  void restore_game_palette() override;
  bool letterbox_wanted() override;

  bool inventory_window_open() override;
  void inventory_window_new_room(int room) override;
  void reset_mouse_bounds() override;
  void screen_size_changed() override;
  void set_cursor_mode_enabled(int mode, bool enabled) override;
  void flush_input() override;
};

}  // namespace core
