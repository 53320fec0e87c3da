// What DllRegisterServer (run by regsvr32 before these tests) left in the
// registry, and the module's version resource and string table.
#include <cwchar>
#include <vector>

#include "support.h"

namespace edbridge_wine {
namespace {

// One registered class. The tests build the other registry texts from the bare name: QAVPlugin
// gives the ProgIDs Edbridge.QAVPlugin and Edbridge.QAVPlugin.1 and the default value "QAVPlugin
// Class".
struct ClassCase {
  const wchar_t* name;
  const CLSID* clsid;
};
const ClassCase kClasses[] = {{L"QAVPlugin", &edbridge::kClsidPlugin},
                              {L"TheVAVIzavor", &edbridge::kClsidEditor},
                              {L"VAVIzavorMenu", &edbridge::kClsidMenu},
                              {L"QAVDialogs", &edbridge::kClsidDialogs},
                              {L"QAVDialogTopic", &edbridge::kClsidTopic}};

std::wstring clsid_text(const CLSID& clsid) {
  // The braced text form takes 38 characters and a terminator, so 64 leaves room. The braces stay
  // in, because subkeys of CLSID are named that way.
  wchar_t buffer[64];
  StringFromGUID2(clsid, buffer, 64);
  return buffer;
}

// A value of a key under HKEY_CLASSES_ROOT; "<missing>" when there is none.
std::wstring value(const std::wstring& key, const wchar_t* name = nullptr) {
  wchar_t buffer[1024];
  // The size is in bytes, not characters, and the call overwrites it with the size of the data it
  // read.
  DWORD size = sizeof buffer;
  // A null name reads the key's default value. The type filter turns a value that is not a plain
  // string into "<missing>" too, so a wrong type fails the comparison just as an absent value
  // does.
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return L"<missing>";
  return buffer;
}

TEST(Registry, BothProgIdsNameTheClass) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    for (std::wstring prog : {std::wstring(L"Edbridge.") + c.name, std::wstring(L"Edbridge.") + c.name + L".1"}) {
      CLSID found;
      // A failed lookup ends the test here, as the checks below need a real CLSID.
      ASSERT_EQ(CLSIDFromProgID(prog.c_str(), &found), S_OK);
      EXPECT_TRUE(IsEqualGUID(found, *c.clsid));
      EXPECT_EQ(value(prog), std::wstring(c.name) + L" Class");
    }
  }
}

TEST(Registry, ClassKeyNamesTheModuleWithThreadingModelBoth) {
  for (const ClassCase& c : kClasses) {
    std::wstring key = L"CLSID\\" + clsid_text(*c.clsid);
    SCOPED_TRACE(testing::PrintToString(key));
    EXPECT_EQ(value(key), std::wstring(c.name) + L" Class");
    EXPECT_EQ(value(key + L"\\ProgID"), std::wstring(L"Edbridge.") + c.name + L".1");
    EXPECT_EQ(value(key + L"\\VersionIndependentProgID"), std::wstring(L"Edbridge.") + c.name);
    // Windows paths ignore case, so the comparison does too. It yields just a number, hence the
    // path read is printed on failure.
    EXPECT_EQ(_wcsicmp(value(key + L"\\InprocServer32").c_str(), dll_path().c_str()), 0)
        << testing::PrintToString(value(key + L"\\InprocServer32"));
    EXPECT_EQ(value(key + L"\\InprocServer32", L"ThreadingModel"), L"both");
  }
}

TEST(Registry, TypeLibraryIsRegistered) {
  ITypeLib* library = nullptr;
  ASSERT_EQ(LoadRegTypeLib(edbridge::kLibId, 1, 0, 0x0409, &library), S_OK);
  library->Release();
}

std::wstring version_string(const std::vector<char>& block, const wchar_t* name) {
  wchar_t* text = nullptr;
  UINT length = 0;
  std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  // On success text points into block, so the string is copied out before returning.
  if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length)) return L"<missing>";
  // The reported length can include the terminating null, which has to go or the comparison with a
  // literal would fail: "1.00" reported as 5 characters is cut to 4. Testing length first keeps an
  // empty value from reading text[-1].
  return std::wstring(text, length && text[length - 1] == 0 ? length - 1 : length);
}

TEST(Module, VersionResource) {
  std::wstring path = dll_path();
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  EXPECT_EQ(version_string(block, L"FileVersion"), L"1.00");
  EXPECT_EQ(version_string(block, L"ProductVersion"), L"2.6");
  EXPECT_EQ(version_string(block, L"InternalName"), L"edbridge");
  EXPECT_EQ(version_string(block, L"OriginalFilename"), L"edbridge.DLL");
  EXPECT_EQ(version_string(block, L"OLESelfRegister"), L"");
  EXPECT_NE(version_string(block, L"FileDescription").find(L"automation support module"), std::wstring::npos);
}

TEST(Module, StringTableAndScripts) {
  struct Case {
    UINT id;
    const wchar_t* text;
  } cases[] = {{100, L"edbridge"},           {101, L"QAVPlugin Class"},  {103, L"TheVAVIzavor Class"},
               {105, L"VAVIzavorMenu Class"}, {107, L"QAVDialogs Class"}, {109, L"QAVDialogTopic Class"}};
  for (const Case& c : cases) {
    wchar_t buffer[128] = {};
    ASSERT_GT(LoadStringW(dll(), c.id, buffer, 128), 0) << c.id;
    EXPECT_EQ(std::wstring(buffer), c.text);
  }
  // This checks that the script resources exist, not what they contain.
  for (int id : {102, 104, 106, 108, 110}) EXPECT_NE(FindResourceW(dll(), MAKEINTRESOURCEW(id), L"REGISTRY"), nullptr);
  EXPECT_NE(FindResourceW(dll(), MAKEINTRESOURCEW(1), L"TYPELIB"), nullptr);
}

}  // namespace
}  // namespace edbridge_wine
