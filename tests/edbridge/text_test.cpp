// ANSI (Windows-1252 here) and BSTR conversions, and the BSTR layer itself.
#include <cstring>

#include "edbridge/core/text.h"
#include "support.h"

namespace edbridge_test {
namespace {

TEST(Text, BstrHoldsItsByteCountBeforeTheText) {
  BSTR s = SysAllocStringLen(u"abc", 3);
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(s) - 4, 4);
  // Three code units of two bytes each; the terminator is not counted.
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(s);
  SysFreeString(nullptr);
}

TEST(Text, AnsiRoundTripsThroughTheCodePage) {
  std::string all;
  // Starting at 1 puts byte c at index c - 1, which the lookups below rely on.
  for (int c = 1; c < 256; c++) all.push_back(static_cast<char>(c));
  BSTR wide = nullptr;
  ASSERT_EQ(edbridge::bstr_from_ansi(all.data(), all.size(), &wide), S_OK);
  EXPECT_EQ(wide[0x80 - 1], 0x20AC);  // the euro sign
  EXPECT_EQ(wide[0xE9 - 1], 0x00E9);
  std::string back;
  ASSERT_EQ(edbridge::ansi_from_bstr(wide, &back), S_OK);
  // This includes the bytes to which Windows-1252 assigns no character, such as 0x81: they must
  // come back unchanged too.
  EXPECT_EQ(back, all);
  SysFreeString(wide);
}

TEST(Text, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  std::string out;
  Bstr s(u"\u4e2d x \U0001F600");
  ASSERT_EQ(edbridge::ansi_from_bstr(s.get(), &out), S_OK);
  // The last character is a surrogate pair, two code units, yet it gives a single question mark.
  EXPECT_EQ(out, "? x ?");
  ASSERT_EQ(edbridge::ansi_from_bstr(nullptr, &out), S_OK);
  EXPECT_EQ(out, "");
  // The pointer starts as an address that is no BSTR, so the call must overwrite it without
  // freeing or reading it.
  BSTR empty = reinterpret_cast<BSTR>(&out);
  ASSERT_EQ(edbridge::bstr_from_ansi(nullptr, &empty), S_OK);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

}  // namespace
}  // namespace edbridge_test
