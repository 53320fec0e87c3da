// The character record: 780 bytes, read whole from the game data file, saved
// whole in saved games and seen by scripts as "character" and "player".
// Views are stored as the view number minus 1 (-1 none).
#pragma once

#include <cstddef>
#include <cstdint>

namespace data {

constexpr int kMaxCharacters = 150;
// Sizes the inventory array inside the record: 301 int16 counts take 602 bytes, offsets 112 to
// 713, so another value moves last_x and everything after it and stops the build at the asserts
// below.
constexpr int kMaxInventoryItems = 301;

// Character flags.
constexpr int32_t kCharacterNoScaling = 1;
constexpr int32_t kCharacterViewLocked = 2;
constexpr int32_t kCharacterNotClickable = 4;
constexpr int32_t kCharacterNoDiagonal = 8;
constexpr int32_t kCharacterNoLighting = 0x20;
constexpr int32_t kCharacterTurnsAtOnce = 0x40;
constexpr int32_t kCharacterIgnoresWalkBehinds = 0x80;
constexpr int32_t kCharacterNotSolid = 0x200;
constexpr int32_t kCharacterScaleMoveSpeed = 0x400;
constexpr int32_t kCharacterBehindLeader = 0x4000;
constexpr int32_t kCharacterBumpWait = 0x8000;

#pragma pack(push, 1)
// Field order and widths are the file and saved-game format, so a new field can only take over
// reserved bytes. Packing drops the type's alignment to 1.
struct Character {
  // Because of the minus 1, a stored 0 is view number 1; a zeroed record therefore has views set,
  // and "none" must be written as -1.
  int32_t normal_view;
  int32_t speech_view;
  int32_t view;
  int32_t room;
  int32_t prev_room;
  int32_t x;
  int32_t y;
  int32_t wait;
  int32_t flags;
  int16_t following;
  int16_t follow_info;
  int32_t idle_view;
  int16_t idle_time;
  int16_t idle_left;
  int16_t transparency;
  // 0 or below means not set; character_baseline then falls back to y.
  int16_t baseline;
  int32_t active_inventory;
  int32_t talk_color;
  int32_t think_view;
  int16_t blink_view;
  int16_t blink_interval;
  int16_t blink_timer;
  int16_t blink_frame;
  int16_t walk_speed_y;
  int16_t pic_y_offset;
  int32_t z;
  // Holds pic_x_offset at offset 96.
  uint8_t reserved[16];
  int16_t pic_x_offset;
  int16_t walk_counter;
  int16_t loop;
  int16_t frame;
  int16_t walking;
  int16_t animating;
  int16_t walk_speed;
  int16_t anim_speed;
  int16_t inventory[kMaxInventoryItems];
  int16_t last_x;
  int16_t last_y;
  char name[40];
  char script_name[20];
  uint8_t on;
  // Fills byte 779, bringing the record to 780.
  uint8_t padding;
};
#pragma pack(pop)

// The size alone would not catch fields that trade places, hence the offset checks. They cover
// selected fields only: swapping x and y, for example, would still compile.
static_assert(sizeof(Character) == 780, "Character is 780 bytes");
static_assert(offsetof(Character, flags) == 32, "layout");
static_assert(offsetof(Character, following) == 36, "layout");
static_assert(offsetof(Character, idle_view) == 40, "layout");
static_assert(offsetof(Character, active_inventory) == 52, "layout");
static_assert(offsetof(Character, think_view) == 60, "layout");
static_assert(offsetof(Character, blink_view) == 64, "layout");
static_assert(offsetof(Character, blink_interval) == 66, "layout");
static_assert(offsetof(Character, blink_timer) == 68, "layout");
static_assert(offsetof(Character, pic_y_offset) == 74, "layout");
static_assert(offsetof(Character, z) == 76, "layout");
static_assert(offsetof(Character, reserved) == 80, "layout");
static_assert(offsetof(Character, pic_x_offset) == 96, "layout");
static_assert(offsetof(Character, loop) == 100, "layout");
static_assert(offsetof(Character, walking) == 104, "layout");
static_assert(offsetof(Character, animating) == 106, "layout");
static_assert(offsetof(Character, walk_speed) == 108, "layout");
static_assert(offsetof(Character, inventory) == 112, "layout");
static_assert(offsetof(Character, last_x) == 714, "layout");
static_assert(offsetof(Character, name) == 718, "layout");
static_assert(offsetof(Character, script_name) == 758, "layout");
static_assert(offsetof(Character, on) == 778, "layout");

// The baseline a character sorts and is hit-tested by: its own when set,
// else its y.
inline int character_baseline(const Character& c) { return c.baseline > 0 ? c.baseline : c.y; }

}  // namespace data
