// The registrar against an in-memory registry.
#include <map>
#include <string>

#include "edbridge/core/registrar.h"
#include "support.h"

namespace edbridge_test {
namespace {

using edbridge::apply_registry_script;

// Keys by path; each maps value names ("" the default) to texts.
struct MapRegistry : edbridge::RegistrySink {
  std::map<std::string, std::map<std::string, std::string>> keys;
  // Makes create_key fail without touching keys, while set_value and delete_tree ignore it.
  bool refuse = false;

  bool create_key(const std::string& path) override {
    if (refuse) return false;
    // Indexing inserts an empty key if it is absent and leaves the values of an existing one
    // alone, so creating a key twice loses nothing.
    keys[path];
    return true;
  }
  bool set_value(const std::string& path, const std::string& name, const std::string& value) override {
    keys[path][name] = value;
    return true;
  }
  bool delete_tree(const std::string& path) override {
    for (auto it = keys.begin(); it != keys.end();) {
      // Takes the key itself and everything below it. The appended backslash keeps siblings with a
      // longer name: deleting A removes A\B but not AB.
      if (it->first == path || it->first.rfind(path + "\\", 0) == 0) {
        // erase returns the next position, which is why the loop header advances nothing.
        it = keys.erase(it);
      } else {
        ++it;
      }
    }
    return true;
  }
};

// In the quoted texts a doubled quote stands for one quote, a doubled percent sign for one, and
// %MODULE% is replaced from kVars.
const char* kScript = R"(HKCR
{
	Edbridge.Thing.1 = s 'Thing Class'
	{
		CLSID = s '{00000000-1111-2222-3333-444444444444}'
	}
	NoRemove CLSID
	{
		ForceRemove {00000000-1111-2222-3333-444444444444} = s 'Thing Class'
		{
			ProgID = s 'Edbridge.Thing.1'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'both'
			}
			'Odd Name' = s 'it''s 100%%'
		}
	}
}
)";

const edbridge::RegistryVariables kVars{{"MODULE", "C:\\x\\edbridge.dll"}};
const std::string kClass = "CLSID\\{00000000-1111-2222-3333-444444444444}";

TEST(Registrar, RegistersKeysAndValues) {
  MapRegistry r;
  // Planted under the ForceRemove class before registering, so it must vanish, while the sibling
  // class on the next line must stay.
  r.keys[kClass + "\\Stale"];
  r.keys["CLSID\\{other}"];
  ASSERT_EQ(apply_registry_script(kScript, kVars, true, r), S_OK);
  EXPECT_EQ(r.keys["Edbridge.Thing.1"][""], "Thing Class");
  EXPECT_EQ(r.keys["Edbridge.Thing.1\\CLSID"][""], "{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(r.keys[kClass + "\\InprocServer32"][""], "C:\\x\\edbridge.dll");
  EXPECT_EQ(r.keys[kClass + "\\InprocServer32"]["ThreadingModel"], "both");
  EXPECT_EQ(r.keys[kClass + "\\Odd Name"][""], "it's 100%");
  EXPECT_EQ(r.keys.count(kClass + "\\Stale"), 0u);  // ForceRemove cleared the old tree
  EXPECT_EQ(r.keys.count("CLSID\\{other}"), 1u);
}

TEST(Registrar, UnregisterRemovesAllButNoRemoveKeys) {
  MapRegistry r;
  r.keys["CLSID"];
  r.keys["CLSID\\{other}"];
  ASSERT_EQ(apply_registry_script(kScript, kVars, true, r), S_OK);
  ASSERT_EQ(apply_registry_script(kScript, kVars, false, r), S_OK);
  // CLSID is marked NoRemove, so it survives with its other child. Comparing whole maps also
  // catches any key or value left behind.
  std::map<std::string, std::map<std::string, std::string>> left{{"CLSID", {}}, {"CLSID\\{other}", {}}};
  EXPECT_EQ(r.keys, left);
}

TEST(Registrar, BadScriptsChangeNothing) {
  struct Case {
    const char* script;
    const char* reason;
  } cases[] = {
      {"", "no root"},
      {"HKLM { A }", "unsupported root"},
      {"HKCR { A = s 'x", "unterminated quoted"},
      {"HKCR { A = s 'x' ", "unterminated block"},
      {"HKCR { A = d '1' }", "unsupported value type"},
      {"HKCR { A = s '%NOPE%' }", "unknown variable"},
      {"HKCR { A = s '%MODULE' }", "unterminated variable"},
      {"HKCR { val X = s 'y' }", "outside a key"},
      {"HKCR { A\\B }", "bad key name"},
      {"HKCR { A } B", "text after"},
      {"HKCR { A { B { C { D { E { F { G { H { I { J { K { L { M { N { O { P { Q } } } } } } } } } } } } } } } } }",
       "nested too deeply"},
  };
  // Some scripts are good up to a late error, such as a complete key A followed by a stray B, so
  // the empty registry also shows that no earlier part stays written. The deepest script nests 17
  // keys, A to Q.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MapRegistry r;
    std::string error;
    EXPECT_EQ(apply_registry_script(c.script, kVars, true, r, &error), E_INVALIDARG);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(r.keys.empty());
  }
}

TEST(Registrar, RefusedWriteFails) {
  MapRegistry r;
  // The script itself is valid, so the failure comes from the sink and is E_FAIL, not the
  // E_INVALIDARG of a bad script.
  r.refuse = true;
  EXPECT_EQ(apply_registry_script(kScript, kVars, true, r), E_FAIL);
}

}  // namespace
}  // namespace edbridge_test
