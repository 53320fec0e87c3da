/*
 * Keeps linked symbols in one insertion-ordered list that add, address and is_script_import all
 * search through find, so one matching rule decides both what counts as a duplicate and what a
 * lookup returns.
 */
#include "script/symbol_table.h"

#include <algorithm>
#include <cstring>

#include "base/fatal.h"

namespace script {

ScriptSymbolTable script_symbols;

bool script_name_matches(const std::string& entry, const char* name) {
  size_t n = std::strlen(name);
  if (entry.compare(0, n, name) != 0 || entry.size() < n) return false;
  // The match is one-way: "foo" finds "foo$2" but not "foobar", and "foo$2" does not find a plain
  // "foo".
  return entry.size() == n || entry[n] == '$';
}

void ScriptSymbolTable::add(const char* name, uint32_t address, uint8_t flag) {
  if (entries_.size() >= static_cast<size_t>(kMaxScriptSymbols)) return;
  int i = find(name);
  if (i >= 0) {
    // An engine symbol takes over the entry but keeps its stored name; a script symbol leaves the
    // earlier entry untouched.
    if (flag == kSymbolEngine) {
      entries_[static_cast<size_t>(i)].address = address;
      entries_[static_cast<size_t>(i)].flag = kSymbolEngine;
    }
    return;
  }
  entries_.push_back({name, address, flag});
}

int ScriptSymbolTable::find(const char* name) const {
  for (size_t i = 0; i < entries_.size(); i++) {
    if (script_name_matches(entries_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

uint32_t ScriptSymbolTable::address(const char* name) const {
  int i = find(name);
  return i < 0 ? 0 : entries_[static_cast<size_t>(i)].address;
}

int ScriptSymbolTable::is_script_import(const char* name) const {
  if (name == nullptr) base::shutdown_with_message("is_script_import: NULL pointer passed");
  int i = find(name);
  // 0 means either absent or an engine symbol.
  return i < 0 ? 0 : entries_[static_cast<size_t>(i)].flag;
}

void ScriptSymbolTable::remove_range(uint32_t start, uint32_t size) {
  // Unsigned wraparound checks both ends at once: with start 100 and size 50, address 149 gives 49
  // and goes, while 99 wraps to a huge value and stays.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.address - start < size; }),
                 entries_.end());
}

void add_engine_symbol(const char* name, uint32_t address) { script_symbols.add(name, address, kSymbolEngine); }

void clear_symbol_table() { script_symbols.clear(); }

}  // namespace script
