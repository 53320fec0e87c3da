/*
 * Turns script arguments into checked host pointers and publishes engine commands and records by
 * name. The argument adapters call the getters here before a command runs, and a false result
 * keeps the command from being called. At game load, register_engine_symbols empties the native
 * function table and refills it, ending with the statistics names. The character symbols are
 * published separately, because their count and player are arguments.
 */
#include "script/script_api.h"

#include <cstring>

#include "script/stats_export.h"
#include "script/symbol_table.h"
#include "script/system_info.h"

namespace script {

// Each record must end at or before the next one's start, so a PlayState that grows too large
// stops the build instead of overlapping the mouse record. The character array comes last and is
// checked at run time against kScriptRecordsEnd.
static_assert(kGameRecordAddress + sizeof(PlayState) <= kMouseRecordAddress, "records do not overlap");
static_assert(kMouseRecordAddress + kMouseRecordSize <= kPaletteRecordAddress, "records do not overlap");
static_assert(kPaletteRecordAddress + kPaletteRecordSize <= kSystemRecordAddress, "records do not overlap");
static_assert(sizeof(SystemInfo) == kSystemRecordSize, "\"system\" is the whole record");
static_assert(kSystemRecordAddress + kSystemRecordSize <= kZrStatsRecordAddress, "records do not overlap");
static_assert(kZrStatsRecordAddress + kZrStatsRecordSize <= kZr2StatsRecordAddress, "records do not overlap");
static_assert(kZr2StatsRecordAddress + kZr2StatsRecordSize <= kCharactersAddress, "records do not overlap");

namespace script_api_detail {

bool Arg<ScriptString>::get(int32_t raw, ScriptString& out) {
  out.address = raw;
  out.text = script_string(raw);
  return out.text != nullptr;
}

// Succeeds with null text for a "no string" address; any other address must still resolve to a
// string, or the call is dropped.
bool Arg<ScriptOptionalString>::get(int32_t raw, ScriptOptionalString& out) {
  out.address = raw;
  out.text = nullptr;
  if (script_address_is_null(raw)) return true;
  out.text = script_string(raw);
  return out.text != nullptr;
}

bool Arg<ScriptBuffer>::get(int32_t raw, ScriptBuffer& out) {
  out.address = raw;
  // The limit depends on the address and must be known first, since script_buffer is asked for
  // that many bytes.
  out.limit = script_string_limit(raw);
  out.data = reinterpret_cast<char*>(script_buffer(raw, out.limit));
  return out.data != nullptr;
}

void report_missing_arguments(int32_t given, int32_t wanted) {
  data::script_error("engine function called with %d arguments; it takes %d", given, wanted);
}

}  // namespace script_api_detail

void ScriptBuffer::write(const char* text) const {
  // One byte stays reserved for the NUL: with a limit of 30, at most 29 bytes are copied and the
  // NUL lands at data[29] or earlier. The limit must be at least 1. memmove allows text to overlap
  // the buffer.
  size_t n = strnlen(text, limit - 1);
  std::memmove(data, text, n);
  data[n] = 0;
}

namespace {

const ScriptDataSymbol kScriptDataSymbols[] = {
    {"game", kGameRecordAddress, sizeof(PlayState)},
    {"gs_globals", kGsGlobalsAddress, sizeof(PlayState::gs_globals)},
    {"mouse", kMouseRecordAddress, kMouseRecordSize},
    {"palette", kPaletteRecordAddress, kPaletteRecordSize},
    {"system", kSystemRecordAddress, sizeof(SystemInfo)},
    {"savegameindex", kSaveGameIndexAddress, sizeof(PlayState::save_game_index)},
    // The statistics records, registered by register_stats_exports.
    {"zrstats", kZrStatsRecordAddress, kZrStatsRecordSize},
    {"zr2stats", kZr2StatsRecordAddress, kZr2StatsRecordSize},
};
// Splits the table: rows 0 to 5 are registered by register_engine_symbols, the rest by
// register_stats_exports. A row added before "zrstats" must raise this number.
constexpr size_t kApiDataSymbols = 6;

}  // namespace

const ScriptDataSymbol* script_data_symbols(size_t* count) {
  *count = sizeof kScriptDataSymbols / sizeof kScriptDataSymbols[0];
  return kScriptDataSymbols;
}

void register_engine_symbols(const std::vector<ScriptCommandTable>& tables) {
  clear_native_functions();
  for (const ScriptCommandTable& table : tables) {
    for (const ScriptCommand& c : table) register_native_function(c.name, c.fn);
  }
  for (size_t i = 0; i < kApiDataSymbols; i++) register_data_symbol(kScriptDataSymbols[i].name, kScriptDataSymbols[i].address);
  register_stats_exports();
}

void register_stats_exports() {
  // After every other engine name: the two commands, then their records.
  register_native_function("ZRImport", script_command<&ZRImport>);
  register_native_function("ZR2Export", script_command<&ZR2Export>);
  for (size_t i = kApiDataSymbols; i < sizeof kScriptDataSymbols / sizeof kScriptDataSymbols[0]; i++) {
    register_data_symbol(kScriptDataSymbols[i].name, kScriptDataSymbols[i].address);
  }
}

uint8_t* place_character_records(int count) {
  // The product is taken in 64 bits because 5506369 records of 780 bytes would wrap to 524 in 32
  // bits and seem to fit.
  if (count < 0 || static_cast<uint64_t>(count) * kCharacterRecordSize > kScriptRecordsEnd - kCharactersAddress) {
    return nullptr;
  }
  return place_script_record(kCharactersAddress, static_cast<uint32_t>(count) * kCharacterRecordSize);
}

bool publish_character_symbols(int count, int player) {
  if (count < 0 || static_cast<uint64_t>(count) * kCharacterRecordSize > kScriptRecordsEnd - kCharactersAddress) {
    return false;
  }
  // All checks come before the first change, so a refused call leaves the count and symbols as
  // they were.
  if (count > 0 && (player < 0 || player >= count)) return false;
  script_memory().set_character_count(count);
  register_data_symbol("character", kCharactersAddress);
  // Player 2 gets the array's start plus 1560. With no characters, player is ignored and both
  // symbols share one address.
  register_data_symbol("player", kCharactersAddress + kCharacterRecordSize * static_cast<uint32_t>(count > 0 ? player : 0));
  return true;
}

}  // namespace script
