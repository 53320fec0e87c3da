// The module: DllMain, the class objects, the lock count, registration of
// the classes (through their registry scripts) and of the type library, and
// the editor's LinkEditorInterface.
#include <string>

#include "edbridge/core/registrar.h"
#include "module.h"

namespace edbridge {

namespace {

HINSTANCE module_instance = nullptr;
// Changed with interlocked operations, as objects may be made and released on several threads.
// DllCanUnloadNow allows unloading when it is zero.
volatile LONG lock_count = 0;
CRITICAL_SECTION module_section;
// Holds the module's path from DllMain on, with one element beyond MAX_PATH for the terminator.
// The registry scripts and the type library loading both use it.
wchar_t path_buffer[MAX_PATH + 1];
ITypeLib* type_library = nullptr;  // loaded on first use, under the section

// Leaves the section on whichever path the scope ends, including the early error return in
// module_type_info.
struct Section {
  Section() { EnterCriticalSection(&module_section); }
  ~Section() { LeaveCriticalSection(&module_section); }
};

// The class objects are static: they hold no reference on the module.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants, so releasing a factory does not destroy it; DllMain deletes the
  // factories on detach. For the same reason QueryInterface hands out the pointer without calling
  // AddRef.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return entry_.create(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      module_lock();
    } else {
      module_unlock();
    }
    return S_OK;
  }

 private:
  const ClassEntry& entry_;
};

// Made on demand by DllGetClassObject; slot i belongs to kObjectMap[i].
ClassFactory* factories[5] = {};

std::string narrow_path() {
  char buffer[MAX_PATH * 2 + 1];
  int n = WideCharToMultiByte(CP_ACP, 0, path_buffer, -1, buffer, sizeof buffer, nullptr, nullptr);
  return n > 0 ? std::string(buffer) : std::string();
}

// The registry below HKEY_CLASSES_ROOT.
class WindowsRegistry : public RegistrySink {
 public:
  // RegCreateKeyExA opens a key that already exists, so registering again over old entries works.
  bool create_key(const std::string& path) override {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  bool set_value(const std::string& path, const std::string& name, const std::string& value) override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
    // A null name addresses the key's default value. The size includes the terminating NUL, as
    // REG_SZ requires: "both" is stored as 5 bytes.
    LONG r = RegSetValueExA(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
  }
  bool delete_tree(const std::string& path) override {
    LONG r = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
    if (r == ERROR_FILE_NOT_FOUND) return true;
    if (r != ERROR_SUCCESS) return false;
    // RegDeleteTree empties the key; the key itself goes separately.
    r = RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str());
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
};

HRESULT load_resource_text(int id, std::string* out) {
  HRSRC found = FindResourceA(module_instance, MAKEINTRESOURCEA(id), "REGISTRY");
  if (!found) return E_FAIL;
  HGLOBAL loaded = LoadResource(module_instance, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return E_FAIL;
  // Resource data carries no guaranteed terminator, so the length comes from SizeofResource.
  out->assign(static_cast<const char*>(data), SizeofResource(module_instance, found));
  return S_OK;
}

HRESULT register_all(bool do_register) {
  HRESULT result = S_OK;
  for (const ClassEntry& entry : kObjectMap) {
    HRESULT hr = update_registry(entry, do_register);
    if (FAILED(hr)) {
      result = hr;
      // Registering stops at the first failing class. Unregistering goes on to remove as much as
      // it can and returns the last failure recorded.
      if (do_register) return hr;
    }
  }
  ITypeLib* library = nullptr;
  if (do_register) {
    HRESULT hr = LoadTypeLibEx(path_buffer, REGKIND_REGISTER, &library);
    if (FAILED(hr)) return hr;
    // Loading with REGKIND_REGISTER has done the registration, so the library itself is no longer
    // needed.
    library->Release();
  } else {
    HRESULT hr = UnRegisterTypeLib(kLibId, 1, 0, 0x0409, SYS_WIN64);
    // These two results are tolerated, so unregistering a library that is not registered does not
    // count as a failure.
    if (FAILED(hr) && hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_LIBNOTREGISTERED) result = hr;
  }
  return result;
}

}  // namespace

void module_lock() { InterlockedIncrement(&lock_count); }
void module_unlock() { InterlockedDecrement(&lock_count); }
LONG module_lock_count() { return lock_count; }
const wchar_t* module_path() { return path_buffer; }

// Loads the type library from the module's own file once and keeps it until detach. The section
// prevents two threads from loading it at the same time, and a failed load is tried again on the
// next call.
HRESULT module_type_info(REFIID iid, ITypeInfo** out) {
  *out = nullptr;
  Section section;
  if (!type_library) {
    HRESULT hr = LoadTypeLibEx(path_buffer, REGKIND_NONE, &type_library);
    if (FAILED(hr)) {
      type_library = nullptr;
      return hr;
    }
  }
  return type_library->GetTypeInfoOfGuid(iid, out);
}

HRESULT update_registry(const ClassEntry& entry, bool do_register) {
  std::string script;
  if (HRESULT hr = load_resource_text(entry.registry_script, &script); FAILED(hr)) return hr;
  WindowsRegistry registry;
  // No error string is passed, so a script that does not parse shows up just as E_INVALIDARG.
  return apply_registry_script(script, {{"MODULE", narrow_path()}}, do_register, registry);
}

}  // namespace edbridge

using namespace edbridge;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    module_instance = instance;
    // Must come before any use of Section, so it is done at attach and undone last at detach.
    InitializeCriticalSection(&module_section);
    DWORD n = GetModuleFileNameW(instance, path_buffer, MAX_PATH);
    // A path that does not fit makes GetModuleFileNameW return MAX_PATH, and the terminator then
    // goes into the extra element. On failure n is 0 and the path is empty.
    path_buffer[n < MAX_PATH ? n : MAX_PATH] = 0;
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    // At process exit other modules may be gone already: leave them alone.
    if (!reserved && type_library) type_library->Release();
    type_library = nullptr;
    for (ClassFactory*& f : factories) {
      delete f;
      f = nullptr;
    }
    DeleteCriticalSection(&module_section);
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() { return module_lock_count() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (int i = 0; i < 5; i++) {
    if (!IsEqualGUID(clsid, *kObjectMap[i].clsid)) continue;
    {
      Section section;
      // Created under the section so that two threads asking at once share one factory. The
      // nothrow form gives null when memory runs out, which becomes E_OUTOFMEMORY below.
      if (!factories[i]) factories[i] = new (std::nothrow) ClassFactory(kObjectMap[i]);
    }
    if (!factories[i]) return E_OUTOFMEMORY;
    return factories[i]->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllRegisterServer() { return register_all(true); }

STDAPI DllUnregisterServer() { return register_all(false); }

extern "C" ITheVAVIzavor* __stdcall LinkEditorInterface(void* native) {
  IClassFactory* factory = nullptr;
  // Calls the module's own entry point instead of CoCreateInstance, so this does not depend on the
  // classes being registered.
  if (FAILED(DllGetClassObject(kClsidEditor, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
  ITheVAVIzavor* editor = nullptr;
  HRESULT hr = factory->CreateInstance(nullptr, kIidEditor, reinterpret_cast<void**>(&editor));
  factory->Release();
  if (FAILED(hr)) return nullptr;
  // A failed set-up leaves a usable editor object (its menus or dialogs may
  // be missing); the caller still gets it.
  editor->_setup(static_cast<char*>(native));
  return editor;
}
