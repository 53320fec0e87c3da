// The script interface: every engine command that a game script may call and
// every engine record it may read or write, registered by name before the
// game's scripts are linked. Each folder lists the commands it implements in
// its own table of {name, adapter} entries; core joins the tables and hands
// them to register_engine_symbols. The adapter of a command turns the
// script's int32 arguments into checked strings, buffers and ints, and the
// command's result back into an int32. Records live in script memory at
// fixed addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/play_state.h"
#include "data/compiled_script.h"
#include "script/script_memory.h"
#include "script/vm.h"

// ---- Argument types of commands. A command takes int32_t for numbers (and
// for addresses it checks itself), or one of these.

namespace script {

// A string the command reads: the text is never null. A null, outside or
// unterminated address is a script error and the command is not called.
struct ScriptString {
  int32_t address;
  const char* text;
};
// The same, where an address at or below 4096 means "no string" (text null).
struct ScriptOptionalString {
  int32_t address;
  const char* text;
};
// A text buffer the command fills: limit bytes with the NUL, 30 inside a
// character record and 200 elsewhere, all of them script memory.
struct ScriptBuffer {
  int32_t address;
  char* data;
  uint32_t limit;
  // Copies `text` in, cut to the limit, with its NUL.
  void write(const char* text) const;
};

namespace script_api_detail {

template <class T>
struct Arg;
template <>
struct Arg<int32_t> {
  static bool get(int32_t raw, int32_t& out) {
    out = raw;
    return true;
  }
};
template <>
struct Arg<ScriptString> {
  static bool get(int32_t raw, ScriptString& out);
};
template <>
struct Arg<ScriptOptionalString> {
  static bool get(int32_t raw, ScriptOptionalString& out);
};
template <>
struct Arg<ScriptBuffer> {
  static bool get(int32_t raw, ScriptBuffer& out);
};

// Reports a call with fewer arguments than the command takes.
void report_missing_arguments(int32_t given, int32_t wanted);

template <class R>
struct Result {
  template <class F>
  static int32_t of(F&& f) {
    return static_cast<int32_t>(f());
  }
};
template <>
struct Result<void> {
  template <class F>
  static int32_t of(F&& f) {
    f();
    return 0;
  }
};

template <auto F>
struct Adapter;

template <class R, class... A, R (*F)(A...)>
struct Adapter<F> {
  static constexpr int32_t kArity = static_cast<int32_t>(sizeof...(A));
  static_assert(kArity <= kMaxNativeArguments, "engine commands take at most 9 arguments");

  static int32_t call(const int32_t* args, int32_t argc) {
    // Extra arguments are ignored; missing ones would be read from nowhere.
    if (argc < kArity) {
      report_missing_arguments(argc, kArity);
      return 0;
    }
    return invoke(args, std::index_sequence_for<A...>{});
  }

 private:
  template <size_t... I>
  static int32_t invoke([[maybe_unused]] const int32_t* args, std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> values;
    bool ok = (true && ... && Arg<std::decay_t<A>>::get(args[I], std::get<I>(values)));
    if (!ok) return 0;
    return Result<R>::of([&] { return F(std::get<I>(values)...); });
  }
};

}  // namespace script_api_detail

// One registered command: its script name and its adapter.
struct ScriptCommand {
  const char* name;
  ScriptNativeFn fn;
};
// The adapter of a command function: script_command<&GiveScore>.
template <auto F>
constexpr ScriptNativeFn script_command = &script_api_detail::Adapter<F>::call;

// A folder's command table, in registration order: a view of a constant
// array of entries.
class ScriptCommandTable {
 public:
  template <size_t N>
  constexpr ScriptCommandTable(const ScriptCommand (&commands)[N]) : commands_(commands), count_(N) {}
  constexpr const ScriptCommand* begin() const { return commands_; }
  constexpr const ScriptCommand* end() const { return commands_ + count_; }
  constexpr size_t size() const { return count_; }

 private:
  const ScriptCommand* commands_;
  size_t count_;
};

// A record that scripts see under a data symbol.
struct ScriptDataSymbol {
  const char* name;
  uint32_t address;
  uint32_t size;
};
// The data symbols that register_engine_symbols and register_stats_exports
// add, in that order ("character" and "player" come with the game's
// characters).
const ScriptDataSymbol* script_data_symbols(size_t* count);

// Sizes of the records at the fixed addresses of script_memory.h.
constexpr uint32_t kMouseRecordSize = 8;  // x, y in game units
constexpr uint32_t kPaletteRecordSize = 1024;  // 256 x red, green, blue, filler
constexpr uint32_t kSystemRecordSize = 64;
constexpr uint32_t kZrStatsRecordSize = 136;
constexpr uint32_t kZr2StatsRecordSize = 152;

// A record at its fixed address, for the part that owns it; the bytes are
// those scripts read and write. Zero at program start.
template <class T>
T& script_record_at(uint32_t address) {
  static_assert(std::is_trivially_copyable<T>::value, "script records are plain bytes");
  return *reinterpret_cast<T*>(script_memory().host(address));
}

// Registers the commands of `tables`, table after table in the order given,
// then "game", "gs_globals", "mouse", "palette", "system" and
// "savegameindex", then the statistics records. Run at every game load,
// before anything is linked; the engine function handles start again from
// the first.
void register_engine_symbols(const std::vector<ScriptCommandTable>& tables);
void register_stats_exports();

// The character array in script memory: `count` zeroed records of 780 bytes
// at their fixed place; null when that many do not fit.
uint8_t* place_character_records(int count);
// Publishes "character" (the array) and "player" (the record of character
// `player` now; it does not follow later changes of the player). False when
// the count or the player is out of range.
bool publish_character_symbols(int count, int player);

}  // namespace script
