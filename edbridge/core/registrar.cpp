/*
 * Reads a registry script into a tree of keys, then walks that tree to write to a RegistrySink or
 * to delete from it. The recursive-descent parser moves a byte position forward through the text,
 * replaces variables as it reads words and keeps the first error it meets. Parsing ends before the
 * first sink call, so a malformed script changes nothing. The two walks build backslash-separated
 * paths from the nested names and differ on failure: registering stops at the first refusal, while
 * unregistering carries on and reports the failure at the end.
 */
#include "registrar.h"

#include <cctype>
#include <new>

namespace edbridge {

namespace {

// The root key's block counts as depth 1, so a block at depth 17 is refused. The limit also bounds
// the recursion of the two walks over the finished tree.
constexpr int kMaxDepth = 16;

struct Key {
  std::string name;
  bool no_remove = false;
  bool force_remove = false;
  bool has_default = false;
  std::string default_value;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<Key> children;
};

class Parser {
 public:
  Parser(const std::string& text, const RegistryVariables& variables) : text_(text), variables_(variables) {}

  bool parse(std::vector<Key>* keys) {
    std::string root;
    if (!word(&root)) return fail("the script names no root key");
    if (root != "HKCR" && root != "HKEY_CLASSES_ROOT") return fail("unsupported root key " + root);
    if (!body(keys, 1)) return false;
    skip_space();
    if (pos_ != text_.size()) return fail("text after the root key's block");
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Keeps the first reason: when word() has already failed on an unknown variable, the caller's
  // broader "expected a key name" does not replace it.
  bool fail(const std::string& why) {
    if (error_.empty()) error_ = why + " (at byte " + std::to_string(pos_) + ")";
    return false;
  }

  // The cast matters because isspace is undefined for negative values, which a plain char can hold
  // for bytes above 0x7F.
  void skip_space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) pos_++;
  }

  bool peek(char c) {
    skip_space();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  bool expect(char c) {
    if (!peek(c)) return fail(std::string("expected '") + c + "'");
    pos_++;
    return true;
  }

  // Replaced text is not scanned again, so a percent sign inside a variable's value stays as it
  // is. If a name occurs twice among the variables the last one wins, as the search does not stop
  // at a match.
  bool substitute(const std::string& raw, std::string* out) {
    out->clear();
    for (size_t i = 0; i < raw.size(); i++) {
      if (raw[i] != '%') {
        out->push_back(raw[i]);
        continue;
      }
      size_t end = raw.find('%', i + 1);
      if (end == std::string::npos) return fail("unterminated variable in " + raw);
      std::string name = raw.substr(i + 1, end - i - 1);
      if (name.empty()) {
        out->push_back('%');
      } else {
        const std::string* value = nullptr;
        for (const auto& v : variables_) {
          if (v.first == name) value = &v.second;
        }
        if (!value) return fail("unknown variable %" + name + "%");
        *out += *value;
      }
      i = end;
    }
    return true;
  }

  // A bare word or a quoted text, variables replaced.
  bool word(std::string* out) {
    skip_space();
    std::string raw;
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      pos_++;
      for (;;) {
        if (pos_ >= text_.size()) return fail("unterminated quoted text");
        char c = text_[pos_++];
        if (c == '\'') {
          // 'It''s' yields It's: a doubled quote adds one quote and reading goes on, while a
          // single one ends the text.
          if (pos_ < text_.size() && text_[pos_] == '\'') {
            raw.push_back('\'');
            pos_++;
            continue;
          }
          break;
        }
        raw.push_back(c);
      }
    } else {
      // A class id in braces is a name, not a block.
      if (pos_ + 1 < text_.size() && text_[pos_] == '{' && std::isxdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
        size_t end = text_.find('}', pos_);
        if (end == std::string::npos) return fail("unterminated class id");
        raw = text_.substr(pos_, end + 1 - pos_);
        pos_ = end + 1;
      }
      while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '{' || c == '}' || c == '=' || c == '\'') break;
        raw.push_back(c);
        pos_++;
      }
      // No reason is recorded here, so the caller's own message becomes the error. An empty quoted
      // text does not come this way and counts as a word.
      if (raw.empty()) return false;
    }
    return substitute(raw, out);
  }

  // "= s 'text'"
  bool string_value(std::string* out) {
    if (!expect('=')) return false;
    std::string type;
    if (!word(&type)) return fail("expected a value type");
    if (type != "s") return fail("unsupported value type " + type);
    skip_space();
    // Checked before word() is called, because word() would accept a bare word as well.
    if (pos_ >= text_.size() || text_[pos_] != '\'') return fail("expected a quoted value");
    return word(out);
  }

  bool body(std::vector<Key>* keys, int depth) {
    if (depth > kMaxDepth) return fail("keys nested too deeply");
    if (!expect('{')) return false;
    for (;;) {
      if (peek('}')) {
        pos_++;
        return true;
      }
      if (pos_ >= text_.size()) return fail("unterminated block");
      std::string name;
      if (!word(&name)) return fail("expected a key name");
      if (name == "val") {
        std::string value_name, value;
        if (!word(&value_name)) return fail("expected a value name");
        if (!string_value(&value)) return false;
        // The root's block has no key of its own, so a val placed directly in it is refused.
        if (!parent_) return fail("a value outside a key");
        parent_->values.emplace_back(value_name, value);
        continue;
      }
      Key key;
      // The flags may stand before the name in either order or together; the first word that is
      // not a flag is the key's name.
      for (;;) {
        if (name == "NoRemove") {
          key.no_remove = true;
        } else if (name == "ForceRemove") {
          key.force_remove = true;
        } else {
          break;
        }
        if (!word(&name)) return fail("expected a key name");
      }
      // A backslash would make one name span several levels of the path. An empty name would leave
      // a path ending in a backslash, or an empty path at the top level.
      if (name.empty() || name.find('\\') != std::string::npos) return fail("bad key name " + name);
      key.name = name;
      if (peek('=')) {
        key.has_default = true;
        if (!string_value(&key.default_value)) return false;
      }
      keys->push_back(std::move(key));
      if (peek('{')) {
        // The pointer into the vector stays valid during the nested call, because that call
        // appends to the key's children and not to *keys. It is restored before the next sibling
        // is appended, which may move the elements.
        Key* saved = parent_;
        parent_ = &keys->back();
        bool ok = body(&keys->back().children, depth + 1);
        parent_ = saved;
        if (!ok) return false;
      }
    }
  }

  const std::string& text_;
  const RegistryVariables& variables_;
  size_t pos_ = 0;
  std::string error_;
  Key* parent_ = nullptr;  // the key whose block is being read; null at the root
};

bool apply_register(const std::vector<Key>& keys, const std::string& prefix, RegistrySink& sink) {
  for (const Key& key : keys) {
    std::string path = prefix.empty() ? key.name : prefix + "\\" + key.name;
    // The old tree must go before the key is created, or the new key would be deleted with it.
    // Changes made before a refusal are not undone.
    if (key.force_remove && !sink.delete_tree(path)) return false;
    if (!sink.create_key(path)) return false;
    if (key.has_default && !sink.set_value(path, "", key.default_value)) return false;
    for (const auto& v : key.values) {
      if (!sink.set_value(path, v.first, v.second)) return false;
    }
    if (!apply_register(key.children, path, sink)) return false;
  }
  return true;
}

bool apply_unregister(const std::vector<Key>& keys, const std::string& prefix, RegistrySink& sink) {
  bool ok = true;
  for (const Key& key : keys) {
    std::string path = prefix.empty() ? key.name : prefix + "\\" + key.name;
    if (key.no_remove) {
      // The call stands left of && so that it runs even after an earlier failure.
      ok = apply_unregister(key.children, path, sink) && ok;
    } else {
      ok = sink.delete_tree(path) && ok;
    }
  }
  return ok;
}

}  // namespace

HRESULT apply_registry_script(const std::string& script, const RegistryVariables& variables, bool do_register,
                              RegistrySink& sink, std::string* error) {
  std::vector<Key> keys;
  try {
    Parser parser(script, variables);
    if (!parser.parse(&keys)) {
      if (error) *error = parser.error();
      return E_INVALIDARG;
    }
    bool ok = do_register ? apply_register(keys, "", sink) : apply_unregister(keys, "", sink);
    return ok ? S_OK : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace edbridge
