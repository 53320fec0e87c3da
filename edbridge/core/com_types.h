// The COM types the portable core uses. On Windows they are the platform's
// own; elsewhere a small layer of ours stands in with the same names, sizes
// and values: BSTR is a length-prefixed UTF-16 string, HRESULT and LONG are
// 32 bits (never the host's long), VARIANT_BOOL is 16 bits.
#pragma once

#include <cstdint>

#ifdef _WIN32

#include <windows.h>
#include <oleauto.h>
// The automation member LoadString must keep its own name.
#undef LoadString

#define QAV_STDCALL __stdcall

#else

#define QAV_STDCALL

using HRESULT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = unsigned int;
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using VARIANT_BOOL = int16_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// A BSTR points just past a 4-byte byte count and is followed by a NUL
// code unit. Null is a valid empty string.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// Only the counting part of the automation objects that the core passes on
// (the pane icon and data objects).
struct IUnknown {
  virtual HRESULT QueryInterface(const void* iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
struct IDispatch : IUnknown {
 protected:
  ~IDispatch() = default;
};

#endif
