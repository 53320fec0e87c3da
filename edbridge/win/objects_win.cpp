// The five automation classes: IUnknown, IDispatch served from the type
// library, ISupportErrorInfo, and each interface's members forwarded to the
// portable core.
#include <new>

#include "module.h"

namespace edbridge {

namespace {

// Joins an automation interface to its portable core in one object with one reference count. Iface
// must derive from IDispatch, Core must declare the virtual add_ref and release overridden below,
// and *Iid must be Iface's own identifier, since QueryInterface hands out an Iface pointer for it
// and the type information is fetched by it.
template <class Iface, class Core, const GUID* Iid>
class ComObject : public Iface, public ISupportErrorInfo, public Core {
 public:
  // The arguments reach Core as lvalues, so the maker passed by DialogsObject and EditorObject is
  // the shared one, not a copy. The lock is taken once Core is built: if Core's constructor threw,
  // the destructor would not run, and the lock count would still balance.
  template <class... Args>
  explicit ComObject(Args&&... args) : Core(args...) {
    module_lock();
  }
  virtual ~ComObject() { module_unlock(); }

  // IUnknown. The objects live in the editor's thread: a plain count serves.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Both Iface and ISupportErrorInfo contain an IUnknown, so one of them has to stand for the
    // object. IUnknown is answered with the Iface pointer whichever interface was asked, which
    // keeps COM's identity rule: two IUnknown pointers to the same object compare equal.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, *Iid)) {
      *out = static_cast<Iface*>(this);
    } else if (IsEqualGUID(iid, IID_ISupportErrorInfo)) {
      *out = static_cast<ISupportErrorInfo*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // The pointer handed out carries its own reference. The refusal above returns before this and
    // leaves the count as it was.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // The core's view of the count: references taken by portable code and by COM clients add up in
  // refs_, so neither side can destroy the object while the other holds it.
  ULONG add_ref() override { return AddRef(); }
  ULONG release() override { return Release(); }

  // IDispatch from the type library.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // GetTypeInfoCount reports one type information, so 0 is the one valid index. *out is already
    // null when another index is refused.
    if (index != 0) return DISP_E_BADINDEX;
    return module_type_info(*Iid, out);
  }
  // Names are resolved by the type library, so a member becomes callable by name through its entry
  // there, not through a table here. The type information is a new reference on each call and is
  // released before the result is returned.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    ITypeInfo* info = nullptr;
    HRESULT hr = module_type_info(*Iid, &info);
    if (FAILED(hr)) return hr;
    hr = DispGetIDsOfNames(info, names, count, ids);
    info->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* arg_error) override {
    ITypeInfo* info = nullptr;
    HRESULT hr = module_type_info(*Iid, &info);
    if (FAILED(hr)) return hr;
    // DispInvoke takes the instance as an untyped pointer and calls through the vtable that the
    // type information describes. The cast settles that the address passed is the Iface part of
    // the object.
    hr = DispInvoke(static_cast<Iface*>(this), info, member, flags, params, result, exception, arg_error);
    info->Release();
    return hr;
  }

  // ISupportErrorInfo: only the class's own interface.
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    // S_FALSE is the answer for every other identifier, IID_IDispatch included, although
    // QueryInterface accepts that one.
    return IsEqualGUID(iid, *Iid) ? S_OK : S_FALSE;
  }

 private:
  // Starts at 1, a reference that belongs to whoever ran new; create() below gives it up after its
  // QueryInterface.
  ULONG refs_ = 1;
};

// The interface's methods and the core's are separate functions in unrelated bases, so inheriting
// the core does not implement the interface; each override joins the two. The PluginCore:: prefix
// is needed, because an unqualified call would find the override itself and recurse without end.
// The other four classes follow the same pattern.
class PluginObject : public ComObject<IQAVPlugin, PluginCore, &kIidPlugin> {
 public:
  HRESULT STDMETHODCALLTYPE GetPluginName(BSTR* s) override { return PluginCore::GetPluginName(s); }
  HRESULT STDMETHODCALLTYPE EnablePlugin(ITheVAVIzavor* e, VARIANT_BOOL* ok) override {
    return PluginCore::EnablePlugin(e, ok);
  }
  HRESULT STDMETHODCALLTYPE DisablePlugin() override { return PluginCore::DisablePlugin(); }
  HRESULT STDMETHODCALLTYPE PluginProperties(long hwnd) override { return PluginCore::PluginProperties(hwnd); }
  HRESULT STDMETHODCALLTYPE GetRequiredQAVVersion(BSTR* v) override { return PluginCore::GetRequiredQAVVersion(v); }
  HRESULT STDMETHODCALLTYPE OnCommandEvent(long id) override { return PluginCore::OnCommandEvent(id); }
  HRESULT STDMETHODCALLTYPE OnSaveGame() override { return PluginCore::OnSaveGame(); }
  HRESULT STDMETHODCALLTYPE OnLoadGame() override { return PluginCore::OnLoadGame(); }
};

// EditorObject::get_Menu casts a MenuCore down to this class, so a MenuCore that reaches it must
// be part of a MenuObject. WindowsMaker::make_menu keeps to that.
class MenuObject : public ComObject<IVAVIzavorMenu, MenuCore, &kIidMenu> {
 public:
  HRESULT STDMETHODCALLTYPE _comms(long purpose, long data) override { return MenuCore::_comms(purpose, data); }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override { return MenuCore::get_Name(v); }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR v) override { return MenuCore::put_Name(v); }
  HRESULT STDMETHODCALLTYPE AddMenuItem(BSTR name, BSTR help, long* id) override {
    return MenuCore::AddMenuItem(name, help, id);
  }
  HRESULT STDMETHODCALLTYPE RemoveMenuItem(long id) override { return MenuCore::RemoveMenuItem(id); }
};

class TopicObject : public ComObject<IQAVDialogTopic, TopicCore, &kIidTopic> {
 public:
  HRESULT STDMETHODCALLTYPE _init(long what, long value) override { return TopicCore::_init(what, value); }
  HRESULT STDMETHODCALLTYPE get_OptionCount(long* v) override { return TopicCore::get_OptionCount(v); }
  HRESULT STDMETHODCALLTYPE get_OptionText(long i, BSTR* v) override { return TopicCore::get_OptionText(i, v); }
  HRESULT STDMETHODCALLTYPE put_OptionText(long i, BSTR v) override { return TopicCore::put_OptionText(i, v); }
  HRESULT STDMETHODCALLTYPE get_Script(BSTR* v) override { return TopicCore::get_Script(v); }
  HRESULT STDMETHODCALLTYPE put_Script(BSTR v) override { return TopicCore::put_Script(v); }
  HRESULT STDMETHODCALLTYPE get_TextParser(VARIANT_BOOL* v) override { return TopicCore::get_TextParser(v); }
  HRESULT STDMETHODCALLTYPE put_TextParser(VARIANT_BOOL v) override { return TopicCore::put_TextParser(v); }
  HRESULT STDMETHODCALLTYPE get_OptionShowAtStart(long i, VARIANT_BOOL* v) override {
    return TopicCore::get_OptionShowAtStart(i, v);
  }
  HRESULT STDMETHODCALLTYPE put_OptionShowAtStart(long i, VARIANT_BOOL v) override {
    return TopicCore::put_OptionShowAtStart(i, v);
  }
  HRESULT STDMETHODCALLTYPE get_OptionSay(long i, VARIANT_BOOL* v) override { return TopicCore::get_OptionSay(i, v); }
  HRESULT STDMETHODCALLTYPE put_OptionSay(long i, VARIANT_BOOL v) override { return TopicCore::put_OptionSay(i, v); }
  HRESULT STDMETHODCALLTYPE NewOption(BSTR text, long* v) override { return TopicCore::NewOption(text, v); }
};

// The interface and the core are sibling bases at different addresses, so the way from one to the
// other leads through the complete TopicObject; reinterpreting the pointer would yield a wrong
// vtable. t must be part of a TopicObject, as those from make_topic are. No reference is added
// here: the one that came with t goes on to the caller.
IQAVDialogTopic* as_interface(TopicCore* t) { return t ? static_cast<TopicObject*>(t) : nullptr; }

class DialogsObject : public ComObject<IQAVDialogs, DialogsCore, &kIidDialogs> {
 public:
  // Supplies the maker through which the core obtains its topics, and gives the class the default
  // constructor that create() needs.
  DialogsObject() : ComObject(module_object_maker()) {}
  HRESULT STDMETHODCALLTYPE get_TopicCount(long* v) override { return DialogsCore::get_TopicCount(v); }
  HRESULT STDMETHODCALLTYPE _init(long editor) override { return DialogsCore::_init(editor); }
  HRESULT STDMETHODCALLTYPE get_Topic(long index, IQAVDialogTopic** v) override {
    // Checked here because this method writes *v itself; the plain forwards leave their pointers
    // to the core.
    if (!v) return E_POINTER;
    // Starts as null, so a core call that fails without setting it gives the caller a null
    // interface along with the error code.
    TopicCore* t = nullptr;
    HRESULT hr = DialogsCore::get_Topic(index, &t);
    *v = as_interface(t);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CompileAll(long* topic, long* line, BSTR* message, VARIANT_BOOL* ok) override {
    return DialogsCore::CompileAll(topic, line, message, ok);
  }
  HRESULT STDMETHODCALLTYPE DeleteAll() override { return DialogsCore::DeleteAll(); }
  HRESULT STDMETHODCALLTYPE NewTopic(IQAVDialogTopic** v) override {
    if (!v) return E_POINTER;
    TopicCore* t = nullptr;
    HRESULT hr = DialogsCore::NewTopic(&t);
    *v = as_interface(t);
    return hr;
  }
};

class EditorObject : public ComObject<ITheVAVIzavor, EditorCore, &kIidEditor> {
 public:
  EditorObject() : ComObject(module_object_maker()) {}
  HRESULT STDMETHODCALLTYPE _setup(char* native) override { return EditorCore::_setup(native); }
  HRESULT STDMETHODCALLTYPE get_Version(BSTR* v) override { return EditorCore::get_Version(v); }
  HRESULT STDMETHODCALLTYPE AddEditorPane(BSTR prog, BSTR name, IDispatch** icon, IDispatch** data,
                                          long* handle) override {
    return EditorCore::AddEditorPane(prog, name, icon, data, handle);
  }
  HRESULT STDMETHODCALLTYPE RemoveEditorPane(long handle) override { return EditorCore::RemoveEditorPane(handle); }
  HRESULT STDMETHODCALLTYPE get_Menu(long index, IVAVIzavorMenu** v) override {
    if (!v) return E_POINTER;
    // Same detour as for topics: the core fills in a MenuCore, and the cast to MenuObject lets the
    // compiler adjust the address to the interface part.
    MenuCore* m = nullptr;
    HRESULT hr = EditorCore::get_Menu(index, &m);
    *v = m ? static_cast<MenuObject*>(m) : nullptr;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_MenuCount(long* v) override { return EditorCore::get_MenuCount(v); }
  HRESULT STDMETHODCALLTYPE get_Dialogs(IQAVDialogs** v) override {
    if (!v) return E_POINTER;
    DialogsCore* d = nullptr;
    HRESULT hr = EditorCore::get_Dialogs(&d);
    *v = d ? static_cast<DialogsObject*>(d) : nullptr;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SaveInt(long n) override { return EditorCore::SaveInt(n); }
  HRESULT STDMETHODCALLTYPE SaveString(BSTR s) override { return EditorCore::SaveString(s); }
  HRESULT STDMETHODCALLTYPE LoadInt(long* n) override { return EditorCore::LoadInt(n); }
  HRESULT STDMETHODCALLTYPE LoadString(BSTR* s) override { return EditorCore::LoadString(s); }
};

// The class object's way to a new instance. The count runs 1 after new, 2 after a successful
// QueryInterface, and 1 after Release, which is the caller's. With an unsupported iid it runs 1,
// then 0: Release deletes the object and *out stays null.
template <class T>
HRESULT create(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  T* object = new (std::nothrow) T();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// Children are made through the object map's class objects, as a client
// would make them, and handed to the core as core objects.
class WindowsMaker : public ObjectMaker {
 public:
  HRESULT make_menu(MenuCore** out) override { return make<IVAVIzavorMenu, MenuObject>(kClsidMenu, kIidMenu, out); }
  HRESULT make_dialogs(DialogsCore** out) override {
    return make<IQAVDialogs, DialogsObject>(kClsidDialogs, kIidDialogs, out);
  }
  HRESULT make_topic(TopicCore** out) override {
    return make<IQAVDialogTopic, TopicObject>(kClsidTopic, kIidTopic, out);
  }

 private:
  // Iface and Object are named by the caller and must match clsid, since nothing checks the
  // downcast at the end; Core is deduced from out. The reference obtained from CreateInstance is
  // not released here but passes to the receiver of *out.
  template <class Iface, class Object, class Core>
  HRESULT make(const CLSID& clsid, const IID& iid, Core** out) {
    *out = nullptr;
    IClassFactory* factory = nullptr;
    // Asks the module's own entry point directly, so children can be made without a registry
    // lookup.
    HRESULT hr = DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    Iface* object = nullptr;
    hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    // Released before hr is tested, so the failing path drops the factory too.
    factory->Release();
    if (FAILED(hr)) return hr;
    *out = static_cast<Object*>(object);
    return S_OK;
  }
};

}  // namespace

// The extern declaration in module.h gives this const array external linkage; without it the table
// would be private to this file. The create<> instances are reachable from outside through these
// pointers alone.
const ClassEntry kObjectMap[5] = {
    {&kClsidPlugin, "QAVPlugin", 102, create<PluginObject>},
    {&kClsidEditor, "TheVAVIzavor", 104, create<EditorObject>},
    {&kClsidMenu, "VAVIzavorMenu", 106, create<MenuObject>},
    {&kClsidDialogs, "QAVDialogs", 108, create<DialogsObject>},
    {&kClsidTopic, "QAVDialogTopic", 110, create<TopicObject>},
};

// Built on the first call, so the maker is ready however early an object is created. It has no
// fields, which is why one instance can serve every editor and dialogs object.
ObjectMaker& module_object_maker() {
  static WindowsMaker maker;
  return maker;
}

}  // namespace edbridge
