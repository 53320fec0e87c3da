// Run after regsvr32 /u: the classes, their ProgIDs and the type library are
// gone, and the CLSID key itself stays.
#include "support.h"

namespace edbridge_wine {
namespace {

TEST(Unregistered, KeysAreGoneButClsidStays) {
  const CLSID* classes[] = {&edbridge::kClsidPlugin, &edbridge::kClsidEditor, &edbridge::kClsidMenu,
                            &edbridge::kClsidDialogs, &edbridge::kClsidTopic};
  for (const wchar_t* name : {L"QAVPlugin", L"TheVAVIzavor", L"VAVIzavorMenu", L"QAVDialogs", L"QAVDialogTopic"}) {
    // Each ProgID is tested twice: the lookup could fail merely because its CLSID value is gone,
    // while opening the key shows that nothing was left behind.
    for (std::wstring prog : {std::wstring(L"Edbridge.") + name, std::wstring(L"Edbridge.") + name + L".1"}) {
      CLSID found;
      EXPECT_NE(CLSIDFromProgID(prog.c_str(), &found), S_OK) << testing::PrintToString(prog);
      HKEY key;
      EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, prog.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    }
  }
  for (const CLSID* clsid : classes) {
    wchar_t text[64];
    StringFromGUID2(*clsid, text, 64);
    HKEY key;
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + text).c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // The wrapper releases the object should creation succeed against expectation.
    Com<IUnknown> object;
    // The exact code matters: another failure could mean that the class is still registered but
    // its module did not load.
    EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.void_out()),
              REGDB_E_CLASSNOTREG);
  }
  HKEY key;
  // Classes of other programs live under this key as well, so unregistering may remove only its
  // own subkeys.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ITypeLib* library = nullptr;
  EXPECT_NE(LoadRegTypeLib(edbridge::kLibId, 1, 0, 0x0409, &library), S_OK);
}

}  // namespace
}  // namespace edbridge_wine
