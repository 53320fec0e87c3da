/*
 * Carries out the general script commands: blocking waits, game speed and options, debug displays,
 * timers, the clock and string handling. A command reaches its function through the name table at
 * the end, either directly or through a small adapter that unwraps a script string. The waits set
 * fields of the shared play state and then run whole game frames until the counter has run down.
 * Commands that write strings take script addresses, which are resolved to a buffer and a size
 * limit before a byte is written. Arguments out of range mostly end the program with a message.
 */
#include "core/general_commands.h"

#include <allegro.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "audio/sound_effects.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/not_built.h"
#include "core/events.h"
#include "core/game_frame.h"
#include "core/game_load.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "data/compiled_script.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "data/translation.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "platform/random.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "script/translation.h"
#include "ui/input.h"
#include "ui/standard_dialogs.h"
#include "ui/text_display.h"
#include "script/text_format.h"
#include "ui/text_modes.h"
#include "world/inventory.h"
#include "world/move_list.h"
#include "world/room.h"

namespace core {

// With ask 0 the game ends without a question; otherwise a refused confirmation returns to the
// caller.
void QuitGame(int ask) {
  if (ask != 0 && !ui::ask_quit_confirmation()) return;
  base::shutdown_with_message("|You have exited.");
}

int Random(int max) {
  if (max < 0) return 0;
  // The result can be max itself: for max 3 the modulus is 4, giving 0 to 3. Adding 1 in 64 bits
  // keeps the largest int from overflowing to a modulus that is negative.
  return static_cast<int>(platform::random_next() % (static_cast<int64_t>(max) + 1));
}


// ---- Waits.

namespace {

// game_frame lowers the counter by one per frame and stops at 0, so a wait that simply ran out
// returns 0; 1 means the counter was below 0 when the wait ended. The frame runs before the test:
// 3 takes three frames, and 0 still takes one.
int wait_frames(int frames, int skip_type) {
  script::PlayState& play = script::play_state;
  play.wait_counter = static_cast<int16_t>(frames);
  play.wait_skip_type = static_cast<uint8_t>(skip_type);
  // The wait keeps this address and reads it after each frame, so it must be a field that stays in
  // place, not a local copy.
  run_cycles_until(kWaitInt16AtMostZero, &play.wait_counter);
  return play.wait_counter < 0 ? 1 : 0;
}

}  // namespace

// The three commands differ only in the skip type they store; this one also drops the result.
void Wait(int frames) { wait_frames(frames, 0); }
int WaitKey(int frames) { return wait_frames(frames, 1); }
int WaitMouseKey(int frames) { return wait_frames(frames, 3); }

// ---- Game control.

namespace {


// Guards the index into the options array for both reading and writing. Option 0 is refused.
bool valid_option(int option) { return (option >= 1 && option <= 30) || option == data::kOptionTextLipSync; }

// The engine's version, the screen mode and the sprite cache, in a box.
void debug_show_engine_info() {
  char text[600];
  std::snprintf(text, sizeof text,
                "Talewick Story Engine run-time engine[TVX version 2.61.747[Compiled on May 30 2004 at 17:42:09"
                "[Running %d x %d at %d-bit %s[Sprite cache size: %ld KB (limit %ld KB; %ld locked)",
                SCREEN_W, SCREEN_H, bitmap_color_depth(screen), gfx::fix_16bit_channels ? "BGR" : "",
                static_cast<long>(gfx::sprite_cache.cached_size / 1024), static_cast<long>(gfx::sprite_cache.max_size / 1024),
                static_cast<long>(gfx::sprite_cache.locked_size / 1024));
  // The rest is appended to a string, so the 600 bytes of the buffer bound only the first part.
  std::string info = text;
  if (script::play_state.music_vox_available) info += "[MUSIC.VOX enabled";
  if (script::play_state.voice_mode > 0) info += "[SPEECH.VOX enabled";
  if (data::translation_tree) {
    std::string name = data::translation_file_name;
    const size_t tra = name.find(".tra");
    // Cuts the name at the first ".tra", so "german.tra" is shown as "german".
    if (tra != std::string::npos) name.resize(tra);
    info += "[Using translation " + name;
  }
  if (!setup_config.module_player_on) info += "[(mod/xm player discarded)";
  ui::display_message(info.c_str());
}
// Asks for a room number in the built-in number window and goes there.
void debug_ask_new_room() {
  char prompt[80];
  std::snprintf(prompt, sizeof prompt, "!Enter new room: (in room %d)", world::displayed_room);
  ui::begin_builtin_dialog();
  const int room = ui::input_number_window(prompt);
  ui::end_builtin_dialog();
  // A negative answer leaves the player in the present room.
  if (room >= 0) world::NewRoom(room);
}
void debug_say_not_moving() { ui::display_message("Not currently moving."); }

// A picture of the room's size stretched onto the display at the viewport's
// offset, shown until a key is pressed.
void show_over_room_until_key(BITMAP* picture, bool masked) {
  const int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  // The picture starts off the display by the scrolled distance, so it lines up with the room.
  // With viewport_x 40 and a multiplier of 2, x is -80 and room column 40 falls on display column
  // 0.
  const int x = -gfx::viewport_x * mx, y = -gfx::viewport_y * my;
  if (masked) {
    // The masked form leaves out pixels in the mask colour, so the room stays visible around what
    // was drawn.
    masked_stretch_blit(picture, screen, 0, 0, picture->w, picture->h, x, y, picture->w * mx, picture->h * my);
  } else {
    stretch_blit(picture, screen, 0, 0, picture->w, picture->h, x, y, picture->w * mx, picture->h * my);
  }
  while (!ui::input_kbhit()) rest(10);
  // Takes the key out of the input, so that the game does not act on it afterwards.
  ui::input_getch();
}

void debug_show_walkable_mask() {
  BITMAP* mask = data::current_room.walkable_mask;
  if (!mask) return;
  // Allegro's stretch_blit needs both bitmaps at the same colour depth, so the mask is first
  // converted into a copy at the screen's depth.
  BITMAP* copy = create_bitmap_ex(bitmap_color_depth(screen), mask->w, mask->h);
  if (!copy) return;
  blit(mask, copy, 0, 0, 0, 0, mask->w, mask->h);
  show_over_room_until_key(copy, false);
  destroy_bitmap(copy);
}

// The stages of the character's walk, stage i in game colour i + 1.
void debug_show_route(int data) {
  // 0 stands for the player character; other values are used as the character's index.
  const int c = data == 0 ? data::game_definition.player_character : data;
  if (c < 0 || c >= data::game_definition.character_count || !script::characters)
    base::shutdown_with_message("!Debug: invalid character specified");
  const data::Character& ch = script::characters[c];
  if (ch.walking <= 0) {
    debug_say_not_moving();
    return;
  }
  BITMAP* mask = data::current_room.walkable_mask;
  if (!mask) return;
  BITMAP* route = create_bitmap_ex(bitmap_color_depth(screen), mask->w, mask->h);
  if (!route) return;
  // Everything but the lines must hold the mask colour, or the masked drawing would cover the
  // room.
  clear_to_color(route, bitmap_mask_color(route));
  // Thousands in walking do not count towards the list number: 1005 and 5 pick the same list. The
  // second modulo keeps the index inside the array.
  const world::MoveList& m = world::move_lists[(ch.walking % 1000) % world::kMoveListSlots];
  // Clamped so that a bad stage count cannot lead the loop past the points. The loop joins
  // neighbours, so 4 points give 3 lines, and 0 or 1 point gives none.
  const int stages = std::clamp<int>(m.numstage, 0, world::kMaxMovePoints);
  for (int i = 0; i + 1 < stages; i++) {
    // A point is packed with x in the upper 16 bits and y in the lower; the casts to int16_t bring
    // back the sign. 0x0064FFFE is x 100, y -2.
    const int x1 = static_cast<int16_t>(m.pos[i] >> 16), y1 = static_cast<int16_t>(m.pos[i] & 0xffff);
    const int x2 = static_cast<int16_t>(m.pos[i + 1] >> 16), y2 = static_cast<int16_t>(m.pos[i + 1] & 0xffff);
    line(route, x1, y1, x2, y2, gfx::colour_number_at_depth(bitmap_color_depth(route), i + 1));
  }
  show_over_room_until_key(route, true);
  destroy_bitmap(route);
}

}  // namespace

void SetGameSpeed(int fps) {
  // Added in 64 bits, so an extreme fps cannot overflow. The clamp must come before the cast back
  // to int, and it also makes the debug message show the speed really set.
  long long speed = static_cast<long long>(fps) + script::play_state.game_speed_modifier;
  if (speed < kMinGameSpeed) speed = kMinGameSpeed;
  if (speed > kMaxGameSpeed) speed = kMaxGameSpeed;
  set_game_speed(static_cast<int>(speed));
  if (script::play_state.debug_mode) base::debug_message("Game speed set to %d", static_cast<int>(speed));
}

// Takes the modifier off again, so scripts see their own figure: with a modifier of 5,
// SetGameSpeed(40) runs at 45 and this returns 40. After a clamp the result differs from what was
// asked.
int GetGameSpeed() { return game_speed_fps - script::play_state.game_speed_modifier; }

int SetGameOption(int option, int value) {
  if (!valid_option(option)) base::shutdown_with_message("!SetGameOption: invalid option specified");
  int32_t& slot = data::game_definition.options[option];
  // Read before the slot is overwritten, since slot is a reference to the option itself.
  const int old = slot;
  slot = value;
  // These two options have state derived from them elsewhere, which must be renewed when the value
  // changes.
  if (option == data::kOptionListEveryCopy) world::update_inventory();
  if (option == data::kOptionDisabledGuiStyle) ui::gui_disabled_mode = ui::gui_disabled_style_to_mode(value);
  return old;
}

int GetGameOption(int option) {
  if (!valid_option(option)) base::shutdown_with_message("!GetGameOption: invalid option specified");
  return data::game_definition.options[option];
}

void SetMultitaskingMode(int mode) {
  if (mode != 0 && mode != 1) base::shutdown_with_message("!SetMultitasking: invalid mode parameter");
  // In Allegro's terms, 0 halts the program while its window is in the background and 1 lets it
  // run on.
  set_display_switch_mode(mode == 0 ? SWITCH_PAUSE : SWITCH_BACKGROUND);
}

void Debug(int command, int data) {
  // Outside debug mode nothing happens, not even the error for an unknown command.
  if (script::play_state.debug_mode == 0) return;
  switch (command) {
    case 0: {
      data::Character* player = script::player_character;
      const int items = data::game_definition.inventory_count;
      // Gives the player one of each item. Item 0 is left out, and the second bound keeps the loop
      // within the inventory array.
      if (player)
        for (int i = 1; i < items && i < data::kMaxInventoryItems; i++) player->inventory[i] = 1;
      world::update_inventory();
      break;
    }
    case 1: debug_show_engine_info(); break;
    case 2: debug_show_walkable_mask(); break;
    case 3: debug_ask_new_room(); break;
    case 4: show_fps = data != 0; break;
    case 5: debug_show_route(data); break;
    case 99:
      // Only the trace bit changes; the other script options in the word stay as they are.
      if (data != 0) data::script_options_word |= data::kScriptOptionTrace;
      else data::script_options_word &= ~data::kScriptOptionTrace;
      break;
    default: base::shutdown_with_message("!Debug: unknown command code");
  }
}

// ---- Timers and time.

void SetTimer(int timer, int frames) {
  // Valid timers run from 1 to kScriptTimerCount - 1; slot 0 cannot be set.
  if (timer < 1 || timer >= script::kScriptTimerCount) base::shutdown_with_message("!StartTimer: invalid timer number");
  script::play_state.script_timers[timer] = frames;
}

int IsTimerExpired(int timer) {
  if (timer < 1 || timer >= script::kScriptTimerCount) base::shutdown_with_message("!IsTimerExpired: invalid timer number");
  int32_t& t = script::play_state.script_timers[timer];
  // A timer counts as expired at 1, not at 0. Resetting it to 0 makes the expiry reported once,
  // and later calls return 0 until the timer is set again.
  if (t != 1) return 0;
  t = 0;
  return 1;
}

int GetTime(int what) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  switch (what) {
    case 1: return local.tm_hour;
    case 2: return local.tm_min;
    case 3: return local.tm_sec;
    case 4: return local.tm_mday;
    // tm_mon counts from 0, so January comes back as 1.
    case 5: return local.tm_mon + 1;
    default: base::shutdown_with_message("!GetTime: invalid parameter passed");
  }
}

int GetRawTime() { return static_cast<int>(std::time(nullptr)); }

// ---- Strings.

int StringToInt(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
  bool negative = false;
  // Consumes one sign at most; for "--5" the second sign stops the digit loop and the result is 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    v = v * 10 + (*text - '0');
    // Holds the value at 2147483648, one above the largest int, so a long row of digits cannot
    // overflow and "-2147483648" still converts exactly. Without a minus sign the value is cut to
    // 2147483647 below.
    if (v > static_cast<long long>(INT32_MAX) + 1) v = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int>(v);
}

int StrGetCharAt(const char* text, int index) {
  if (index < 0 || static_cast<size_t>(index) >= std::strlen(text)) return 0;
  // Characters above 127 come back negative: byte 0xE9 gives -23.
  return static_cast<signed char>(text[index]);
}

namespace {

[[noreturn]] void null_string() {
  base::shutdown_with_message("!String argument was null: make sure you pass a string, not an int, as a buffer");
}

// The string at a destination address, writable up to its limit.
char* destination(int32_t address, uint32_t* limit) {
  // Only a null address ends the program here. The resolved pointer may still be null, which is
  // why the callers test it.
  if (script::script_address_is_null(address)) null_string();
  *limit = script::script_string_limit(address);
  return reinterpret_cast<char*>(script::script_buffer(address, *limit));
}

const char* source(int32_t address) {
  if (script::script_address_is_null(address)) null_string();
  return script::script_string(address);
}

template <int (*Convert)(int)>
void convert_case(int32_t address) {
  if (script::script_address_is_null(address)) null_string();
  const char* s = script::script_string(address);
  if (!s) return;
  // The string is read first to learn its length, then asked for again as a writable buffer that
  // includes the terminator.
  char* w = reinterpret_cast<char*>(script::script_buffer(address, static_cast<uint32_t>(std::strlen(s) + 1)));
  if (!w) return;
  // The cast to unsigned char keeps bytes above 127 from reaching Convert as negative numbers.
  for (; *w; w++) *w = static_cast<char>(Convert(static_cast<unsigned char>(*w)));
}

// Changes the 26 ASCII letters only, whatever the locale; other bytes pass through.
int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

void StrSetCharAt(int32_t address, int32_t index, int32_t character) {
  uint32_t limit = 0;
  char* s = destination(address, &limit);
  if (!s) return;
  const size_t length = strnlen(s, limit);
  // An index equal to the length is allowed and appends: in "abc", 3 is accepted and 4 is not. The
  // slot after the index must also exist for the terminator, so with a limit of 200 the last
  // usable index is 198.
  if (index < 0 || static_cast<size_t>(index) > length || index >= static_cast<int>(limit) - 1 || index > 199)
    base::shutdown_with_message("!StrSetCharAt: tried to write past end of string");
  // When appending, the new terminator is written before the old one is overwritten.
  if (static_cast<size_t>(index) == length) s[index + 1] = 0;
  s[index] = static_cast<char>(character);
}

void StrCat(int32_t dest, int32_t src) {
  const char* from = source(src);
  uint32_t limit = 0;
  char* to = destination(dest, &limit);
  if (!to || !from) return;
  const std::string add = from;  // the source may overlap the destination
  size_t length = strnlen(to, limit);
  // A destination with no terminator within its limit counts as full, so nothing is added and its
  // last byte becomes the terminator.
  if (length >= limit) length = limit - 1;
  // One byte is kept for the terminator. With a limit of 10 and 6 characters present, at most 3
  // more fit, and the rest is dropped.
  const size_t n = std::min(add.size(), static_cast<size_t>(limit - 1) - length);
  std::memcpy(to + length, add.data(), n);
  to[length + n] = 0;
  to[limit - 1] = 0;
}

void StrCopy(int32_t dest, int32_t src) {
  const char* from = source(src);
  uint32_t limit = 0;
  char* to = destination(dest, &limit);
  if (!to || !from) return;
  // Copied out first because source and destination may overlap. With a limit of 5, "adventure" is
  // cut to "adve" plus its terminator.
  const std::string text(from, strnlen(from, limit - 1));
  std::memcpy(to, text.c_str(), text.size() + 1);
  to[limit - 1] = 0;
}

int32_t StrContains(int32_t haystack, int32_t needle) {
  const char* h = source(haystack);
  const char* n = source(needle);
  if (!h || !n) return -1;
  // Takes its string by value, so the script's own strings keep their case.
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The position counts from 0: "key" in "Red Key" gives 4, and an empty needle gives 0.
  const size_t at = lower(h).find(lower(n));
  return at == std::string::npos ? -1 : static_cast<int32_t>(at);
}

void StrToLowerCase(int32_t address) { convert_case<&ascii_lower>(address); }
void StrToUpperCase(int32_t address) { convert_case<&ascii_upper>(address); }

namespace {

int32_t script_StringToInt(script::ScriptString s) { return StringToInt(s.text); }

// StrFormat(destination, format, values...): the translated format filled
// with the values, at most 399 characters, then cut to the destination.
int32_t native_StrFormat(const int32_t* args, int32_t argc) {
  if (argc < 2) {
    data::script_error("too few arguments");
    return 0;
  }
  uint32_t limit = 0;
  char* to = destination(args[0], &limit);
  const char* format = script::script_string(args[1]);
  if (!to || !format) return 0;
  std::string text;
  // The values start after the destination and the format, hence args + 2. The text is built apart
  // from the destination, so the destination may itself be among the values, and it stays
  // unchanged when formatting fails.
  if (!script::format_script_text(script::get_translation(format), args + 2, argc - 2, 400, text)) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(limit - 1));
  std::memcpy(to, text.data(), n);
  to[n] = 0;
  return 0;
}
int32_t script_RunQAVGame(script::ScriptString file, int32_t mode, int32_t data) { return RunQAVGame(file.text, mode, data); }
int32_t script_StrGetCharAt(script::ScriptString s, int32_t index) { return StrGetCharAt(s.text, index); }

}  // namespace

namespace {

// The names are those that scripts call. StrFormat stands without the script_command wrapper
// because it takes a varying number of values and needs the raw argument array and its count.
const script::ScriptCommand kGeneralCommands[] = {
    {"Wait", script::script_command<&Wait>},
    {"WaitKey", script::script_command<&WaitKey>},
    {"WaitMouseKey", script::script_command<&WaitMouseKey>},
    {"SetGameSpeed", script::script_command<&SetGameSpeed>},
    {"GetGameSpeed", script::script_command<&GetGameSpeed>},
    {"SetGameOption", script::script_command<&SetGameOption>},
    {"GetGameOption", script::script_command<&GetGameOption>},
    {"GiveScore", script::script_command<&GiveScore>},
    {"SetMultitaskingMode", script::script_command<&SetMultitaskingMode>},
    {"Debug", script::script_command<&Debug>},
    {"RunQAVGame", script::script_command<&script_RunQAVGame>},
    {"SetTimer", script::script_command<&SetTimer>},
    {"IsTimerExpired", script::script_command<&IsTimerExpired>},
    {"GetTime", script::script_command<&GetTime>},
    {"GetRawTime", script::script_command<&GetRawTime>},
    {"StringToInt", script::script_command<&script_StringToInt>},
    {"StrGetCharAt", script::script_command<&script_StrGetCharAt>},
    {"StrSetCharAt", script::script_command<&StrSetCharAt>},
    {"StrCat", script::script_command<&StrCat>},
    {"StrCopy", script::script_command<&StrCopy>},
    {"StrFormat", &native_StrFormat},
    {"StrContains", script::script_command<&StrContains>},
    {"StrToLowerCase", script::script_command<&StrToLowerCase>},
    {"StrToUpperCase", script::script_command<&StrToUpperCase>},
};

}  // namespace

script::ScriptCommandTable general_script_commands() { return kGeneralCommands; }

}  // namespace core
