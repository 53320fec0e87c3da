// The registered type library read back and compared with the interface
// tables: library attributes, each interface's flags and help, and each
// member's slot, dispatch id, kind, parameters, hidden flag and help string.
#include <string>
#include <vector>

#include "support.h"

namespace edbridge_wine {
namespace {

// Cuts each character to one byte, which is enough for the ASCII names and help texts in the
// tables. A null string gives an empty one, so a member without help can still be compared and
// printed.
std::string narrow(const wchar_t* s) {
  std::string r;
  for (; s && *s; s++) r.push_back(static_cast<char>(*s));
  return r;
}

// The type's name and help string.
void expect_documentation(ITypeInfo* info, const char* name, const char* help) {
  // Both strings belong to the caller once returned. Starting from null means a failed call
  // compares as empty text and is still fine to free.
  BSTR found_name = nullptr, found_help = nullptr;
  info->GetDocumentation(MEMBERID_NIL, &found_name, &found_help, nullptr, nullptr);
  EXPECT_EQ(narrow(found_name), name);
  EXPECT_EQ(narrow(found_help), help);
  SysFreeString(found_name);
  SysFreeString(found_help);
}

// Loads the registered library anew for each test. A fatal failure in SetUp skips the test body
// but still runs TearDown, which is why the pointer is checked before its release.
class Library : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LoadRegTypeLib(edbridge::kLibId, 1, 0, 0x0409, &lib_), S_OK); }
  void TearDown() override {
    if (lib_) lib_->Release();
  }

  // The vtable side of a dual interface.
  ITypeInfo* interface_info(const GUID& iid) {
    ITypeInfo* info = nullptr;
    // A fatal assertion needs a function returning void, so this one records the failure and
    // returns null; the caller has to test the result and release it when it is not null.
    EXPECT_EQ(lib_->GetTypeInfoOfGuid(iid, &info), S_OK);
    if (!info) return nullptr;
    HREFTYPE ref;
    ITypeInfo* vtable = nullptr;
    // Looking up a dual interface by its GUID gives the dispatch side. Index -1 asks that side for
    // its vtable partner, where slots, HRESULT returns and retval parameters appear as declared.
    // On failure vtable stays null.
    if (SUCCEEDED(info->GetRefTypeOfImplType(-1, &ref))) info->GetRefTypeInfo(ref, &vtable);
    // The vtable side holds its own reference, so the dispatch side can go now.
    info->Release();
    return vtable;
  }

  ITypeLib* lib_ = nullptr;
};

// Spells a type as the expected rows do, peeling one pointer level per call: a pointer to a
// pointer to a user-defined IVAVIzavorMenu comes out as "IVAVIzavorMenu**".
std::string type_text(ITypeInfo* info, const TYPEDESC& t) {
  switch (t.vt) {
    case VT_PTR: return type_text(info, *t.lptdesc) + "*";
    case VT_BSTR: return "BSTR";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_I4: return "long";
    case VT_I1: return "char";
    // This type is already a pointer, so its star is part of the name. With one VT_PTR around it
    // the result is "IDispatch**", as in the AddEditorPane row.
    case VT_DISPATCH: return "IDispatch*";
    case VT_HRESULT: return "HRESULT";
    case VT_USERDEFINED: {
      ITypeInfo* ref = nullptr;
      // The reference handle has meaning only for the type info it came from, so info is passed
      // down through the recursion unchanged. The "?" matches no expected row and makes the
      // failure visible.
      if (FAILED(info->GetRefTypeInfo(t.hreftype, &ref))) return "?";
      BSTR name = nullptr;
      ref->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
      std::string r = narrow(name);
      SysFreeString(name);
      ref->Release();
      return r;
    }
    // A type with no spelling above shows its number, for example "vt2" for VT_I2, so the mismatch
    // names what was found.
    default: return "vt" + std::to_string(t.vt);
  }
}

// Gives the flags in a fixed order with a space after the bracket, ready to put before the type:
// FOUT with FRETVAL gives "[out, retval] ". No flags gives an empty string, which is why the
// RemoveMenuItem row reads "(long pItemID)".
std::string flags_text(USHORT f) {
  std::vector<std::string> parts;
  if (f & PARAMFLAG_FIN) parts.push_back("in");
  if (f & PARAMFLAG_FOUT) parts.push_back("out");
  if (f & PARAMFLAG_FRETVAL) parts.push_back("retval");
  std::string r;
  // The first flag opens the bracket and later ones add a comma, so r is empty only while nothing
  // has been written.
  for (const auto& p : parts) r += (r.empty() ? "[" : ", ") + p;
  return r.empty() ? r : r + "] ";
}

// "slot id kind name(params) [hidden] | help"
std::vector<std::string> members(ITypeInfo* info) {
  std::vector<std::string> out;
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  // The functions come in declaration order, and the expected rows rely on it.
  for (UINT i = 0; i < attr->cFuncs; i++) {
    FUNCDESC* f = nullptr;
    info->GetFuncDesc(i, &f);
    BSTR names[16] = {};
    UINT count = 0;
    // The first name is the member's own and the parameter names follow, so 16 entries hold a
    // member with up to 15 parameters. count says how many were filled in.
    info->GetNames(f->memid, names, 16, &count);
    BSTR help = nullptr;
    info->GetDocumentation(f->memid, nullptr, &help, nullptr, nullptr);
    const char* kind = f->invkind == INVOKE_PROPERTYGET ? "get" : f->invkind == INVOKE_PROPERTYPUT ? "put" : "method";
    // oVft is a byte offset, and dividing by the pointer size makes the slot number the same for
    // 32-bit and 64-bit builds: 28 / 4 and 56 / 8 are both 7.
    std::string line = std::to_string(f->oVft / sizeof(void*)) + " " + std::to_string(f->memid) + " " + kind + " " +
                       narrow(names[0]) + "(";
    for (SHORT p = 0; p < f->cParams; p++) {
      const ELEMDESC& e = f->lprgelemdescParam[p];
      std::string param = flags_text(e.paramdesc.wParamFlags) + type_text(info, e.tdesc);
      // The value of a property put is unnamed in the tables.
      bool put_value = f->invkind == INVOKE_PROPERTYPUT && p + 1 == f->cParams;
      // Parameter p has its name at p + 1, behind the member's name. The check against count
      // leaves a parameter without a name as its bare type.
      if (!put_value && static_cast<UINT>(p + 1) < count) param += " " + narrow(names[p + 1]);
      line += (p ? ", " : "") + param;
    }
    line += ")";
    if (f->wFuncFlags & FUNCFLAG_FHIDDEN) line += " hidden";
    line += " | " + narrow(help);
    out.push_back(line);
    // Only the first count entries were filled in; each is a separate string that the caller has
    // to free.
    for (UINT n = 0; n < count; n++) SysFreeString(names[n]);
    SysFreeString(help);
    // The descriptor owns the parameter array read above, so it is given back only after the row
    // is complete.
    info->ReleaseFuncDesc(f);
  }
  info->ReleaseTypeAttr(attr);
  return out;
}

TEST_F(Library, LibraryAttributes) {
  BSTR name = nullptr, help = nullptr;
  // Index -1 means the library itself rather than one of its types.
  ASSERT_EQ(lib_->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(narrow(name), "VAVIzavor");
  EXPECT_EQ(narrow(help), "Talewick Story Engine COM/OLE Lib v1.00");
  SysFreeString(name);
  SysFreeString(help);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib_->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, edbridge::kLibId));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  // 1033 is 0x0409, the locale that SetUp asks for.
  EXPECT_EQ(attr->lcid, 1033u);
  lib_->ReleaseTLibAttr(attr);
}

TEST_F(Library, CoclassesAreCreatableWithTheirInterfaceAsDefault) {
  struct Case {
    const GUID* clsid;
    const GUID* iid;
    const char* name;
    const char* help;
  } cases[] = {
      {&edbridge::kClsidPlugin, &edbridge::kIidPlugin, "QAVPlugin", "Implemented by plugin - must be named PluginMain"},
      {&edbridge::kClsidEditor, &edbridge::kIidEditor, "TheVAVIzavor", "Interface to the QAV editor"},
      {&edbridge::kClsidMenu, &edbridge::kIidMenu, "VAVIzavorMenu", "Drop-down editor menu"},
      {&edbridge::kClsidDialogs, &edbridge::kIidDialogs, "QAVDialogs", "Dialog topics"},
      {&edbridge::kClsidTopic, &edbridge::kIidTopic, "QAVDialogTopic", "QAVDialogTopic Class"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib_->GetTypeInfoOfGuid(*c.clsid, &info), S_OK);
    expect_documentation(info, c.name, c.help);
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
    // With exactly one implemented interface, index 0 below is the one to check. A different count
    // ends the test before that index is used.
    ASSERT_EQ(attr->cImplTypes, 1);
    info->ReleaseTypeAttr(attr);
    INT flags = 0;
    info->GetImplTypeFlags(0, &flags);
    // The default flag makes this interface the one a client gets when it names just the class.
    EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT);
    HREFTYPE ref;
    ITypeInfo* iface = nullptr;
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
    ASSERT_EQ(info->GetRefTypeInfo(ref, &iface), S_OK);
    TYPEATTR* iattr = nullptr;
    iface->GetTypeAttr(&iattr);
    // Both sides of a dual interface carry the same GUID, so there is no need to cross to the
    // vtable side here.
    EXPECT_TRUE(IsEqualGUID(iattr->guid, *c.iid));
    iface->ReleaseTypeAttr(iattr);
    iface->Release();
    info->Release();
  }
}

// What one interface should look like. The members are complete rows in the format that members()
// builds, in declaration order.
struct InterfaceCase {
  const GUID* iid;
  const char* name;
  const char* help;
  std::vector<std::string> members;
};

// Adjacent literals join into one row, so a comma ends a row, and leaving one out would merge two
// members. Slots start at 7, behind the three of IUnknown and the four that IDispatch adds. The
// get and put of a property share a dispatch id but take a slot each: Name in IVAVIzavorMenu has
// id 2 and slots 8 and 9.
const InterfaceCase kInterfaces[] = {
    {&edbridge::kIidPlugin, "IQAVPlugin", "Implemented by plugin - must be named PluginMain",
     {"7 1 method GetPluginName([out, retval] BSTR* sName) | Get the descriptive name for display in the editor",
      "8 2 method EnablePlugin([in] ITheVAVIzavor* pEditor, [out, retval] VARIANT_BOOL* pSuccess) | The user "
      "selects this plugin into their game",
      "9 3 method DisablePlugin() | The user removes this plugin from their game",
      "10 4 method PluginProperties([in] long pHwndParentWin) | Display the plugin configuration/properties window",
      "11 5 method GetRequiredQAVVersion([out, retval] BSTR* pVersion) | Get the QAV version that the plugin "
      "requires, eg 2.61",
      "12 6 method OnCommandEvent([in] long pEventID) | The user has selected a menu option",
      "13 7 method OnSaveGame() | Save any game data to disk", "14 8 method OnLoadGame() | Load game data from disk"}},
    {&edbridge::kIidEditor, "ITheVAVIzavor", "The QAV Editor interface",
     {"7 2 method _setup([in] char* tpt) hidden | internal use by qav editor only",
      "8 3 get Version([out, retval] BSTR* pVal) | The editor's full version number",
      "9 4 method AddEditorPane([in] BSTR sProgID, [in] BSTR sPaneName, [in] IDispatch** icon, [in] IDispatch** "
      "pData, [out, retval] long* iHandle) | Add a new pane to the main editor window",
      "10 5 method RemoveEditorPane([in] long iHandle) | Removes a pane you added earlier, given its handle",
      "11 6 get Menu([in] long index, [out, retval] IVAVIzavorMenu** pVal) | Editor drop-down menu, accessed by "
      "0-based index",
      "12 7 get MenuCount([out, retval] long* pVal) | The number of drop-down menus available",
      "13 8 get Dialogs([out, retval] IQAVDialogs** pVal) | Get the game dialogs class",
      "14 9 method SaveInt([in] long numberToWrite) | Save a number to the disk file (only use within OnSave)",
      "15 10 method SaveString([in] BSTR stringToWrite) | Save a string to the disk file (only use within OnSave)",
      "16 11 method LoadInt([out, retval] long* pLoadedInt) | Load a number back from the disk (only use within "
      "OnLoad)",
      "17 12 method LoadString([out, retval] BSTR* pLoadedString) | Load a string back from the disk (only use "
      "within OnLoad)"}},
    {&edbridge::kIidMenu, "IVAVIzavorMenu", "IVAVIzavorMenu Interface",
     {"7 1 method _comms([in] long purpose, [in] long data) hidden | internal use only",
      "8 2 get Name([out, retval] BSTR* pVal) | The menu name displayed in the menu bar",
      "9 2 put Name([in] BSTR) | The menu name displayed in the menu bar",
      "10 3 method AddMenuItem([in] BSTR Name, [in] BSTR helpString, [out, retval] long* pID) | Add a new option to "
      "the menu",
      "11 4 method RemoveMenuItem(long pItemID) | Remove a previously added menu item"}},
    {&edbridge::kIidDialogs, "IQAVDialogs", "IQAVDialogs Interface",
     {"7 1 get TopicCount([out, retval] long* pVal) | The number of dialog topics",
      "8 2 method _init([in] long eref) hidden | internal use only",
      "9 3 get Topic([in] long topicIndex, [out, retval] IQAVDialogTopic** pVal) | Get the specified dialog topic",
      "10 4 method CompileAll([out] long* pRetTopicNumber, [out] long* pRetLineNumber, [out] BSTR* pRetErrorMsg, "
      "[out, retval] VARIANT_BOOL* success) | Compile all dialog topic scripts - returns False and error info on "
      "failure",
      "11 5 method DeleteAll() | Delete all dialog topics - use with caution!",
      "12 6 method NewTopic([out, retval] IQAVDialogTopic** pRetVal) | Create a new dialog topic"}},
    {&edbridge::kIidTopic, "IQAVDialogTopic", "IQAVDialogTopic Interface",
     {"7 1 method _init([in] long val, [in] long theid) hidden | method _init",
      "8 2 get OptionCount([out, retval] long* pVal) | The number of options in this dialog topic",
      "9 3 get OptionText([in] long optionIndex, [out, retval] BSTR* pVal) | The text of the specified option "
      "(index is 1-based)",
      "10 3 put OptionText([in] long optionIndex, [in] BSTR) | The text of the specified option (index is 1-based)",
      "11 4 get Script([out, retval] BSTR* pVal) | Get/set the dialog script for this topic",
      "12 4 put Script([in] BSTR) | Get/set the dialog script for this topic",
      "13 5 get TextParser([out, retval] VARIANT_BOOL* pVal) | Show the text parser in this topic",
      "14 5 put TextParser([in] VARIANT_BOOL) | Show the text parser in this topic",
      "15 6 get OptionShowAtStart([in] long optionIndex, [out, retval] VARIANT_BOOL* pVal) | Is the specified "
      "option enabled at the start of the game",
      "16 6 put OptionShowAtStart([in] long optionIndex, [in] VARIANT_BOOL) | Is the specified option enabled at "
      "the start of the game",
      "17 7 get OptionSay([in] long optionIndex, [out, retval] VARIANT_BOOL* pVal) | Does the character say the "
      "option when it is chosen",
      "18 7 put OptionSay([in] long optionIndex, [in] VARIANT_BOOL) | Does the character say the option when it is "
      "chosen",
      "19 8 method NewOption([in] BSTR pOptionText, [out, retval] long* pVal) | Create a new option for this dialog "
      "topic"}},
};

TEST_F(Library, InterfacesMatchTheTables) {
  for (const InterfaceCase& c : kInterfaces) {
    SCOPED_TRACE(c.name);
    ITypeInfo* info = interface_info(*c.iid);
    ASSERT_NE(info, nullptr);
    expect_documentation(info, c.name, c.help);
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    // This also confirms that interface_info crossed over, as the dispatch side would report
    // TKIND_DISPATCH.
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    // The mask drops other type flags, so only these two are required.
    EXPECT_EQ(attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION),
              TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
    // The table size covers inherited slots as well. IQAVPlugin has 8 members, so 15 slots: 120
    // bytes with 8-byte pointers, 60 with 4-byte ones.
    EXPECT_EQ(attr->cbSizeVft, (7 + c.members.size()) * sizeof(void*));
    info->ReleaseTypeAttr(attr);
    // The base is IDispatch, whose seven slots come first.
    HREFTYPE ref;
    ITypeInfo* base = nullptr;
    // On the vtable side index 0 is the base interface.
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
    ASSERT_EQ(info->GetRefTypeInfo(ref, &base), S_OK);
    TYPEATTR* battr = nullptr;
    base->GetTypeAttr(&battr);
    EXPECT_TRUE(IsEqualGUID(battr->guid, IID_IDispatch));
    base->ReleaseTypeAttr(battr);
    base->Release();
    // The comparison covers order and count too, so an extra, missing or moved member fails as
    // surely as a changed text.
    EXPECT_EQ(members(info), c.members);
    info->Release();
  }
}

}  // namespace
}  // namespace edbridge_wine
