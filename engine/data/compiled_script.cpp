/*
 * Loads a compiled script image from a DataReader and keeps the script engine's shared error text,
 * error flag and option bits. The loader reads the blocks strictly in stored order, since each
 * count tells where the next block starts. Failures inside it travel as exceptions, are turned
 * into script_error calls at its end, and reach the caller as a null pointer.
 */
#include "data/compiled_script.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace data {

char script_error_text[320];
int script_error_flag = 0;
int current_script_line = 0;

int script_options_word = 0;

namespace {

// Thrown for a malformed script and caught in read_compiled_script, so it does not leave this
// file.
struct ScriptReadError {
  const char* message;
};

// A zero-terminated name of at most kMaxScriptNameLength characters.
std::string read_name(DataReader& in) {
  std::string s;
  for (;;) {
    char c = static_cast<char>(in.u8());
    if (c == 0) return s;
    // Checked after the zero test, so a name of exactly 299 characters passes and a 300th
    // character throws. This also bounds the read when a terminator is absent.
    if (s.size() >= static_cast<size_t>(kMaxScriptNameLength)) throw ScriptReadError{"script name too long"};
    s.push_back(c);
  }
}

}  // namespace

void script_error(const char* fmt, ...) {
  char work[1000];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(work, sizeof work, fmt, ap);
  va_end(ap);
  // The text is cut to the size of script_error_text on purpose.
  std::string text = current_script_line > 0
                         ? "Error (line " + std::to_string(current_script_line) + "): " + work
                         : std::string("Runtime error: ") + work;
  // At most 319 characters are kept, which leaves the last byte of the 320 for the terminator.
  size_t n = std::min(text.size(), sizeof script_error_text - 1);
  std::memcpy(script_error_text, text.data(), n);
  script_error_text[n] = 0;
  script_error_flag = 1;
}

void script_set_option(int option, int on) {
  if (on) {
    script_options_word |= option;
  } else {
    // Clears just the given bits: with 24 set, turning off 8 leaves 16.
    script_options_word &= ~option;
  }
}

// Gives 1 for a set option, not the bit's own value; a mask of several bits gives 1 when at least
// one is set.
int script_get_option(int option) { return (script_options_word & option) ? 1 : 0; }

std::unique_ptr<CompiledScript> read_compiled_script(DataReader& in) {
  // No source line applies while loading, so a value not above 0 makes script_error use the
  // "Runtime error" form. The old value is not put back.
  current_script_line = -1;
  auto s = std::make_unique<CompiledScript>();
  try {
    char sig[4];
    in.read(sig, 4);
    // A wrong signature ends the test before the version is read. Versions up to 81 are accepted.
    if (std::memcmp(sig, "SCOM", 4) != 0 || in.i32() > kMaxScriptFormatVersion) {
      throw ScriptReadError{"file was not written by fwrite_script or seek position is incorrect"};
    }
    int32_t data_size = in.i32();
    int32_t code_size = in.i32();
    int32_t strings_size = in.i32();
    if (data_size > 0) {
      // Each block is refused before any allocation when the data cannot hold it.
      in.check_fits(data_size, 1, "script data byte");
      s->global_data.resize(static_cast<size_t>(data_size));
      in.read(s->global_data.data(), s->global_data.size());
    }
    if (code_size > 0) {
      // code_size counts words, not bytes: 100 words need 400 bytes of data.
      in.check_fits(code_size, 4, "script code word");
      s->code.resize(static_cast<size_t>(code_size));
      for (auto& w : s->code) w = in.i32();
    }
    if (strings_size > 0) {
      in.check_fits(strings_size, 1, "script string byte");
      s->strings.resize(static_cast<size_t>(strings_size));
      in.read(s->strings.data(), s->strings.size());
    }
    int32_t fixups = in.i32();
    if (fixups > 0) {
      // A fixup takes 5 bytes, a 1-byte type and a 4-byte position, but the types are stored
      // together first and the positions follow.
      in.check_fits(fixups, 5, "script fixup");
      s->fixup_types.resize(static_cast<size_t>(fixups));
      in.read(s->fixup_types.data(), s->fixup_types.size());
      s->fixup_positions.resize(static_cast<size_t>(fixups));
      for (auto& p : s->fixup_positions) p = in.i32();
    }
    int32_t imports = in.i32();
    if (imports > kMaxScriptImports) throw ScriptReadError{"Too many imports"};
    for (int32_t i = 0; i < imports; i++) s->imports.push_back(read_name(in));
    int32_t exports = in.i32();
    if (exports > kMaxScriptExports) throw ScriptReadError{"Too many exports"};
    for (int32_t i = 0; i < exports; i++) {
      std::string name = read_name(in);
      // The kind and offset share this word: 0x01000010 is a function at code word 16, 0x02000010
      // is data at byte 16.
      uint32_t address = in.u32();
      s->exports.push_back({std::move(name), address});
    }
    // A wrong count earlier would leave the reader off position, and the marker test catches that.
    if (in.u32() != kScriptEndMarker) throw ScriptReadError{"internal error rebuilding script"};
  } catch (const ScriptReadError& e) {
    // Passed through "%s" so that a percent sign in the message is not taken as a format. The
    // partly filled script is released on return.
    script_error("%s", e.message);
    return nullptr;
  } catch (const DataError& e) {
    script_error("%s", e.what());
    return nullptr;
  }
  return s;
}

// Assigning an empty script also resets the instance count, the string block address and the
// export lookup, so nothing stale outlives the freed blocks.
void free_compiled_script(CompiledScript& script) { script = CompiledScript{}; }

}  // namespace data
