#include "script/export_index.h"

namespace script {

namespace {

// Every name that selects an export: the whole name, and each prefix that a
// "$" follows. The first export to claim a key keeps it, so a lookup gives
// what a search in file order would find.
void build_index(const data::CompiledScript& script) {
  auto& index = script.export_lookup;
  index.clear();
  index.reserve(script.exports.size() * 2);
  for (size_t i = 0; i < script.exports.size(); i++) {
    const std::string& name = script.exports[i].name;
    int at = static_cast<int>(i);
    index.emplace(name, at);
    for (size_t p = name.find('$'); p != std::string::npos; p = name.find('$', p + 1)) {
      index.emplace(name.substr(0, p), at);
    }
  }
  script.export_lookup_built = true;
}

}  // namespace

int find_script_export(const data::CompiledScript& script, const char* name) {
  if (name == nullptr) return -1;
  if (!script.export_lookup_built) build_index(script);
  auto it = script.export_lookup.find(name);
  return it == script.export_lookup.end() ? -1 : it->second;
}

}  // namespace script
