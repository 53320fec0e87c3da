// edbridge's two readers on fuzzed bytes: the plug-in data stream (LoadInt
// and LoadString through a fake editor) and the registrar's scripts. The
// first byte chooses the reader; for the stream its bits choose the reads.
#include <string>

#include "edbridge/core/objects.h"
#include "edbridge/core/registrar.h"
#include "edbridge/testing/fake_editor.h"
#include "edbridge/testing/plain_objects.h"
#include "support/fuzz_seeds.h"

namespace {

// Reports success for each operation and stores nothing, so a script is parsed onward without
// touching a real registry.
struct NullRegistry : edbridge::RegistrySink {
  bool create_key(const std::string&) override { return true; }
  bool set_value(const std::string&, const std::string&, const std::string&) override { return true; }
  bool delete_tree(const std::string&) override { return true; }
};

// A seed with nested keys, a named value, both key modifiers and the %MODULE% placeholder, which
// the fuzz entry's replacement map fills in.
const char* kClassScript = R"(HKCR
{
	Edbridge.QAVDialogs.1 = s 'QAVDialogs Class'
	{
		CLSID = s '{4D7E2A91-6C3B-4E58-A1F0-2B9D8C7E5A24}'
	}
	NoRemove CLSID
	{
		ForceRemove {4D7E2A91-6C3B-4E58-A1F0-2B9D8C7E5A24} = s 'QAVDialogs Class'
		{
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'both'
			}
		}
	}
}
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  // The top bit selects the registrar, and bit 0 then becomes its boolean argument.
  if (mode & 0x80) {
    NullRegistry sink;
    std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
    edbridge::apply_registry_script(script, {{"MODULE", "C:\\edbridge.dll"}}, (mode & 1) != 0, sink);
    return 0;
  }
  edbridge_test::FakeEditor editor;
  editor.stream.assign(data + 1, data + size);
  edbridge_test::PlainMaker maker;
  auto* object = new edbridge_test::Plain<edbridge::EditorCore>(maker);
  // The inner cast adjusts the pointer to the NativeEditor base before its type is lost in the
  // char pointer.
  object->_setup(reinterpret_cast<char*>(static_cast<NativeEditor*>(&editor)));
  // The cap of 64 ends the loop even if reads stop advancing the stream.
  for (int i = 0; editor.read_pos < editor.stream.size() && i < 64; i++) {
    // Bits 0 to 6 are used in turn and repeat after seven reads, a set bit meaning a string.
    if (mode & (1 << (i % 7))) {
      BSTR s = nullptr;
      object->LoadString(&s);
      // SysFreeString accepts null, so a read that yields no string needs no special case.
      SysFreeString(s);
    } else {
      LONG n;
      object->LoadInt(&n);
    }
  }
  // The object is reference counted, so it is released and not deleted.
  object->release();
  return 0;
}

// Writing the stream through SaveString and SaveInt keeps the seed in step with the format that
// the readers expect.
void qav_fuzz_seeds(SeedSink& sink) {
  // Streams written by the editor object itself, the stream's writer.
  edbridge_test::FakeEditor editor;
  edbridge_test::PlainMaker maker;
  auto* object = new edbridge_test::Plain<edbridge::EditorCore>(maker);
  object->_setup(reinterpret_cast<char*>(static_cast<NativeEditor*>(&editor)));
  std::u16string text = u"Dialog notes \u00e9";
  BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  object->SaveString(s);
  object->SaveInt(-7);
  // Covers the null string between two ordinary values.
  object->SaveString(nullptr);
  object->SaveString(s);
  SysFreeString(s);
  object->release();
  std::vector<uint8_t> stream{0x0D};  // string, int, string, string
  stream.insert(stream.end(), editor.stream.begin(), editor.stream.end());
  sink.add(stream);
  sink.add(std::vector<uint8_t>{0x01, 0xFF, 0x7F, 0x00, 0x00, 'a'});
  // The two mode bytes differ just in bit 0, so the script is seeded with both values of the
  // registrar's flag.
  sink.add(std::string("\x81") + kClassScript);
  sink.add(std::string("\x80") + kClassScript);
}
