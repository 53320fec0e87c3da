// Character statistics exchanged between games: ZRImport reads another
// game's two-line export into "zrstats", ZR2Export writes "zr2stats" out.
// The words are guarded by an exclusive-or chain and two checksums, and both
// commands act only for the access string of the settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/script_api.h"

namespace script {

#pragma pack(push, 1)
struct ZrStats {
  int16_t words[40];
  char name[56];
};
struct Zr2Stats {
  int16_t words[49];
  uint8_t reserved[2];
  char name[52];
};
#pragma pack(pop)
static_assert(sizeof(ZrStats) == kZrStatsRecordSize, "zrstats is 136 bytes");
static_assert(offsetof(ZrStats, name) == 80, "layout");
static_assert(sizeof(Zr2Stats) == kZr2StatsRecordSize, "zr2stats is 152 bytes");
static_assert(offsetof(Zr2Stats, name) == 100, "layout");

int32_t ZRImport(ScriptString file_name, ScriptString access);
int32_t ZR2Export(ScriptString file_name, ScriptString access);

}  // namespace script
