/*
 * Binds play_state to its fixed place in script memory and writes the values a newly loaded game
 * starts with. Most are constants; the others come from PlayStateStartValues. Since scripts
 * address the same bytes, what is written here is what they read.
 */
#include "script/play_state.h"

#include <algorithm>
#include <cstring>

namespace script {

PlayState& play_state = *place_script_record<PlayState>(kGameRecordAddress);

// Does not clear the record first: a field not assigned here, such as used_inventory_item or
// random_seed, keeps its bytes from before the call. A new field that needs a start value must be
// added here.
void set_play_state_start_values(PlayState& s, const PlayStateStartValues& v) {
  s.score = 0;
  s.disabled_user_interface = 0;
  s.frame_countdown = -1;
  s.debug_mode = v.debug_mode;
  for (int i = 0; i < kGsGlobalCount; i++) s.gs_globals[i] = 0;
  s.text_time_left = -1;
  s.inv_top_item = 0;
  s.inv_items_per_window = 0;
  s.inventory_list_count = 0;
  s.text_speed = 15;
  s.inv_window_colour = 7;
  s.talk_anim_speed = 5;
  s.inv_item_width = 40;
  s.inv_item_height = 22;
  s.speech_outline_colour = 16;
  s.speech_portrait_side = 0;
  // 0 in the game option means no text window, stored as -1; another value, such as 4, is kept as
  // it is.
  s.speech_textwindow_gui = v.speech_textwindow_gui == 0 ? -1 : v.speech_textwindow_gui;
  s.follower_reappear_delay = 150;
  s.total_score = v.total_score;
  s.skip_display_mode = 3;
  s.no_multiloop_rewind = 0;
  s.room_script_call_done = 0;
  s.speech_style_switch = 0;
  s.max_dialogoption_width = 180;
  s.no_hicolour_fade_in = 0;
  s.bgspeech_fixed_speed = 0;
  s.bgspeech_stays_on_display = 0;
  s.voice_token_not_counted = 0;
  s.reserved_144 = 70;
  s.speech_music_drop = 60;
  s.cutscene_skip_mode = 0;
  s.skipping_cutscene = 0;
  s.game_speed_modifier = 0;
  s.score_sound = v.score_sound;
  s.replay_hotkey = 318;
  s.dialog_options_x = 0;
  s.dialog_options_y = 0;
  s.narrator_speech_character = v.player_character;
  s.ambient_sounds_persist = 0;
  s.lipsync_speed = 15;
  s.close_mouth_time = 10;
  s.disable_antialiasing = 0;
  s.text_speed_modifier = 0;
  s.text_align = v.right_to_left ? 3 : 1;
  s.thought_bubble_width = 100;
  s.min_dialogoption_width = 0;
  s.no_dialog_parser = 0;
  s.bg_frame_speed = 0;
  s.top_bar_background_colour = 8;
  s.top_bar_text_colour = 16;
  s.top_bar_border_colour = 8;
  s.top_bar_border_width = 1;
  s.top_bar_y = 25;
  s.screenshot_width = 160;
  s.screenshot_height = 100;
  s.top_bar_font = -1;
  s.speech_text_align = 2;
  s.auto_walk_to_points = 1;
  s.inv_greys_out = 0;
  s.skip_speech_specific_key = 0;
  s.region_under_player = 0;
  s.screen_faded_out = 0;
  // The same value as kNoDryRun; with another one left over, run_interaction_event would look for
  // handlers without running them.
  s.interaction_dry_run = 0;
  s.bg_frame = 0;
  s.bg_frame_delay = 0;
  s.wait_counter = 0;
  s.bg_frame_locked = 0;
  s.cur_music_number = -1;
  s.music_repeat = 1;
  // The count comes from the game file: only the record's 150 slots are set.
  int chars = std::clamp(v.character_count, 0, kPlayStateCharacterSlots);
  // A count of 200 sets 150 slots and a negative count sets none. Slots from the count upwards
  // keep what they hold.
  for (int i = 0; i < chars; i++) {
    s.char_zoom[i] = 100;
    s.pending_x[i] = 30000;
  }
  s.music_master_volume = 160;
  s.digital_master_volume = -1;
  // The fill works bytewise, which gives 1 in each switch because the entries are single bytes;
  // wider entries would need a loop.
  std::memset(s.walkable_area_enabled, 1, sizeof s.walkable_area_enabled);
  s.flip_mode = 0;
  s.viewport_locked = 0;
  s.skip_speech_flags = v.skip_speech_flags;
  for (int i = 0; i < kScriptTimerCount; i++) s.script_timers[i] = 0;
  s.sound_volume = 255;
  s.speech_volume = 255;
  s.normal_font = 0;
  s.speech_font = 1;
  s.wait_skip_type = 0;
  s.last_portrait_speaker = -1;
  s.in_conversation = 0;
  s.screen_tint = -1;
  // Clearing the first byte is enough to make the string empty; the bytes after it stay.
  s.bad_parsed_word[0] = 0;
  for (int i = 0; i < kBackgroundFrameSlots; i++) s.bg_frame_modified[i] = 0;
  s.room_changes = 0;
  s.silent_midi = 0;
  s.cur_music_repeating = 0;
  s.shake_frames_left = 0;
  s.ambient_tint_level = 0;
  s.ambient_tint_luminance = 255;
  s.skip_until_char_stops = -1;
  s.location_under_mouse = -1;
  s.cursor_location = -1;
  s.restore_cursor_mode = -1;
  s.restore_cursor_image = -1;
  s.music_queue_size = 0;
  // Clears the whole table, 51 strings of 200 bytes, so no text from an earlier game remains
  // behind the terminators.
  std::memset(s.global_strings, 0, sizeof s.global_strings);
  s.last_parser_input[0] = 0;
  s.ground_level_areas_disabled = 0;
  s.blocking_text_overlay = -1;
}

}  // namespace script
