/*
 * Turns a format and its int32 arguments into text in one walk over the format. Plain runs are
 * copied as they are, and each directive is rebuilt as a checked one-argument format for snprintf,
 * so that no other specifier reaches it. Every piece passes through one append step that enforces
 * the limit, and arguments are taken strictly in order.
 */
#include "script/text_format.h"

#include <cstdio>
#include <cstring>

#include "data/compiled_script.h"
#include "script/script_memory.h"

namespace script {

bool format_script_text(const char* format, const int32_t* args, int argc, size_t limit, std::string& out) {
  out.clear();
  if (!format) return true;
  int next = 0;
  // With a limit of 10 at most 9 characters are kept: when 7 are held, a piece of 5 adds only 2. A
  // limit of 0 is tested first because limit - 1 would wrap round.
  auto append = [&](const char* s, size_t n) {
    if (limit == 0) return;
    const size_t room = limit - 1 > out.size() ? limit - 1 - out.size() : 0;
    out.append(s, n < room ? n : room);
  };
  for (const char* p = format; *p;) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      const size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
      append(p, n);
      p += n;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      append("%", 1);
      p++;
      continue;
    }
    std::string spec = "%";
    while (*p && std::strchr("-+ #0", *p)) spec += *p++;
    // Three digits at most keep a width or precision below 1000, so the result fits the 1100-byte
    // buffer; a fourth digit is taken as the conversion and refused.
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits++ < 3) spec += *p++;
    if (*p == '.') {
      spec += *p++;
      digits = 0;
      while (*p >= '0' && *p <= '9' && digits++ < 3) spec += *p++;
    }
    const char conversion = *p;
    if (!conversion || !std::strchr("diuxXocs", conversion)) {
      data::script_error("unsupported directive in format: \"%.*s\"", static_cast<int>(p - start + (conversion ? 1 : 0)),
                         start);
      return false;
    }
    p++;
    if (next >= argc) {
      data::script_error("too few arguments for the format");
      return false;
    }
    const int32_t value = args[next++];
    spec += conversion;
    char buffer[1100];
    int n;
    if (conversion == 's') {
      const char* text = script::script_string(value);
      if (!text) return false;
      // Strings are formatted piece by piece: a long one is cut at the limit.
      if (spec == "%s") {
        append(text, std::strlen(text));
        continue;
      }
      std::string bounded(text, strnlen(text, 1000));
      n = std::snprintf(buffer, sizeof buffer, spec.c_str(), bounded.c_str());
    } else if (conversion == 'c') {
      n = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(static_cast<unsigned char>(value)));
    } else if (conversion == 'd' || conversion == 'i') {
      n = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(value));
    } else {
      n = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned>(value));
    }
    // The length is measured again because %c with the value 0 must not put a NUL into the text.
    if (n > 0) append(buffer, std::strlen(buffer));
  }
  return true;
}

}  // namespace script
