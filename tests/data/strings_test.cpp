/*
 * Pins down how text is stored: plain strings end in a NUL, while scrambled ones carry a length
 * word followed by the characters and the NUL, each with a key byte added. Tests write with the
 * library's own functions, then check the stored bytes, the text read back, or both. Several place
 * something behind a string, because a reader that cuts text to its buffer must still consume all
 * of it. The last two tests exercise the underlying reader over memory and over part of a file.
 */
#include "data/strings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qav_keys.h"

namespace {

std::vector<uint8_t> scrambled(const char* text) {
  data::DataWriter w;
  write_scrambled_string(text, w);
  return w.data();
}

}  // namespace

TEST(Strings, PlainRoundTrip) {
  data::DataWriter w;
  write_string("hello", w);
  write_string("", w);
  write_string("world", w);
  // Each string takes its length plus a NUL: 6 + 1 + 6 = 13.
  EXPECT_EQ(w.size(), 13u);
  data::DataReader r(w.data().data(), w.size());
  EXPECT_EQ(read_string(r), "hello");
  EXPECT_EQ(read_string(r), "");
  EXPECT_EQ(read_string(r), "world");
  EXPECT_TRUE(r.at_end());
}

TEST(Strings, LimitedReadKeepsTheStartAndSkipsTheRest) {
  data::DataWriter w;
  write_string("abcdefghijklmnopqrst", w);  // 20 characters
  write_string("next", w);
  data::DataReader r(w.data().data(), w.size());
  char buf[16];
  std::memset(buf, 'X', sizeof buf);
  // The limit includes the NUL, so 15 keeps 14 characters, up to 'n'.
  read_string_limited(buf, r, 15);
  EXPECT_STREQ(buf, "abcdefghijklmn");
  EXPECT_EQ(buf[15], 'X');  // nothing written beyond the limit
  read_string_limited(buf, r, 15);
  EXPECT_STREQ(buf, "next");
}

TEST(Strings, LimitedReadStopsAtTheEndOfTheData) {
  const char raw[] = {'a', 'b', 'c'};
  data::DataReader r(raw, sizeof raw);
  char buf[10];
  read_string_limited(buf, r, sizeof buf);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(r.at_end());
}

TEST(Strings, ScrambledEmptyTextIsOneKeyByte) {
  auto bytes = scrambled("");
  // Four bytes of length, then the NUL alone. It is scrambled too, so the stored byte is 0 plus
  // the first key byte.
  ASSERT_EQ(bytes.size(), 5u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[4], static_cast<uint8_t>(qav_keys::kTextKeyPhrase[0]));
  data::DataReader r(bytes.data(), bytes.size());
  char buf[8] = "junk";
  read_scrambled_string(r, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
}

TEST(Strings, EachStringRestartsTheKeyAndElevenCharactersUseItOnce) {
  data::DataWriter w;
  write_scrambled_string("ABCDEFGHIJK", w);
  write_scrambled_string("A", w);
  const auto& b = w.data();
  // Each string is a length word, its characters and a NUL: 4 + 11 + 1, then 4 + 1 + 1.
  ASSERT_EQ(b.size(), 4u + 12 + 4 + 2);
  for (int i = 0; i < 11; i++) {
    EXPECT_EQ(b[4 + i], static_cast<uint8_t>('A' + i + qav_keys::kTextKeyPhrase[i]));
  }
  // The NUL is the twelfth byte of the text, and the key has wrapped back to its first byte for
  // it.
  EXPECT_EQ(b[15], static_cast<uint8_t>(qav_keys::kTextKeyPhrase[0]));  // the NUL
  // The second string starts at 16 and its text at 20, where the key begins anew.
  EXPECT_EQ(b[20], static_cast<uint8_t>('A' + qav_keys::kTextKeyPhrase[0]));
  data::DataReader r(b.data(), b.size());
  EXPECT_EQ(read_scrambled_string(r), "ABCDEFGHIJK");
  EXPECT_EQ(read_scrambled_string(r), "A");
}

TEST(Strings, ScrambledRoundTripOfEveryByteValue) {
  std::string text;
  // Starts at 1 because a 0 would end the text. For high values the sum with the key byte can pass
  // 255 and must wrap within one byte.
  for (int c = 1; c < 256; c++) text.push_back(static_cast<char>(c));
  auto bytes = scrambled(text.c_str());
  data::DataReader r(bytes.data(), bytes.size());
  std::vector<char> buf(300);
  read_scrambled_string(r, buf.data(), buf.size());
  EXPECT_EQ(std::string(buf.data()), text);
}

TEST(Strings, ScrambledTextLongerThanTheBufferIsCut) {
  auto bytes = scrambled("a long message text");
  bytes.push_back(0x42);
  data::DataReader r(bytes.data(), bytes.size());
  char buf[7];
  read_scrambled_string(r, buf, sizeof buf);
  EXPECT_STREQ(buf, "a long");
  EXPECT_EQ(r.u8(), 0x42);  // the stream is behind the stored string
}

TEST(Strings, BadScrambledLengths) {
  // Two lengths are negative, and 100 is more than the three bytes that follow.
  for (int32_t n : {-1, 100, INT32_MIN}) {
    SCOPED_TRACE(n);
    data::DataWriter w;
    w.i32(n);
    w.bytes("abc", 3);
    data::DataReader r(w.data().data(), w.size());
    char buf[16];
    EXPECT_THROW(read_scrambled_string(r, buf, sizeof buf), data::DataError);
    data::DataReader r2(w.data().data(), w.size());
    EXPECT_THROW(read_scrambled_string(r2), data::DataError);
  }
}

TEST(Strings, ZeroLengthAndMissingNulStayInside) {
  data::DataWriter w;
  // A length of 0 means that not even a NUL is stored, yet the buffer must still become an empty
  // string.
  w.i32(0);
  data::DataReader r(w.data().data(), w.size());
  char buf[4] = "xyz";
  read_scrambled_string(r, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  // Bytes that never unscramble to a NUL end at the buffer.
  char raw[5] = {'\x7f', '\x7f', '\x7f', '\x7f', '\x7f'};
  data::unscramble_text(raw, sizeof raw);
  // The last byte is forced to 0, at the cost of whatever character stood there.
  EXPECT_EQ(raw[4], 0);
}

TEST(DataReaderTest, BoundsAndCounts) {
  const uint8_t raw[] = {0xff, 0xff, 0xff, 0xff, 5, 0, 0, 0, 1};
  data::DataReader r(raw, sizeof raw);
  EXPECT_THROW(r.count(10, "test"), data::DataError);  // -1
  // The refused -1 was consumed, so this reads the next word.
  EXPECT_EQ(r.count(5, "test"), 5);
  EXPECT_THROW(r.i32(), data::DataError);  // one byte left
  EXPECT_EQ(r.pos(), 8);             // a failed read consumes nothing
  EXPECT_THROW(r.skip(-1), data::DataError);
  EXPECT_THROW(r.skip(2), data::DataError);
  EXPECT_EQ(r.u8(), 1);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(data::DataReader(raw, 4).i32(), -1);
}

TEST(DataReaderTest, FileWindow) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  fwrite("0123456789", 1, 10, f);
  fseek(f, 2, SEEK_SET);
  data::DataReader r(f, 5);
  EXPECT_EQ(r.size(), 5);
  char buf[6] = {0};
  r.read(buf, 5);
  EXPECT_STREQ(buf, "23456");
  EXPECT_THROW(r.u8(), data::DataError);
  // Positions count from where the window began, file byte 2, so 1 is the '3'.
  r.seek(1);
  EXPECT_EQ(r.u8(), '3');
  fclose(f);
}
