/*
 * Converts between BSTRs and the editor's ANSI text, with one pair of functions for Windows and
 * another, driven by a table, for other platforms. Both pairs treat null text as empty and turn a
 * failed allocation into E_OUTOFMEMORY. The overload for NUL-terminated text measures its input
 * and is shared by both.
 */
#include "text.h"

#include <cstring>
#include <new>

namespace edbridge {

#ifdef _WIN32

HRESULT ansi_from_bstr(BSTR text, std::string* out) {
  try {
    out->clear();
    int n = static_cast<int>(SysStringLen(text));
    // An empty text returns early because WideCharToMultiByte rejects a length of zero, which
    // would look like a failure below.
    if (n == 0) return S_OK;
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return E_OUTOFMEMORY;
    out->resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_ACP, 0, text, n, &(*out)[0], bytes, nullptr, nullptr);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT bstr_from_ansi(const char* text, size_t length, BSTR* out) {
  *out = nullptr;
  if (!text) length = 0;
  // Keeps the casts to int and UINT below in range; at two bytes a character the largest text
  // takes 0x7FFFFFFE bytes.
  if (length > 0x3FFFFFFF) return E_OUTOFMEMORY;
  int n = length ? MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0) : 0;
  if (length && n <= 0) return E_OUTOFMEMORY;
  BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (!s) return E_OUTOFMEMORY;
  if (n) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), s, n);
  *out = s;
  return S_OK;
}

#else

namespace {

// Windows-1252 at 0x80..0x9F; the five unassigned bytes keep their C1 codes.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Byte 0x99 reads entry 0x19 of the table and becomes U+2122; bytes outside 0x80..0x9F keep their
// value.
char16_t widen(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kHigh1252[c - 0x80] : c; }

// The inverse of widen(): U+20AC is entry 0 and becomes 0x80. A character found in neither the
// direct ranges nor the table becomes '?'.
char narrow(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<char>(c);
  for (int i = 0; i < 32; i++) {
    if (kHigh1252[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

HRESULT ansi_from_bstr(BSTR text, std::string* out) {
  try {
    out->clear();
    UINT n = SysStringLen(text);
    out->reserve(n);
    for (UINT i = 0; i < n; i++) {
      char16_t c = text[i];
      // A surrogate pair is one character the code page cannot hold.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) i++;
      out->push_back(narrow(c));
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT bstr_from_ansi(const char* text, size_t length, BSTR* out) {
  *out = nullptr;
  if (!text) length = 0;
  if (length > 0x3FFFFFFF) return E_OUTOFMEMORY;
  BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (!s) return E_OUTOFMEMORY;
  for (size_t i = 0; i < length; i++) s[i] = widen(static_cast<unsigned char>(text[i]));
  *out = s;
  return S_OK;
}

#endif

HRESULT bstr_from_ansi(const char* text, BSTR* out) {
  return bstr_from_ansi(text, text ? std::strlen(text) : 0, out);
}

}  // namespace edbridge
