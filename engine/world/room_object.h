// The state of one room object: 48 bytes, kept in the room's RoomState and
// saved whole with it, so its layout is a file format.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

namespace world {

struct RoomObject {
  int32_t x;  // left edge, room coordinates in game units
  int32_t y;  // bottom edge
  int32_t transparency;  // 0 opaque, 255 invisible, 1 to 254 translucent
  uint8_t reserved[16];
  int16_t sprite;
  int16_t baseline;  // used when above 0, else y
  int16_t view;      // 0-based, -1 none
  int16_t loop;
  int16_t frame;
  int16_t wait;
  int16_t moving;  // move-list slot while moving; 0 or -1 when not
  uint8_t cycling;
  uint8_t speed;
  uint8_t on;  // 0 hidden, 1 shown, 2 merged into the background
  uint8_t flags;
  uint8_t padding[2];
};
#pragma pack(pop)

static_assert(sizeof(RoomObject) == 48, "RoomObject is 48 bytes");
static_assert(offsetof(RoomObject, transparency) == 8, "layout");
static_assert(offsetof(RoomObject, sprite) == 28, "layout");
static_assert(offsetof(RoomObject, baseline) == 30, "layout");
static_assert(offsetof(RoomObject, view) == 32, "layout");
static_assert(offsetof(RoomObject, moving) == 40, "layout");
static_assert(offsetof(RoomObject, cycling) == 42, "layout");
static_assert(offsetof(RoomObject, on) == 44, "layout");
static_assert(offsetof(RoomObject, flags) == 45, "layout");

}  // namespace world
