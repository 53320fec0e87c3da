// Every member called late-bound through IDispatch (GetIDsOfNames, then
// Invoke served by the type library), checked against the fake editor.
// A member that fails comes back from DispInvoke as DISP_E_EXCEPTION.
#include <vector>

#include "support.h"

namespace edbridge_wine {
namespace {

// A VARIANT argument; owned BSTRs are freed with it.
struct Var {
  VARIANT v;
  // Leaves the variant VT_EMPTY, so clearing one that was never filled does nothing.
  Var() { VariantInit(&v); }
  // Filling a std::vector<Var> from a braced list copies its elements. VariantCopy duplicates a
  // BSTR and adds a reference to an interface; a bitwise copy would have both destructors free the
  // same string. The target is initialised first because VariantCopy clears what it held before.
  Var(const Var& o) {
    VariantInit(&v);
    VariantCopy(&v, const_cast<VARIANT*>(&o.v));
  }
  // For a by-reference variant this leaves the target alone, so whatever a call stores there is
  // still the test's to free.
  ~Var() { VariantClear(&v); }
};
Var i4(long n) {
  Var a;
  a.v.vt = VT_I4;
  a.v.lVal = n;
  return a;
}
Var text(const wchar_t* s) {
  Var a;
  a.v.vt = VT_BSTR;
  a.v.bstrVal = SysAllocString(s);
  return a;
}
Var boolean(VARIANT_BOOL b) {
  Var a;
  a.v.vt = VT_BOOL;
  a.v.boolVal = b;
  return a;
}
// vt must name the type p points to, as nothing compares them: VT_I4 for a long*, VT_BSTR for a
// BSTR*. For VT_I4 the tag becomes 0x0003 | 0x4000 = 0x4003. The target has to outlive the call.
template <class T>
Var by_ref(VARTYPE vt, T* p) {
  Var a;
  a.v.vt = static_cast<VARTYPE>(vt | VT_BYREF);
  a.v.byref = p;
  return a;
}

// Calls `name` with `args` in the member's order; the result lands in *result.
HRESULT call(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Var> args = {}, Var* result = nullptr) {
  DISPID id;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id);
  if (FAILED(hr)) return hr;
  // DISPPARAMS lists arguments last first: {2, "Hi"} goes in as "Hi", 2. The entries are plain
  // copies that share their strings with args, so args stays the owner and must live until Invoke
  // returns.
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put must pass its new value as the argument named DISPID_PROPERTYPUT. Named
  // arguments come first in the array, and the reversal has already put the value there: for
  // OptionText, "Hi" at 0 is the named value and 2 at 1 remains the positional index.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  UINT arg_error = 0;
  // Takes a return value that the caller did not ask for and frees it on leaving.
  Var ignored;
  hr = d->Invoke(id, IID_NULL, 0x0409, flags, &params, result ? &result->v : &ignored.v, &exception, &arg_error);
  // After an exception these strings belong to the caller. The structure began zeroed, so on other
  // paths the frees get null, which SysFreeString accepts.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

// Returns void because the ASSERT macros need that. A failed assertion leaves just this helper, so
// the tests check the pointer again before using it.
void create_by_prog_id(const wchar_t* prog_id, Com<IDispatch>* out) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, out->void_out()), S_OK);
}

constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

TEST(LateBound, EditorMembers) {
  Linked l;
  IDispatch* d = l.object.get();
  Var r;
  ASSERT_EQ(call(d, L"Version", kGet, {}, &r), S_OK);
  ASSERT_EQ(r.v.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(r.v.bstrVal), L"2.61.714");
  ASSERT_EQ(call(d, L"MenuCount", kGet, {}, &r), S_OK);
  EXPECT_EQ(r.v.lVal, 3);

  IDispatch* none = nullptr;
  // Four arguments are passed to a method with five parameters: the type library marks the last
  // one, the handle, as the return value, so it arrives in r.
  ASSERT_EQ(call(d, L"AddEditorPane", kMethod,
                 {text(L"A.B"), text(L"Pane"), by_ref(VT_DISPATCH, &none), by_ref(VT_DISPATCH, &none)}, &r),
            S_OK);
  EXPECT_EQ(r.v.lVal, 41);
  ASSERT_EQ(l.editor.panes.size(), 1u);
  EXPECT_EQ(l.editor.panes[0].name, "Pane");
  ASSERT_EQ(call(d, L"RemoveEditorPane", kMethod, {i4(41)}), S_OK);
  EXPECT_EQ(l.editor.removed_panes.size(), 1u);

  ASSERT_EQ(call(d, L"Menu", kGet, {i4(2)}, &r), S_OK);
  ASSERT_EQ(r.v.vt, VT_DISPATCH);
  Var name;
  ASSERT_EQ(call(r.v.pdispVal, L"Name", kGet, {}, &name), S_OK);
  EXPECT_EQ(std::wstring(name.v.bstrVal), L"Plugins");
  // With three menus the valid indexes are 0 to 2, so these two lie just outside each end.
  EXPECT_EQ(call(d, L"Menu", kGet, {i4(-1)}, &r), DISP_E_EXCEPTION);
  EXPECT_EQ(call(d, L"Menu", kGet, {i4(3)}, &r), DISP_E_EXCEPTION);

  ASSERT_EQ(call(d, L"Dialogs", kGet, {}, &r), S_OK);
  ASSERT_EQ(r.v.vt, VT_DISPATCH);

  ASSERT_EQ(call(d, L"SaveInt", kMethod, {i4(77)}), S_OK);
  ASSERT_EQ(call(d, L"SaveString", kMethod, {text(L"hello")}), S_OK);
  // The values must be loaded in the order they were saved, as both go through one stream.
  ASSERT_EQ(call(d, L"LoadInt", kMethod, {}, &r), S_OK);
  EXPECT_EQ(r.v.lVal, 77);
  ASSERT_EQ(call(d, L"LoadString", kMethod, {}, &r), S_OK);
  EXPECT_EQ(std::wstring(r.v.bstrVal), L"hello");
  // The bytes are little-endian, 0x00008000, one more than the 32767 characters at which
  // SaveString cuts a text. read_pos goes back to 0 because the loads above moved it.
  l.editor.stream = {0x00, 0x80, 0x00, 0x00};  // a stored length of 32768
  l.editor.read_pos = 0;
  EXPECT_EQ(call(d, L"LoadString", kMethod, {}, &r), DISP_E_EXCEPTION);
}

// An editor object made by ProgID starts without a native editor, and its members fail until
// _setup supplies one. The fake is declared before d, so it outlives the object that points to it.
TEST(LateBound, SetupLinksAnObjectMadeByProgId) {
  edbridge_test::FakeEditor editor;
  Com<IDispatch> d;
  create_by_prog_id(L"Edbridge.TheVAVIzavor", &d);
  ASSERT_NE(d.get(), nullptr);
  Var r;
  EXPECT_EQ(call(d.get(), L"Version", kGet, {}, &r), DISP_E_EXCEPTION);
  // The pointer is first converted to NativeEditor*, then relabelled as char*. Relabelling the
  // FakeEditor* directly would pass a wrong address if the base did not sit at its start. VT_I1 by
  // reference matches the char* parameter.
  ASSERT_EQ(call(d.get(), L"_setup", kMethod, {by_ref(VT_I1, reinterpret_cast<char*>(static_cast<NativeEditor*>(&editor)))}),
            S_OK);
  ASSERT_EQ(call(d.get(), L"Version", kGet, {}, &r), S_OK);
  EXPECT_EQ(std::wstring(r.v.bstrVal), L"2.61.714");
}

TEST(LateBound, MenuMembers) {
  Linked l;
  Com<IVAVIzavorMenu> menu;
  ASSERT_EQ(l.object->get_Menu(0, menu.out()), S_OK);
  IDispatch* d = menu.get();
  Var r;
  // The object was fetched as menu 0 and is redirected in place. The item added below is recorded
  // under menu 2, which shows that later calls follow the new index.
  ASSERT_EQ(call(d, L"_comms", kMethod, {i4(0), i4(2)}), S_OK);  // now menu 2
  ASSERT_EQ(call(d, L"Name", kGet, {}, &r), S_OK);
  EXPECT_EQ(std::wstring(r.v.bstrVal), L"Plugins");
  ASSERT_EQ(call(d, L"Name", kPut, {text(L"Extras")}), S_OK);
  EXPECT_EQ(l.editor.menu_names[2], "Extras");
  ASSERT_EQ(call(d, L"AddMenuItem", kMethod, {text(L"Run"), text(L"Runs it")}, &r), S_OK);
  EXPECT_EQ(r.v.lVal, 100);
  ASSERT_EQ(l.editor.items.size(), 1u);
  EXPECT_EQ(l.editor.items[0].menu, 2);
  ASSERT_EQ(call(d, L"RemoveMenuItem", kMethod, {i4(100)}), S_OK);
  EXPECT_EQ(l.editor.removed_items, std::vector<int>{100});
}

TEST(LateBound, DialogsMembers) {
  Linked l;
  Com<IQAVDialogs> dialogs;
  ASSERT_EQ(l.object->get_Dialogs(dialogs.out()), S_OK);
  IDispatch* d = dialogs.get();
  Var r;
  ASSERT_EQ(call(d, L"TopicCount", kGet, {}, &r), S_OK);
  EXPECT_EQ(r.v.lVal, 2);
  ASSERT_EQ(call(d, L"Topic", kGet, {i4(1)}, &r), S_OK);
  EXPECT_EQ(r.v.vt, VT_DISPATCH);
  EXPECT_EQ(call(d, L"Topic", kGet, {i4(2)}, &r), DISP_E_EXCEPTION);

  // A writable array, filled in before the call, that stays alive while the fake editor points to
  // it.
  char message[] = "bad line";
  l.editor.compile_result = 1;
  l.editor.compile_topic = 1;
  l.editor.compile_line = 12;
  l.editor.compile_message = message;
  long topic = 0, line = 0;
  BSTR text_out = nullptr;
  // The three by-reference arguments are filled in by the call, while the success flag is the
  // return value. A nonzero compile_result comes back as VARIANT_FALSE, yet the call itself still
  // succeeds with S_OK.
  ASSERT_EQ(call(d, L"CompileAll", kMethod, {by_ref(VT_I4, &topic), by_ref(VT_I4, &line), by_ref(VT_BSTR, &text_out)},
                 &r),
            S_OK);
  EXPECT_EQ(r.v.vt, VT_BOOL);
  EXPECT_EQ(r.v.boolVal, VARIANT_FALSE);
  EXPECT_EQ(topic, 1);
  EXPECT_EQ(line, 12);
  ASSERT_NE(text_out, nullptr);
  EXPECT_EQ(std::wstring(text_out), L"bad line");
  // by_ref does not own its target, so the string returned through it is freed by hand.
  SysFreeString(text_out);

  ASSERT_EQ(call(d, L"NewTopic", kMethod, {}, &r), S_OK);
  EXPECT_EQ(r.v.vt, VT_DISPATCH);
  EXPECT_EQ(l.editor.topics.size(), 3u);
  ASSERT_EQ(call(d, L"DeleteAll", kMethod), S_OK);
  EXPECT_EQ(l.editor.deletes, 1);
  ASSERT_EQ(call(d, L"_init", kMethod, {i4(0)}), S_OK);  // no editor any more
  EXPECT_EQ(call(d, L"TopicCount", kGet, {}, &r), DISP_E_EXCEPTION);
}

TEST(LateBound, TopicMembers) {
  Linked l;
  Com<IQAVDialogs> dialogs;
  ASSERT_EQ(l.object->get_Dialogs(dialogs.out()), S_OK);
  Com<IQAVDialogTopic> topic;
  ASSERT_EQ(dialogs->get_Topic(0, topic.out()), S_OK);
  IDispatch* d = topic.get();
  // Refers to topic 1 although the object is fetched as topic 0: the _init call below moves it
  // there before anything is compared.
  data::DialogTopic& record = l.editor.topics[1];
  Var r;
  ASSERT_EQ(call(d, L"_init", kMethod, {i4(0), i4(1)}), S_OK);  // now topic 1
  ASSERT_EQ(call(d, L"OptionCount", kGet, {}, &r), S_OK);
  EXPECT_EQ(r.v.lVal, 3);
  // Options are numbered from 1 here and stored from 0, so option 2 is option_names[1], and 0 is
  // refused.
  ASSERT_EQ(call(d, L"OptionText", kGet, {i4(2)}, &r), S_OK);
  EXPECT_EQ(std::wstring(r.v.bstrVal), L"Option 2");
  ASSERT_EQ(call(d, L"OptionText", kPut, {i4(2), text(L"Hi")}), S_OK);
  EXPECT_EQ(std::string(record.option_names[1]), "Hi");
  EXPECT_EQ(call(d, L"OptionText", kGet, {i4(0)}, &r), DISP_E_EXCEPTION);
  ASSERT_EQ(call(d, L"Script", kPut, {text(L"@S")}), S_OK);
  ASSERT_EQ(call(d, L"Script", kGet, {}, &r), S_OK);
  EXPECT_EQ(std::wstring(r.v.bstrVal), L"@S");
  ASSERT_EQ(call(d, L"TextParser", kPut, {boolean(VARIANT_TRUE)}), S_OK);
  EXPECT_EQ(record.topic_flags, 1);
  ASSERT_EQ(call(d, L"TextParser", kGet, {}, &r), S_OK);
  EXPECT_EQ(r.v.boolVal, VARIANT_TRUE);
  ASSERT_EQ(call(d, L"OptionShowAtStart", kPut, {i4(3), boolean(VARIANT_FALSE)}), S_OK);
  EXPECT_EQ(record.option_flags[2], 0);
  ASSERT_EQ(call(d, L"OptionShowAtStart", kGet, {i4(3)}, &r), S_OK);
  EXPECT_EQ(r.v.boolVal, VARIANT_FALSE);
  // OptionSay is stored inverted: VARIANT_FALSE sets the bit of value 4. Option 1 still has its
  // bit of value 1, so the result is 1 + 4 = 5.
  ASSERT_EQ(call(d, L"OptionSay", kPut, {i4(1), boolean(VARIANT_FALSE)}), S_OK);
  EXPECT_EQ(record.option_flags[0], 5);
  ASSERT_EQ(call(d, L"OptionSay", kGet, {i4(1)}, &r), S_OK);
  EXPECT_EQ(r.v.boolVal, VARIANT_FALSE);
  // The value returned is the new option's zero-based slot, 3, while the count rises to 4. The
  // numbered members above would call the same option 4.
  ASSERT_EQ(call(d, L"NewOption", kMethod, {text(L"Four")}, &r), S_OK);
  EXPECT_EQ(r.v.lVal, 3);
  EXPECT_EQ(record.option_count, 4);
  EXPECT_EQ(record.option_flags[3], 0);  // a copy of option 3's flags
  // Five puts and NewOption make six changing calls, so the expected number of notifications is
  // not one per call.
  EXPECT_EQ(l.editor.notifications.size(), 5u);
}

TEST(LateBound, PluginMembers) {
  Com<IDispatch> d;
  create_by_prog_id(L"Edbridge.QAVPlugin", &d);
  ASSERT_NE(d.get(), nullptr);
  Var r;
  EXPECT_EQ(call(d.get(), L"GetPluginName", kMethod, {}, &r), S_OK);
  // A typed null: the variant says VT_DISPATCH and carries no object, so it fits the interface
  // parameter without an editor at hand.
  Var no_editor;
  no_editor.v.vt = VT_DISPATCH;
  no_editor.v.pdispVal = nullptr;
  EXPECT_EQ(call(d.get(), L"EnablePlugin", kMethod, {no_editor}, &r), S_OK);
  EXPECT_EQ(call(d.get(), L"DisablePlugin", kMethod), S_OK);
  EXPECT_EQ(call(d.get(), L"PluginProperties", kMethod, {i4(0)}), S_OK);
  EXPECT_EQ(call(d.get(), L"GetRequiredQAVVersion", kMethod, {}, &r), S_OK);
  EXPECT_EQ(call(d.get(), L"OnCommandEvent", kMethod, {i4(4)}), S_OK);
  EXPECT_EQ(call(d.get(), L"OnSaveGame", kMethod), S_OK);
  EXPECT_EQ(call(d.get(), L"OnLoadGame", kMethod), S_OK);
  // Asked directly rather than through call(), so the error can come from the name lookup alone.
  DISPID id;
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), DISP_E_UNKNOWNNAME);
}

}  // namespace
}  // namespace edbridge_wine
