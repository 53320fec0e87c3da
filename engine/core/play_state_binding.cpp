#include "core/play_state_binding.h"

#include <cstddef>

#include "script/play_state.h"
#include "world/room.h"

namespace core {

namespace {

// The record is packed, so its fields are reached through its script address
// (every field sits at an offset aligned for its type).
int32_t* i32(size_t offset) { return play_state_field<int32_t>(offset); }
int16_t* i16(size_t offset) { return play_state_field<int16_t>(offset); }
uint8_t* u8(size_t offset) { return play_state_field<uint8_t>(offset); }

}  // namespace

#define AT(field) offsetof(PlayState, field)

void bind_play_state_fields() {
  static_assert(sizeof(PlayState::bg_frame_modified) / sizeof(int32_t) == kMaxBackgroundFrames, "frame slots");
  static_assert(sizeof(PlayState::walkable_area_enabled) == kMaxWalkableAreas, "walkable area switches");
  bind_room_play_fields(RoomPlayFields{
      i32(AT(room_width)), i32(AT(room_height)), i32(AT(bg_frame_speed)), i32(AT(bg_frame_delay)), i32(AT(bg_frame)),
      i32(AT(bg_frame_locked)), i32(AT(bg_frame_modified)), u8(AT(walkable_area_enabled)), i16(AT(viewport_locked)),
      i32(AT(entry_x)), i32(AT(entry_y)), i32(AT(entered_edge)), i32(AT(room_changes)),
      i32(AT(ambient_sounds_persist)), i32(AT(disable_antialiasing)), i32(AT(frame_countdown)),
      i32(AT(region_under_player)), i32(AT(room_script_call_done)), i32(AT(dialog_request_state))});
}

#undef AT

}  // namespace core
