// Compiled scripts as the editor writes them ("SCOM"): global data, code
// words, string literals, fixups, imports and exports, then an end marker.
// A CompiledScript is a passive image; linking makes instances of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/stream.h"

namespace data {

constexpr int kMaxScriptImports = 1000;
constexpr int kMaxScriptExports = 1000;
constexpr int kMaxScriptNameLength = 299;
constexpr int32_t kMaxScriptFormatVersion = 81;
constexpr uint32_t kScriptEndMarker = 0xbeefcafe;

// Export kinds, in the top 8 bits of an export address word.
constexpr int kExportFunction = 1;  // offset: index of the first code word
constexpr int kExportData = 2;      // offset: byte offset into the global data

struct ScriptExport {
  std::string name;  // a function's name may end in "$" and its parameter count
  uint32_t address;  // kind << 24 | offset
  int kind() const { return static_cast<int>(address >> 24); }
  int32_t offset() const { return static_cast<int32_t>(address & 0xffffff); }
};

struct CompiledScript {
  std::vector<uint8_t> global_data;
  std::vector<int32_t> code;
  std::vector<char> strings;  // shared read-only by every instance
  std::vector<uint8_t> fixup_types;
  std::vector<int32_t> fixup_positions;
  std::vector<std::string> imports;  // an empty name is an empty import slot
  std::vector<ScriptExport> exports;
  int32_t instance_count = 0;  // live instances made from this script
  // While instances live: the script address of the string block they share,
  // and the pool that holds it.
  uint32_t strings_address = 0;
  int strings_pool = 0;
  // Lookup name -> index of the first export that the name selects, built at
  // the first lookup (see script/export_index.h).
  mutable std::unordered_map<std::string, int> export_lookup;
  mutable bool export_lookup_built = false;
};

// Reads a compiled script at the reader's position, leaving it behind the end
// marker. On failure calls script_error with the reason and returns null.
std::unique_ptr<CompiledScript> read_compiled_script(DataReader& in);
// Releases everything the script holds (the record itself stays).
void free_compiled_script(CompiledScript& script);

// The script engine's error state, one for the whole engine.
extern char script_error_text[320];
extern int script_error_flag;
extern int current_script_line;

// Formats the message and stores it as "Error (line %d): %s" when
// current_script_line is above 0, else "Runtime error: %s"; sets the flag.
void script_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Script options: 8 publishes the exports of a script's first instance,
// 16 traces every executed instruction into "script.log".
constexpr int kScriptOptionPublishExports = 8;
constexpr int kScriptOptionTrace = 16;
void script_set_option(int option, int on);
int script_get_option(int option);
// The options word itself, for the machine's per-instruction test.
extern int script_options_word;

}  // namespace data
