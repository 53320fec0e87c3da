#include "core/play_state_binding.h"

#include <cstddef>

#include "core/frame_env.h"
#include "script/play_state.h"
#include "ui/frame_input.h"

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
  bind_frame_play_fields(FramePlayFields{
      i32(AT(disabled_user_interface)), i32(AT(debug_mode)), i32(AT(no_hicolour_fade_in)),
      i32(AT(cutscene_skip_mode)), i32(AT(skipping_cutscene)), i32(AT(bg_frame_speed)),
      i32(AT(region_under_player)), i32(AT(screen_faded_out)), i32(AT(bg_frame)), i32(AT(bg_frame_delay)),
      i16(AT(wait_counter)), i32(AT(fade_effect)), i32(AT(bg_frame_locked)), i32(AT(screen_tint)),
      i32(AT(room_changes)), i32(AT(shake_frames_left)), i32(AT(music_after_skip)), i32(AT(skip_until_char_stops)),
      i32(AT(location_under_mouse)), i32(AT(cursor_location)), i32(AT(restore_cursor_mode)),
      i32(AT(restore_cursor_image)), i32(AT(ground_level_areas_disabled))});
  static_assert(sizeof(PlayState::gui_draw_order) / sizeof(int32_t) == ui::kGuiDrawOrderSize, "draw order size");
  ui::bind_frame_input_fields(ui::FrameInputFields{
      i32(AT(debug_mode)), i32(AT(cutscene_skip_mode)), i32(AT(skipping_cutscene)), i32(AT(replay_hotkey)),
      i32(AT(skip_speech_flags)), i32(AT(skip_speech_specific_key)), i16(AT(wait_counter)), u8(AT(wait_skip_type)),
      i32(AT(entered_edge)), i32(AT(ground_level_areas_disabled)), i32(AT(inv_activated)), i32(AT(gui_draw_order))});
}

#undef AT

}  // namespace core
