// BSTR allocation for the builds without the platform's automation library.
#ifndef _WIN32

#include <cstdlib>
#include <cstring>

#include "com_types.h"

// Allocates the prefix, the text and a terminator as one block: length 3 takes 4 + 4 * 2 = 12
// bytes with a prefix of 6. The length limit keeps the byte count within 32 bits, and null text
// gives a zero-filled string.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > 0x3FFFFFFFu) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(4 + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
  std::memcpy(block, &bytes, 4);
  BSTR s = reinterpret_cast<BSTR>(block + 4);
  if (text) {
    std::memcpy(s, text, length * sizeof(OLECHAR));
  } else {
    std::memset(s, 0, length * sizeof(OLECHAR));
  }
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) n++;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  // The block malloc returned starts 4 bytes before the text.
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - 4);
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - 4, 4);
  return bytes / sizeof(OLECHAR);
}

#endif
