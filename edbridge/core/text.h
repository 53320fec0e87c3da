// Conversions between automation strings (UTF-16 BSTRs) and the editor's
// ANSI text: the system code page on Windows, Windows-1252 elsewhere.
#pragma once

#include <cstddef>
#include <string>

#include "com_types.h"

namespace edbridge {

// The ANSI text of `text`; a null BSTR is the empty string. Characters the
// code page cannot hold become '?'. E_OUTOFMEMORY when memory runs out.
HRESULT ansi_from_bstr(BSTR text, std::string* out);

// A new BSTR of `length` bytes of ANSI text (NULs included); null text is the
// empty string. E_OUTOFMEMORY when memory runs out.
HRESULT bstr_from_ansi(const char* text, size_t length, BSTR* out);

// The same for a NUL-terminated text, as the editor hands them over.
HRESULT bstr_from_ansi(const char* text, BSTR* out);

}  // namespace edbridge
