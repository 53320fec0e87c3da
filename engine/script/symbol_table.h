// The global symbol table through which scripts are linked: the engine's
// registered functions and data symbols, and the exports of the global script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace script {

constexpr int kMaxScriptSymbols = 1000;

// Flags of an entry.
constexpr uint8_t kSymbolEngine = 0;
constexpr uint8_t kSymbolScript = 1;

// True when `entry` is `name` itself or `name` followed by "$" and anything
// (the suffix that carries a function's parameter count).
bool script_name_matches(const std::string& entry, const char* name);

class ScriptSymbolTable {
 public:
  struct Entry {
    std::string name;
    uint32_t address;
    uint8_t flag;
  };

  // Adds or, for an engine entry, replaces; a full table ignores the call.
  void add(const char* name, uint32_t address, uint8_t flag);
  // Index of the first matching entry in insertion order, or -1.
  int find(const char* name) const;
  uint32_t address(const char* name) const;
  // The entry's flag, 0 when absent; a null name ends the game.
  int is_script_import(const char* name) const;
  // Removes every entry whose address lies in start .. start + size - 1.
  void remove_range(uint32_t start, uint32_t size);
  void clear() { entries_.clear(); }
  int count() const { return static_cast<int>(entries_.size()); }
  const Entry& entry(int i) const { return entries_[static_cast<size_t>(i)]; }

 private:
  std::vector<Entry> entries_;
};

extern ScriptSymbolTable script_symbols;

inline void symbol_table_add(ScriptSymbolTable& t, const char* name, uint32_t address, uint8_t flag) {
  t.add(name, address, flag);
}
inline int symbol_table_find(const ScriptSymbolTable& t, const char* name) { return t.find(name); }
inline uint32_t symbol_table_get_address(const ScriptSymbolTable& t, const char* name) { return t.address(name); }
inline int is_script_import(const ScriptSymbolTable& t, const char* name) { return t.is_script_import(name); }
inline void symbol_table_remove_range(ScriptSymbolTable& t, uint32_t start, uint32_t size) {
  t.remove_range(start, size);
}
// Registers an engine function handle or data symbol (flag 0).
void add_engine_symbol(const char* name, uint32_t address);
void clear_symbol_table();

}  // namespace script
