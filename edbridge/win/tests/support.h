// Helpers of the wine tests: counted pointers, owned BSTRs, the DLL under
// test and a fake editor linked to a fresh editor object.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "edbridge/testing/fake_editor.h"
#include "interfaces.h"

namespace edbridge_wine {

template <class T>
class Com {
 public:
  Com() = default;
  explicit Com(T* p) : p_(p) {}
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() { reset(); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() {
    reset();
    return &p_;
  }
  void** void_out() { return reinterpret_cast<void**>(out()); }

 private:
  T* p_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* s) : s_(SysAllocString(s)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(s_); }
  BSTR get() const { return s_; }
  BSTR* out() {
    SysFreeString(s_);
    s_ = nullptr;
    return &s_;
  }
  std::wstring text() const { return s_ ? std::wstring(s_, SysStringLen(s_)) : std::wstring(); }

 private:
  BSTR s_ = nullptr;
};

// The DLL's Windows path, from the environment the test script sets.
inline std::wstring dll_path() {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(L"EDBRIDGE_DLL", buffer, 1024);
  return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring(L"edbridge.dll");
}

// The DLL as loaded into this process (the same module CoCreateInstance uses).
inline HMODULE dll() {
  static HMODULE module = LoadLibraryW(dll_path().c_str());
  return module;
}

template <class F>
F dll_export(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll(), name)));
}

inline HRESULT can_unload() { return dll_export<HRESULT(STDAPICALLTYPE*)()>("DllCanUnloadNow")(); }

// An editor object made by the DLL's LinkEditorInterface over a fake editor.
struct Linked {
  edbridge_test::FakeEditor editor;
  Com<ITheVAVIzavor> object;

  Linked() {
    editor.add_topic(2);
    editor.add_topic(3);
    auto link = dll_export<ITheVAVIzavor*(__stdcall*)(void*)>("LinkEditorInterface");
    *object.out() = link(static_cast<NativeEditor*>(&editor));
  }
};

}  // namespace edbridge_wine
