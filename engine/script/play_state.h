// The game state record: the running game's settings, counters and small
// tables that belong to no single character, room or GUI. Its layout is fixed
// to the byte because game scripts address its fields by offset (the data
// symbol "game", with "gs_globals" and "savegameindex" inside it) and saved
// games store it whole. It lives in script memory at a fixed address, so the
// engine and the scripts read and write the same bytes.
//
// A script may write any byte of it: whoever uses a field as an index, a count
// or a divisor checks it there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/script_memory.h"

namespace script {

constexpr int kGsGlobalCount = 50;
constexpr int kGlobalIntCount = 500;
constexpr int kGlobalStringCount = 51;
constexpr int kGlobalStringSize = 200;
constexpr int kInventoryListSize = 500;
constexpr int kPlayStateCharacterSlots = 150;
constexpr int kWalkableAreaSwitches = 16;
constexpr int kScriptTimerCount = 21;  // entry 0 is never used
constexpr int kParsedWordSlots = 15;
constexpr int kBadParsedWordSize = 100;
constexpr int kBackgroundFrameSlots = 5;
constexpr int kSaveGameIndexSlots = 20;
constexpr int kMusicQueueSlots = 10;
constexpr int kTakeoverFromSize = 50;
constexpr int kPlayMp3FileNameSize = 25;
constexpr int kParserInputSize = 200;
constexpr int kGuiDrawOrderSlots = 40;

#pragma pack(push, 1)
struct PlayState {
  int32_t score;
  int32_t used_cursor_mode;
  int32_t disabled_user_interface;
  int32_t frame_countdown;
  int32_t debug_mode;
  int32_t gs_globals[kGsGlobalCount];
  int32_t text_time_left;
  int32_t used_inventory_item;
  int32_t inv_top_item;
  int32_t inv_items_per_window;
  int32_t inventory_list_count;
  int32_t inv_columns;
  int32_t text_speed;
  int32_t inv_window_colour;
  int32_t talk_anim_speed;
  int32_t inv_item_width;
  int32_t inv_item_height;
  int32_t speech_outline_colour;
  int32_t speech_portrait_side;
  int32_t speech_textwindow_gui;
  int32_t follower_reappear_delay;
  int32_t total_score;
  int32_t skip_display_mode;
  int32_t no_multiloop_rewind;
  int32_t room_script_call_done;
  int32_t inv_activated;
  int32_t speech_style_switch;
  int32_t max_dialogoption_width;
  int32_t no_hicolour_fade_in;
  int32_t bgspeech_fixed_speed;
  int32_t bgspeech_stays_on_display;
  int32_t voice_token_not_counted;
  int32_t reserved_144;  // no operation reads it; scripts see it
  int32_t speech_music_drop;
  int32_t cutscene_skip_mode;
  int32_t skipping_cutscene;
  int32_t room_width;
  int32_t room_height;
  int32_t game_speed_modifier;
  int32_t score_sound;
  int32_t takeover_data;
  int32_t replay_hotkey;
  int32_t dialog_options_x;
  int32_t dialog_options_y;
  int32_t narrator_speech_character;
  int32_t ambient_sounds_persist;
  int32_t lipsync_speed;
  int32_t close_mouth_time;
  int32_t disable_antialiasing;
  int32_t text_speed_modifier;
  int32_t text_align;
  int32_t thought_bubble_width;
  int32_t min_dialogoption_width;
  int32_t no_dialog_parser;
  int32_t bg_frame_speed;
  int32_t top_bar_background_colour;
  int32_t top_bar_text_colour;
  int32_t top_bar_border_colour;
  int32_t top_bar_border_width;
  int32_t top_bar_y;
  int32_t screenshot_width;
  int32_t screenshot_height;
  int32_t top_bar_font;
  int32_t speech_text_align;
  int32_t auto_walk_to_points;
  int32_t inv_greys_out;
  int32_t skip_speech_specific_key;
  int32_t reserved_1d0[10];  // read and written by no operation, saved as they are
  int32_t recording;
  int32_t playback;
  int16_t replay_timestamp;
  uint8_t padding_202[2];
  int32_t random_seed;
  int32_t region_under_player;
  int32_t screen_faded_out;
  int32_t interaction_dry_run;
  int32_t bg_frame;
  int32_t bg_frame_delay;
  int32_t music_master_before_speech;
  int16_t wait_counter;
  int16_t mouse_bounds[4];  // left, right, top, bottom in screen pixels
  uint8_t padding_22a[2];
  int32_t fade_effect;
  int32_t bg_frame_locked;
  int32_t global_ints[kGlobalIntCount];
  int32_t cur_music_number;
  int32_t music_repeat;
  int16_t inventory_list[kInventoryListSize];
  int16_t char_drawn_width[kPlayStateCharacterSlots];
  int16_t char_drawn_height[kPlayStateCharacterSlots];
  int16_t char_zoom[kPlayStateCharacterSlots];
  int16_t pending_x[kPlayStateCharacterSlots];
  int16_t pending_y[kPlayStateCharacterSlots];
  int32_t music_master_volume;
  int32_t digital_master_volume;
  uint8_t walkable_area_enabled[kWalkableAreaSwitches];
  int16_t flip_mode;
  int16_t viewport_locked;
  int32_t entry_x;
  int32_t entry_y;
  int32_t entered_edge;
  int32_t voice_mode;
  int32_t skip_speech_flags;
  int32_t dialog_request_state;
  int32_t script_timers[kScriptTimerCount];
  int32_t sound_volume;
  int32_t speech_volume;
  int32_t normal_font;
  int32_t speech_font;
  uint8_t wait_skip_type;
  uint8_t padding_1469[3];
  int32_t last_portrait_speaker;
  int32_t music_vox_available;
  int32_t in_conversation;
  int32_t screen_tint;
  int32_t parsed_word_count;
  int16_t parsed_words[kParsedWordSlots];
  char bad_parsed_word[kBadParsedWordSize];
  uint8_t padding_1502[2];
  int32_t raw_colour;
  int32_t bg_frame_modified[kBackgroundFrameSlots];
  int16_t save_game_index[kSaveGameIndexSlots];
  int32_t room_changes;
  int32_t mouse_cursor_hidden;
  int32_t silent_midi;
  int32_t silent_midi_channel;
  int32_t cur_music_repeating;
  int32_t shake_delay;
  int32_t shake_amount;
  int32_t shake_frames_left;
  int32_t ambient_tint_red;
  int32_t ambient_tint_green;
  int32_t ambient_tint_blue;
  int32_t ambient_tint_level;
  int32_t ambient_tint_luminance;
  int32_t music_after_skip;
  int32_t skip_until_char_stops;
  int32_t location_under_mouse;
  int32_t cursor_location;
  int32_t restore_cursor_mode;
  int32_t restore_cursor_image;
  int16_t music_queue_size;
  int16_t music_queue[kMusicQueueSlots];
  char takeover_from[kTakeoverFromSize];
  char playmp3file_name[kPlayMp3FileNameSize];
  char global_strings[kGlobalStringCount][kGlobalStringSize];  // at an odd offset
  char last_parser_input[kParserInputSize];
  uint8_t padding_3e91[3];
  int32_t gui_draw_order[kGuiDrawOrderSlots];
  int32_t ground_level_areas_disabled;
  int32_t blocking_text_overlay;
};
#pragma pack(pop)

static_assert(sizeof(PlayState) == 16188, "the game state record is 16188 bytes");
static_assert(sizeof(PlayState) <= kMouseRecordAddress - kGameRecordAddress, "the record fits below \"mouse\"");

#define PLAY_STATE_AT(field, offset) static_assert(offsetof(PlayState, field) == (offset), #field " offset")
PLAY_STATE_AT(score, 0x0000);
PLAY_STATE_AT(used_cursor_mode, 0x0004);
PLAY_STATE_AT(disabled_user_interface, 0x0008);
PLAY_STATE_AT(frame_countdown, 0x000C);
PLAY_STATE_AT(debug_mode, 0x0010);
PLAY_STATE_AT(gs_globals, 0x0014);
PLAY_STATE_AT(text_time_left, 0x00DC);
PLAY_STATE_AT(used_inventory_item, 0x00E0);
PLAY_STATE_AT(inv_top_item, 0x00E4);
PLAY_STATE_AT(inv_items_per_window, 0x00E8);
PLAY_STATE_AT(inventory_list_count, 0x00EC);
PLAY_STATE_AT(inv_columns, 0x00F0);
PLAY_STATE_AT(text_speed, 0x00F4);
PLAY_STATE_AT(inv_window_colour, 0x00F8);
PLAY_STATE_AT(talk_anim_speed, 0x00FC);
PLAY_STATE_AT(inv_item_width, 0x0100);
PLAY_STATE_AT(inv_item_height, 0x0104);
PLAY_STATE_AT(speech_outline_colour, 0x0108);
PLAY_STATE_AT(speech_portrait_side, 0x010C);
PLAY_STATE_AT(speech_textwindow_gui, 0x0110);
PLAY_STATE_AT(follower_reappear_delay, 0x0114);
PLAY_STATE_AT(total_score, 0x0118);
PLAY_STATE_AT(skip_display_mode, 0x011C);
PLAY_STATE_AT(no_multiloop_rewind, 0x0120);
PLAY_STATE_AT(room_script_call_done, 0x0124);
PLAY_STATE_AT(inv_activated, 0x0128);
PLAY_STATE_AT(speech_style_switch, 0x012C);
PLAY_STATE_AT(max_dialogoption_width, 0x0130);
PLAY_STATE_AT(no_hicolour_fade_in, 0x0134);
PLAY_STATE_AT(bgspeech_fixed_speed, 0x0138);
PLAY_STATE_AT(bgspeech_stays_on_display, 0x013C);
PLAY_STATE_AT(voice_token_not_counted, 0x0140);
PLAY_STATE_AT(reserved_144, 0x0144);
PLAY_STATE_AT(speech_music_drop, 0x0148);
PLAY_STATE_AT(cutscene_skip_mode, 0x014C);
PLAY_STATE_AT(skipping_cutscene, 0x0150);
PLAY_STATE_AT(room_width, 0x0154);
PLAY_STATE_AT(room_height, 0x0158);
PLAY_STATE_AT(game_speed_modifier, 0x015C);
PLAY_STATE_AT(score_sound, 0x0160);
PLAY_STATE_AT(takeover_data, 0x0164);
PLAY_STATE_AT(replay_hotkey, 0x0168);
PLAY_STATE_AT(dialog_options_x, 0x016C);
PLAY_STATE_AT(dialog_options_y, 0x0170);
PLAY_STATE_AT(narrator_speech_character, 0x0174);
PLAY_STATE_AT(ambient_sounds_persist, 0x0178);
PLAY_STATE_AT(lipsync_speed, 0x017C);
PLAY_STATE_AT(close_mouth_time, 0x0180);
PLAY_STATE_AT(disable_antialiasing, 0x0184);
PLAY_STATE_AT(text_speed_modifier, 0x0188);
PLAY_STATE_AT(text_align, 0x018C);
PLAY_STATE_AT(thought_bubble_width, 0x0190);
PLAY_STATE_AT(min_dialogoption_width, 0x0194);
PLAY_STATE_AT(no_dialog_parser, 0x0198);
PLAY_STATE_AT(bg_frame_speed, 0x019C);
PLAY_STATE_AT(top_bar_background_colour, 0x01A0);
PLAY_STATE_AT(top_bar_text_colour, 0x01A4);
PLAY_STATE_AT(top_bar_border_colour, 0x01A8);
PLAY_STATE_AT(top_bar_border_width, 0x01AC);
PLAY_STATE_AT(top_bar_y, 0x01B0);
PLAY_STATE_AT(screenshot_width, 0x01B4);
PLAY_STATE_AT(screenshot_height, 0x01B8);
PLAY_STATE_AT(top_bar_font, 0x01BC);
PLAY_STATE_AT(speech_text_align, 0x01C0);
PLAY_STATE_AT(auto_walk_to_points, 0x01C4);
PLAY_STATE_AT(inv_greys_out, 0x01C8);
PLAY_STATE_AT(skip_speech_specific_key, 0x01CC);
PLAY_STATE_AT(reserved_1d0, 0x01D0);
PLAY_STATE_AT(recording, 0x01F8);
PLAY_STATE_AT(playback, 0x01FC);
PLAY_STATE_AT(replay_timestamp, 0x0200);
PLAY_STATE_AT(random_seed, 0x0204);
PLAY_STATE_AT(region_under_player, 0x0208);
PLAY_STATE_AT(screen_faded_out, 0x020C);
PLAY_STATE_AT(interaction_dry_run, 0x0210);
PLAY_STATE_AT(bg_frame, 0x0214);
PLAY_STATE_AT(bg_frame_delay, 0x0218);
PLAY_STATE_AT(music_master_before_speech, 0x021C);
PLAY_STATE_AT(wait_counter, 0x0220);
PLAY_STATE_AT(mouse_bounds, 0x0222);
PLAY_STATE_AT(fade_effect, 0x022C);
PLAY_STATE_AT(bg_frame_locked, 0x0230);
PLAY_STATE_AT(global_ints, 0x0234);
PLAY_STATE_AT(cur_music_number, 0x0A04);
PLAY_STATE_AT(music_repeat, 0x0A08);
PLAY_STATE_AT(inventory_list, 0x0A0C);
PLAY_STATE_AT(char_drawn_width, 0x0DF4);
PLAY_STATE_AT(char_drawn_height, 0x0F20);
PLAY_STATE_AT(char_zoom, 0x104C);
PLAY_STATE_AT(pending_x, 0x1178);
PLAY_STATE_AT(pending_y, 0x12A4);
PLAY_STATE_AT(music_master_volume, 0x13D0);
PLAY_STATE_AT(digital_master_volume, 0x13D4);
PLAY_STATE_AT(walkable_area_enabled, 0x13D8);
PLAY_STATE_AT(flip_mode, 0x13E8);
PLAY_STATE_AT(viewport_locked, 0x13EA);
PLAY_STATE_AT(entry_x, 0x13EC);
PLAY_STATE_AT(entry_y, 0x13F0);
PLAY_STATE_AT(entered_edge, 0x13F4);
PLAY_STATE_AT(voice_mode, 0x13F8);
PLAY_STATE_AT(skip_speech_flags, 0x13FC);
PLAY_STATE_AT(dialog_request_state, 0x1400);
PLAY_STATE_AT(script_timers, 0x1404);
PLAY_STATE_AT(sound_volume, 0x1458);
PLAY_STATE_AT(speech_volume, 0x145C);
PLAY_STATE_AT(normal_font, 0x1460);
PLAY_STATE_AT(speech_font, 0x1464);
PLAY_STATE_AT(wait_skip_type, 0x1468);
PLAY_STATE_AT(last_portrait_speaker, 0x146C);
PLAY_STATE_AT(music_vox_available, 0x1470);
PLAY_STATE_AT(in_conversation, 0x1474);
PLAY_STATE_AT(screen_tint, 0x1478);
PLAY_STATE_AT(parsed_word_count, 0x147C);
PLAY_STATE_AT(parsed_words, 0x1480);
PLAY_STATE_AT(bad_parsed_word, 0x149E);
PLAY_STATE_AT(raw_colour, 0x1504);
PLAY_STATE_AT(bg_frame_modified, 0x1508);
PLAY_STATE_AT(save_game_index, 0x151C);
PLAY_STATE_AT(room_changes, 0x1544);
PLAY_STATE_AT(mouse_cursor_hidden, 0x1548);
PLAY_STATE_AT(silent_midi, 0x154C);
PLAY_STATE_AT(silent_midi_channel, 0x1550);
PLAY_STATE_AT(cur_music_repeating, 0x1554);
PLAY_STATE_AT(shake_delay, 0x1558);
PLAY_STATE_AT(shake_amount, 0x155C);
PLAY_STATE_AT(shake_frames_left, 0x1560);
PLAY_STATE_AT(ambient_tint_red, 0x1564);
PLAY_STATE_AT(ambient_tint_green, 0x1568);
PLAY_STATE_AT(ambient_tint_blue, 0x156C);
PLAY_STATE_AT(ambient_tint_level, 0x1570);
PLAY_STATE_AT(ambient_tint_luminance, 0x1574);
PLAY_STATE_AT(music_after_skip, 0x1578);
PLAY_STATE_AT(skip_until_char_stops, 0x157C);
PLAY_STATE_AT(location_under_mouse, 0x1580);
PLAY_STATE_AT(cursor_location, 0x1584);
PLAY_STATE_AT(restore_cursor_mode, 0x1588);
PLAY_STATE_AT(restore_cursor_image, 0x158C);
PLAY_STATE_AT(music_queue_size, 0x1590);
PLAY_STATE_AT(music_queue, 0x1592);
PLAY_STATE_AT(takeover_from, 0x15A6);
PLAY_STATE_AT(playmp3file_name, 0x15D8);
PLAY_STATE_AT(global_strings, 0x15F1);
PLAY_STATE_AT(last_parser_input, 0x3DC9);
PLAY_STATE_AT(gui_draw_order, 0x3E94);
PLAY_STATE_AT(ground_level_areas_disabled, 0x3F34);
PLAY_STATE_AT(blocking_text_overlay, 0x3F38);
#undef PLAY_STATE_AT

// Script addresses of the record and of the two tables inside it that have
// data symbols of their own.
constexpr uint32_t kGsGlobalsAddress = kGameRecordAddress + offsetof(PlayState, gs_globals);
constexpr uint32_t kSaveGameIndexAddress = kGameRecordAddress + offsetof(PlayState, save_game_index);

// The one game state record, in script memory for the whole run; all zero
// bytes at program start.
extern PlayState& play_state;

// A pointer to one field, for code that keeps one (the replay layer). The
// record's address is aligned, so every field is aligned to its offset.
template <class T>
T* play_state_field(size_t offset) {
  return reinterpret_cast<T*>(script_memory().host(kGameRecordAddress + static_cast<uint32_t>(offset)));
}

// What the game start values depend on, taken from the loaded game and the
// command line.
struct PlayStateStartValues {
  int32_t debug_mode;             // game option 0, or 1 with "--test"
  int32_t speech_textwindow_gui;  // game option 5 (0 means none)
  int32_t total_score;            // from the game header
  int32_t score_sound;            // game option 1
  int32_t player_character;       // from the game header
  int32_t right_to_left;          // game option 28
  int32_t skip_speech_flags;      // game option 7 already turned into flags
  int32_t character_count;        // the game's characters
};

// Writes the game start values into the record after a game has been loaded;
// the fields that have none keep what they hold. The global ints are not
// touched either.
void set_play_state_start_values(PlayState& state, const PlayStateStartValues& values);

}  // namespace script
