#include "script/script_api.h"

#include <strings.h>

#include <cstring>

#include "core/events.h"
#include "core/general_commands.h"
#include "gfx/raw_drawing.h"
#include "gfx/sprite_cache.h"
#include "script/script_files.h"
#include "script/script_globals.h"
#include "script/script_runs.h"
#include "script/symbol_table.h"
#include "ui/frame_input.h"
#include "ui/input.h"
#include "world/room.h"

static_assert(kGameRecordAddress + sizeof(PlayState) <= kMouseRecordAddress, "records do not overlap");
static_assert(kMouseRecordAddress + kMouseRecordSize <= kPaletteRecordAddress, "records do not overlap");
static_assert(kPaletteRecordAddress + kPaletteRecordSize <= kSystemRecordAddress, "records do not overlap");
static_assert(kSystemRecordAddress + kSystemRecordSize <= kZrStatsRecordAddress, "records do not overlap");
static_assert(kZrStatsRecordAddress + kZrStatsRecordSize <= kZr2StatsRecordAddress, "records do not overlap");
static_assert(kZr2StatsRecordAddress + kZr2StatsRecordSize <= kCharactersAddress, "records do not overlap");

namespace script_api_detail {

bool Arg<ScriptString>::get(int32_t raw, ScriptString& out) {
  out.address = raw;
  out.text = script_string(raw);
  return out.text != nullptr;
}

bool Arg<ScriptOptionalString>::get(int32_t raw, ScriptOptionalString& out) {
  out.address = raw;
  out.text = nullptr;
  if (script_address_is_null(raw)) return true;
  out.text = script_string(raw);
  return out.text != nullptr;
}

bool Arg<ScriptBuffer>::get(int32_t raw, ScriptBuffer& out) {
  out.address = raw;
  out.limit = script_string_limit(raw);
  out.data = reinterpret_cast<char*>(script_buffer(raw, out.limit));
  return out.data != nullptr;
}

void report_missing_arguments(int32_t given, int32_t wanted) {
  script_error("engine function called with %d arguments; it takes %d", given, wanted);
}

}  // namespace script_api_detail

void ScriptBuffer::write(const char* text) const {
  size_t n = strnlen(text, limit - 1);
  std::memmove(data, text, n);
  data[n] = 0;
}

namespace {

int32_t script_SaveScreenShot(ScriptString name) { return gfx::SaveScreenShot(name.text); }

// The three commands that are the C library's own string functions.
int32_t StrComp(ScriptString a, ScriptString b) { return std::strcmp(a.text, b.text); }
int32_t StrCaseComp(ScriptString a, ScriptString b) { return strcasecmp(a.text, b.text); }
int32_t StrLen(ScriptString s) { return static_cast<int32_t>(std::strlen(s.text)); }

// One line per command, grouped by the part of the engine that owns it.
// The commands of parts not built yet are added with those parts.
const ScriptCommand kScriptCommands[] = {
    // script runs
    {"ClaimEvent", script_command<&ClaimEvent>},
    // pause and cutscenes
    {"EndCutscene", script_command<&core::script_EndCutscene>},
    {"IsGamePaused", script_command<&core::script_IsGamePaused>},
    {"PauseGame", script_command<&core::script_PauseGame>},
    {"SkipUntilCharacterStops", script_command<&core::script_SkipUntilCharacterStops>},
    {"StartCutscene", script_command<&core::script_StartCutscene>},
    {"UnPauseGame", script_command<&core::script_UnPauseGame>},
    // general commands
    {"QuitGame", script_command<&core::QuitGame>},
    {"Random", script_command<&core::Random>},
    // sprites
    {"DeleteSprite", script_command<&gfx::DeleteSprite>},
    // screenshots
    {"SaveScreenShot", script_command<&script_SaveScreenShot>},
    // global variables
    {"SetGlobalInt", script_command<&SetGlobalInt>},
    {"GetGlobalInt", script_command<&GetGlobalInt>},
    {"SetGlobalString", script_command<&SetGlobalString>},
    {"GetGlobalString", script_command<&GetGlobalString>},
    // script data files
    {"FileOpen", script_command<&FileOpen>},
    {"FileClose", script_command<&FileClose>},
    {"FileWrite", script_command<&FileWrite>},
    {"FileWriteRawLine", script_command<&FileWriteRawLine>},
    {"FileRead", script_command<&FileRead>},
    {"FileIsEOF", script_command<&FileIsEOF>},
    {"FileIsError", script_command<&FileIsError>},
    {"FileWriteInt", script_command<&FileWriteInt>},
    {"FileReadInt", script_command<&FileReadInt>},
    {"FileReadRawChar", script_command<&FileReadRawChar>},
    {"FileReadRawInt", script_command<&FileReadRawInt>},
    // replays
    {"StartRecording", script_command<&ui::script_StartRecording>},
    // rooms
    {"CallRoomScript", script_command<&CallRoomScript>},
    {"HasPlayerBeenInRoom", script_command<&HasPlayerBeenInRoom>},
    {"NewRoom", script_command<&NewRoom>},
    {"NewRoomEx", script_command<&NewRoomEx>},
    {"ResetRoom", script_command<&ResetRoom>},
    {"SetRestartPoint", script_command<&SetRestartPoint>},
    // per-frame input
    {"IsButtonDown", script_command<&ui::script_IsButtonDown>},
    {"IsKeyPressed", script_command<&ui::script_IsKeyPressed>},
    // bound to the C library
    {"StrCaseComp", script_command<&StrCaseComp>},
    {"StrComp", script_command<&StrComp>},
    {"StrLen", script_command<&StrLen>},
};

const ScriptDataSymbol kScriptDataSymbols[] = {
    {"game", kGameRecordAddress, sizeof(PlayState)},
    {"gs_globals", kGsGlobalsAddress, sizeof(PlayState::gs_globals)},
    {"mouse", kMouseRecordAddress, kMouseRecordSize},
    {"palette", kPaletteRecordAddress, kPaletteRecordSize},
    {"system", kSystemRecordAddress, kSystemRecordSize},
    {"savegameindex", kSaveGameIndexAddress, sizeof(PlayState::save_game_index)},
    // The statistics records, registered by register_stats_exports.
    {"zrstats", kZrStatsRecordAddress, kZrStatsRecordSize},
    {"zr2stats", kZr2StatsRecordAddress, kZr2StatsRecordSize},
};
constexpr size_t kApiDataSymbols = 6;

}  // namespace

const ScriptCommand* script_commands(size_t* count) {
  *count = sizeof kScriptCommands / sizeof kScriptCommands[0];
  return kScriptCommands;
}

const ScriptDataSymbol* script_data_symbols(size_t* count) {
  *count = sizeof kScriptDataSymbols / sizeof kScriptDataSymbols[0];
  return kScriptDataSymbols;
}

void register_script_api() {
  clear_native_functions();
  for (const ScriptCommand& c : kScriptCommands) register_native_function(c.name, c.fn);
  for (size_t i = 0; i < kApiDataSymbols; i++) register_data_symbol(kScriptDataSymbols[i].name, kScriptDataSymbols[i].address);
  register_stats_exports();
}

void register_stats_exports() {
  // ZRImport and ZR2Export come before their records once the statistics
  // commands exist; until then only the records are published.
  for (size_t i = kApiDataSymbols; i < sizeof kScriptDataSymbols / sizeof kScriptDataSymbols[0]; i++) {
    register_data_symbol(kScriptDataSymbols[i].name, kScriptDataSymbols[i].address);
  }
}

uint8_t* place_character_records(int count) {
  if (count < 0 || static_cast<uint64_t>(count) * kCharacterRecordSize > kScriptRecordsEnd - kCharactersAddress) {
    return nullptr;
  }
  return place_script_record(kCharactersAddress, static_cast<uint32_t>(count) * kCharacterRecordSize);
}

bool publish_character_symbols(int count, int player) {
  if (count < 0 || static_cast<uint64_t>(count) * kCharacterRecordSize > kScriptRecordsEnd - kCharactersAddress) {
    return false;
  }
  if (count > 0 && (player < 0 || player >= count)) return false;
  script_memory().set_character_count(count);
  register_data_symbol("character", kCharactersAddress);
  register_data_symbol("player", kCharactersAddress + kCharacterRecordSize * static_cast<uint32_t>(count > 0 ? player : 0));
  return true;
}
