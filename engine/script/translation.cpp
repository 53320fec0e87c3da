/*
 * Looks texts up in the loaded translation and gives scripts access to the result. get_translation
 * serves engine code with host pointers; script_GetTranslation builds on it and copies a found
 * text into script memory, because scripts hold addresses rather than pointers. Both read
 * data::translation_tree, which may be empty, and then texts come back unchanged.
 */
#include "script/translation.h"

#include <cstring>
#include <map>
#include <string>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/translation.h"
#include "script/play_state.h"
#include "script/script_memory.h"

namespace script {

int32_t translated_text_length = 0;

const char* get_translation(const char* text) {
  if (text == nullptr) base::shutdown_with_message("!Null string supplied to CheckForTranslations");
  size_t length = std::strlen(text);
  // A voice token runs up to the first blank: "&12 Hello" has 9 characters, the blank is at 3, and
  // 9 - 4 leaves 5. A token without a blank counts as 0.
  if (text[0] == '&' && play_state.voice_token_not_counted) {
    const char* blank = std::strchr(text, ' ');
    length = blank != nullptr ? length - static_cast<size_t>(blank - text + 1) : 0;
  }
  translated_text_length = static_cast<int32_t>(length);
  // No add-on answers the translation hook; it is asked all the same.
  base::plugin_event_hook(base::kPluginTranslateText, reinterpret_cast<intptr_t>(text));
  if (data::translation_tree) {
    if (const std::string* t = data::translation_tree->find(text)) return t->c_str();
  }
  return text;
}

namespace {

// Translated texts handed to scripts, copied once each into the engine's
// string pool while their translation stays loaded.
struct ScriptCopies {
  const data::TranslationTree* tree = nullptr;
  std::map<const std::string*, uint32_t> addresses;

  uint32_t address_of(const std::string& text) {
    // The map's keys are addresses of strings inside the tree, so they lose their meaning when
    // another tree is loaded; the old copies are released before the map is emptied.
    if (tree != data::translation_tree.get()) {
      for (auto& [t, a] : addresses) script_memory().release(ScriptPool::EngineStrings, a);
      addresses.clear();
      tree = data::translation_tree.get();
    }
    auto it = addresses.find(&text);
    if (it != addresses.end()) return it->second;
    const uint32_t a = script_memory().allocate(ScriptPool::EngineStrings, static_cast<uint32_t>(text.size() + 1));
    if (a == 0) base::shutdown_with_message("GetTranslation: out of memory for script strings");
    std::memcpy(script_memory().host(a), text.c_str(), text.size() + 1);
    addresses.emplace(&text, a);
    return a;
  }
};

ScriptCopies& script_copies() {
  static ScriptCopies copies;
  return copies;
}

}  // namespace

int32_t script_GetTranslation(ScriptOptionalString text) {
  const char* t = get_translation(text.text);
  // An unchanged pointer means no translation was found, so the script gets its own address back
  // and nothing is allocated.
  if (t == text.text) return text.address;
  return static_cast<int32_t>(script_copies().address_of(*data::translation_tree->find(text.text)));
}

int32_t script_IsTranslationAvailable() { return data::translation_tree ? 1 : 0; }

int32_t script_GetTranslationName(int32_t buffer) {
  if (script_address_is_null(buffer)) {
    base::shutdown_with_message("!String argument was null: make sure you pass a string, not an int, as a buffer");
  }
  std::string name = data::translation_file_name;
  const size_t tra = name.find(".tra");
  // The name is cut at the first ".tra", so "french.tra" is given as "french".
  if (tra != std::string::npos) name.resize(tra);
  script_write_string(buffer, name.c_str());
  return script_IsTranslationAvailable();
}

namespace {

const ScriptCommand kTranslationCommands[] = {
    {"GetTranslation", script_command<&script_GetTranslation>},
    {"IsTranslationAvailable", script_command<&script_IsTranslationAvailable>},
    {"GetTranslationName", script_command<&script_GetTranslationName>},
};

}  // namespace

ScriptCommandTable translation_script_commands() { return kTranslationCommands; }

}  // namespace script
