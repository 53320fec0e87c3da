// The plug-in data stream: numbers and strings written by SaveInt and
// SaveString, read back by LoadInt and LoadString, against the stream bytes.
#include <vector>

#include "support.h"

namespace edbridge_test {
namespace {

// Each cast keeps the lowest byte after the shift, so 0x12345678 gives 78 56 34 12 whatever the
// byte order of the host.
std::vector<uint8_t> le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

class Stream : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on an unlinked object.
  void SetUp() override { ASSERT_EQ(l.link(), S_OK); }
  Linked l;
};

TEST_F(Stream, NumbersAreFourBytesLittleEndian) {
  ASSERT_EQ(l.object->SaveInt(0x12345678), S_OK);
  // In two's complement -2 is 0xFFFFFFFE, hence FE FF FF FF in the stream.
  ASSERT_EQ(l.object->SaveInt(-2), S_OK);
  std::vector<uint8_t> expected{0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(l.editor.stream, expected);
  LONG a = 0, b = 0;
  ASSERT_EQ(l.object->LoadInt(&a), S_OK);
  ASSERT_EQ(l.object->LoadInt(&b), S_OK);
  EXPECT_EQ(a, 0x12345678);
  EXPECT_EQ(b, -2);
}

TEST_F(Stream, StringIsLengthThenAnsiBytesWithoutTerminator) {
  ASSERT_EQ(l.object->SaveString(Bstr(u"Caf\u00e9 \u20ac5").get()), S_OK);
  // The length counts ANSI bytes, here one for each of the seven characters: the euro sign U+20AC
  // takes the single byte 0x80.
  std::vector<uint8_t> expected = le32(7);
  for (int c : {0x43, 0x61, 0x66, 0xE9, 0x20, 0x80, 0x35}) expected.push_back(static_cast<uint8_t>(c));  // "Caf", e-acute, " ", euro, "5"
  EXPECT_EQ(l.editor.stream, expected);
  Bstr back;
  ASSERT_EQ(l.object->LoadString(back.out()), S_OK);
  EXPECT_EQ(back.text(), u"Caf\u00e9 \u20ac5");
}

TEST_F(Stream, EmptyAndNullStringsWriteOnlyTheLength) {
  ASSERT_EQ(l.object->SaveString(Bstr(std::string()).get()), S_OK);
  ASSERT_EQ(l.object->SaveString(nullptr), S_OK);
  std::vector<uint8_t> expected = le32(0);
  // The null string leaves the same four zero bytes as the empty one, so a reader cannot tell them
  // apart.
  expected.insert(expected.end(), 4, 0);
  EXPECT_EQ(l.editor.stream, expected);
  for (int i = 0; i < 2; i++) {
    Bstr back;
    ASSERT_EQ(l.object->LoadString(back.out()), S_OK);
    // A stored length of zero loads as an allocated empty BSTR, not as a null one.
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(SysStringLen(back.get()), 0u);
  }
}

TEST_F(Stream, LongTextIsCutAtTheLimit) {
  std::string text(40000, 'x');
  // Cycling letters make a shifted or misplaced cut visible, which a run of one letter would hide.
  for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(l.object->SaveString(Bstr(text).get()), S_OK);
  ASSERT_EQ(l.editor.stream.size(), 4u + 32767u);
  // The stored length is cut along with the text. Were it still 40000, it would disagree with the
  // bytes after it and LoadString would refuse it.
  EXPECT_EQ(std::vector<uint8_t>(l.editor.stream.begin(), l.editor.stream.begin() + 4), le32(32767));
  EXPECT_EQ(std::string(l.editor.stream.begin() + 4, l.editor.stream.end()), text.substr(0, 32767));
  Bstr back;
  ASSERT_EQ(l.object->LoadString(back.out()), S_OK);
  EXPECT_EQ(back.latin(), text.substr(0, 32767));
}

TEST_F(Stream, StoredLengthsOutsideTheLimitFail) {
  struct Case {
    int32_t length;
    HRESULT result;
  } cases[] = {{-1, E_FAIL}, {32768, E_FAIL}, {40000, E_FAIL}, {INT32_MIN, E_FAIL}, {32767, S_OK}, {0, S_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    l.editor.stream = le32(static_cast<uint32_t>(c.length));
    // For 32768 and 40000 the promised bytes really are there, so the failure comes from the
    // length and not from a short stream. Negative lengths get no bytes.
    l.editor.stream.insert(l.editor.stream.end(), c.length > 0 ? c.length : 0, 'q');
    l.editor.read_pos = 0;
    Bstr back(std::string("stale"));
    EXPECT_EQ(l.object->LoadString(back.out()), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(back.latin(), std::string(c.length, 'q'));
    } else {
      EXPECT_EQ(back.get(), nullptr);
      EXPECT_EQ(l.editor.read_pos, 4u);  // nothing past the length was read
    }
  }
}

// Hand-made stream bytes, as another writer of the format would leave them.
TEST_F(Stream, ReadsHandMadeBytes) {
  // Length 3 and the text a, zero, b, then D5 FF FF FF, which is -43, then two spare bytes.
  l.editor.stream = {0x03, 0, 0, 0, 'a', 0, 'b', 0xD5, 0xFF, 0xFF, 0xFF, 0x7F, 0x01};
  Bstr s;
  ASSERT_EQ(l.object->LoadString(s.out()), S_OK);
  // The count of 3 is needed because a plain literal would end at the embedded zero, which the
  // stream format keeps.
  EXPECT_EQ(s.text(), std::u16string(u"a\0b", 3));
  LONG n = 0;
  ASSERT_EQ(l.object->LoadInt(&n), S_OK);
  EXPECT_EQ(n, -43);
  // A stream that ends early reads zeros, never memory beyond it.
  ASSERT_EQ(l.object->LoadInt(&n), S_OK);
  // The two remaining bytes 7F 01 are filled up with zeros to 7F 01 00 00.
  EXPECT_EQ(n, 0x017F);
}

TEST(StreamUnlinked, EveryCallIsUnexpected) {
  // The object is built without Linked, so _setup has never given it an editor.
  PlainMaker maker;
  Ref<edbridge::EditorCore> object(new Plain<edbridge::EditorCore>(maker));
  LONG n = 7;
  Bstr s;
  EXPECT_EQ(object->SaveInt(1), E_UNEXPECTED);
  EXPECT_EQ(object->SaveString(nullptr), E_UNEXPECTED);
  EXPECT_EQ(object->LoadInt(&n), E_UNEXPECTED);
  EXPECT_EQ(object->LoadString(s.out()), E_UNEXPECTED);
  // A refused load leaves the caller's number as it was.
  EXPECT_EQ(n, 7);
}

}  // namespace
}  // namespace edbridge_test
