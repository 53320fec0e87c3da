// The "system" record: what a game script learns about the machine it runs
// on (the graphics mode, the screen in game units, the engine's version) and
// the one field it may write to ask for something (vsync). Its layout is
// fixed to the byte because scripts address its fields by offset. It lives in
// script memory at a fixed address, so the engine and the scripts read and
// write the same bytes; start-up fills it once the graphics mode is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/script_memory.h"

namespace script {

constexpr int kSystemVersionSize = 32;
constexpr int32_t kSystemOsDos = 1;

#pragma pack(push, 1)
struct SystemInfo {
  int32_t mode_width;   // the graphics mode, in pixels
  int32_t mode_height;
  int32_t colour_depth;  // bits per pixel of the mode
  int32_t os;            // kSystemOsDos
  int32_t reserved;      // never read
  int32_t vsync;         // above 0: presenting waits for the retrace
  int32_t viewport_width;   // the game screen in game units
  int32_t viewport_height;  // recomputed at each room entry
  char version[kSystemVersionSize];  // the engine version, NUL-terminated
};
#pragma pack(pop)

static_assert(sizeof(SystemInfo) == 64, "the system record is 64 bytes");
#define SYSTEM_INFO_AT(field, offset) static_assert(offsetof(SystemInfo, field) == (offset), #field " offset")
SYSTEM_INFO_AT(mode_width, 0);
SYSTEM_INFO_AT(mode_height, 4);
SYSTEM_INFO_AT(colour_depth, 8);
SYSTEM_INFO_AT(os, 12);
SYSTEM_INFO_AT(reserved, 16);
SYSTEM_INFO_AT(vsync, 20);
SYSTEM_INFO_AT(viewport_width, 24);
SYSTEM_INFO_AT(viewport_height, 28);
SYSTEM_INFO_AT(version, 32);
#undef SYSTEM_INFO_AT

// The one "system" record, in script memory at kSystemRecordAddress for the
// whole run; all zero bytes at program start.
extern SystemInfo& system_info;

}  // namespace script
