/*
 * Drives the byte reader and the byte writer over memory, over an open file and through nested
 * windows. Most tests run one refused operation and compare the whole error text, so the wording,
 * the offset and the counts in these messages are part of the contract. A short read, a refused
 * skip or a refused window leaves the position alone, and several tests go on with the same reader
 * to prove it. Their statements therefore depend on their order. The last test saves what a writer
 * holds and reads the file back.
 */
#include "data/stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit/tempdir.h"

namespace {

// The text of the DataError `f` throws, or "" when it throws none.
std::string error_of(const std::function<void()>& f) {
  // Only DataError is turned into text. Any other exception passes through and fails the calling
  // test.
  try {
    f();
  } catch (const data::DataError& e) {
    return e.what();
  }
  return "";
}

// Packs each word into four bytes, low byte first, so word k starts at offset 4 * k. The offsets
// expected in the tests below follow from that.
std::vector<uint8_t> bytes_of(std::initializer_list<int32_t> words) {
  data::DataWriter w;
  for (int32_t v : words) w.i32(v);
  return w.data();
}

}  // namespace

TEST(DataReaderErrors, ShortReadNamesFileOffsetFoundAndExpected) {
  const uint8_t raw[] = {1, 2, 3, 4, 5, 6, 7, 8};
  data::DataReader r(raw, sizeof raw, "room3.zol");
  r.skip(6);
  EXPECT_EQ(error_of([&] { r.i32(); }), "room3.zol at offset 6: needed 4 bytes, found 2");
  EXPECT_EQ(r.pos(), 6);  // nothing consumed
  // The bytes at 6 and 7 are 7 and 8, and the low byte comes first, hence 0x0807. Getting them
  // also shows that the failed four-byte read took neither.
  EXPECT_EQ(r.u16(), 0x0807);
  EXPECT_EQ(error_of([&] { r.u8(); }), "room3.zol at offset 8: needed 1 byte, found 0");
  char buf[4];
  EXPECT_EQ(error_of([&] { r.fixed_string(buf, sizeof buf); }), "room3.zol at offset 8: needed 4 bytes, found 0");

  // Without a name the source is "data"; a name can be given later.
  data::DataReader d(raw, 2);
  EXPECT_EQ(error_of([&] { d.i32(); }), "data at offset 0: needed 4 bytes, found 2");
  d.set_name("mwsprset.spr");
  EXPECT_EQ(d.name(), "mwsprset.spr");
  EXPECT_EQ(error_of([&] { d.i32(); }), "mwsprset.spr at offset 0: needed 4 bytes, found 2");
}

TEST(DataReaderErrors, CountsBeyondTheirLimitNameTheCountsOffset) {
  struct Case {
    int32_t stored;
    std::string message;  // "" when the count is accepted
  } cases[] = {
      {0, ""},
      {150, ""},
      {151, "mw2game.dta at offset 4: character count 151 is beyond 0..150"},
      {200, "mw2game.dta at offset 4: character count 200 is beyond 0..150"},
      {-1, "mw2game.dta at offset 4: character count -1 is beyond 0..150"},
      {INT32_MIN, "mw2game.dta at offset 4: character count -2147483648 is beyond 0..150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The leading 7 moves the count to offset 4, so a message naming the start of the data or the
    // position after the count would not match.
    std::vector<uint8_t> b = bytes_of({7, c.stored});
    data::DataReader r(b.data(), b.size(), "mw2game.dta");
    EXPECT_EQ(r.i32(), 7);
    // No case stores -99, so a match with the stored value below proves that count() returned it.
    int32_t got = -99;
    EXPECT_EQ(error_of([&] { got = r.count(150, "character"); }), c.message);
    if (c.message.empty()) {
      EXPECT_EQ(got, c.stored);
    }
    // The check that only answers yes or no must draw the same line as the throwing one: 150
    // passes, 151 and negatives do not.
    EXPECT_EQ(data::DataReader::count_ok(c.stored, 150), c.message.empty());
  }
}

TEST(DataReaderErrors, ChecksOfValuesAlreadyReadNameWhereTheLastReadBegan) {
  std::vector<uint8_t> b = bytes_of({1, 2, 3, 4});
  data::DataReader r(b.data(), b.size(), "room3.zol");
  r.skip(4);
  int32_t polygons = r.i32();  // read at 4
  EXPECT_EQ(polygons, 2);
  // The reader already stands at 8, but the message must point at the value being judged, which
  // began at 4. The checks read nothing, so each one that follows still names 4.
  EXPECT_EQ(error_of([&] { r.check_count(polygons, 1, "polygon"); }),
            "room3.zol at offset 4: polygon count 2 is beyond 0..1");
  EXPECT_EQ(error_of([&] { r.check_count(polygons, 2, "polygon"); }), "");
  // Both ends of the range are allowed: 1 and 5 pass, 0 and 6 do not.
  EXPECT_EQ(error_of([&] { r.check_range(0, 1, 5, "background frame"); }),
            "room3.zol at offset 4: background frame count 0 is beyond 1..5");
  EXPECT_EQ(error_of([&] { r.check_range(5, 1, 5, "background frame"); }), "");
  EXPECT_FALSE(data::DataReader::range_ok(6, 1, 5));
  EXPECT_TRUE(data::DataReader::range_ok(1, 1, 5));
  // Records of a width must fit in what is left (8 bytes here).
  EXPECT_EQ(error_of([&] { r.check_fits(3, 4, "dialog topic"); }),
            "room3.zol at offset 4: dialog topic count 3 is beyond 0..2 (4 bytes each, 8 left)");
  // The upper bound is the bytes left divided by the record width, 8 / 4 = 2. A negative count is
  // refused against the same bound.
  EXPECT_EQ(error_of([&] { r.check_fits(-1, 4, "dialog topic"); }),
            "room3.zol at offset 4: dialog topic count -1 is beyond 0..2 (4 bytes each, 8 left)");
  // With records of one byte the bound is the number of bytes left, and the message drops the part
  // in brackets.
  EXPECT_EQ(error_of([&] { r.check_fits(9, 1, "source byte"); }), "room3.zol at offset 4: source byte count 9 is beyond 0..8");
  EXPECT_EQ(error_of([&] { r.check_fits(2, 4, "dialog topic"); }), "");
  EXPECT_EQ(error_of([&] { r.fail("mask: bad size 0 x 4"); }), "room3.zol at offset 4: mask: bad size 0 x 4");
}

TEST(DataReaderErrors, SkipsAndSeeksOutsideTheData) {
  const uint8_t raw[6] = {};
  data::DataReader r(raw, sizeof raw, "ac2game.dta");
  r.skip(2);
  EXPECT_EQ(error_of([&] { r.skip(5); }), "ac2game.dta at offset 2: needed 5 bytes, found 4");
  EXPECT_EQ(error_of([&] { r.skip(-1); }), "ac2game.dta at offset 2: cannot skip a negative -1 bytes");
  EXPECT_EQ(error_of([&] { r.skip(5, "plug-in data"); }),
            "ac2game.dta at offset 2: needed 5 bytes for plug-in data, found 4");
  EXPECT_EQ(error_of([&] { r.skip(-8, "plug-in data"); }),
            "ac2game.dta at offset 2: plug-in data has a negative length -8");
  // The limit itself is a valid position: 6 is the end of the data and only 7 is outside.
  EXPECT_EQ(error_of([&] { r.seek(7); }), "ac2game.dta at offset 2: cannot seek to 7, outside 0..6");
  EXPECT_EQ(r.pos(), 2);
  r.skip(4, "plug-in data");
  EXPECT_TRUE(r.at_end());
}

TEST(DataReaderWindows, OverrunNamesTheBlock) {
  const uint8_t raw[8] = {};
  data::DataReader r(raw, sizeof raw, "room3.zol");
  r.skip(2);
  EXPECT_EQ(error_of([&] { r.sub(7, "block 1"); }), "room3.zol at offset 2: needed 7 bytes for block 1, found 6");
  EXPECT_EQ(error_of([&] { r.sub(-5, "block 1"); }), "room3.zol at offset 2: block 1 has a negative length -5");
  EXPECT_EQ(r.pos(), 2);  // a refused window leaves the reader where it was
  data::DataReader all = r.sub(6, "block 1");
  EXPECT_EQ(all.size(), 6);
  EXPECT_TRUE(r.at_end());
}

TEST(DataReaderWindows, ReadsStayInsideTheWindowAndTheParentGoesOnBehindIt) {
  std::vector<uint8_t> b = bytes_of({10, 20, 30, 40, 50});
  data::DataReader r(b.data(), b.size(), "room3.zol");
  EXPECT_EQ(r.i32(), 10);
  // The window covers file bytes 4 to 11, the words 20 and 30.
  data::DataReader block = r.sub(8, "block 5");
  EXPECT_EQ(r.pos(), 12);  // stepped past the window at once
  EXPECT_EQ(block.pos(), 0);
  EXPECT_EQ(block.size(), 8);
  EXPECT_EQ(block.offset(), 4);
  EXPECT_EQ(block.name(), "room3.zol");
  EXPECT_EQ(block.i32(), 20);
  // The window ends before the parent's next word, which is there to read.
  EXPECT_EQ(block.u8(), 30);
  // Five of the window's eight bytes are used, so 3 are left and the file offset is 4 + 5 = 9.
  EXPECT_EQ(error_of([&] { block.i32(); }), "room3.zol at offset 9 in block 5: needed 4 bytes, found 3");
  EXPECT_EQ(error_of([&] { block.skip(4); }), "room3.zol at offset 9 in block 5: needed 4 bytes, found 3");
  // The seek target counts from the window's start, while the offset in the message counts from
  // the outer reader's start. The two nines are different places.
  EXPECT_EQ(error_of([&] { block.seek(9); }), "room3.zol at offset 9 in block 5: cannot seek to 9, outside 0..8");
  EXPECT_EQ(block.pos(), 5);
  // The parent reads on behind the window whatever the block consumed.
  EXPECT_EQ(r.i32(), 40);

  // A string without its NUL ends at the window's end.
  const char text[] = "abcdef";
  // The length 6 leaves out the literal's closing NUL.
  data::DataReader t(text, 6, "room3.zol");
  data::DataReader name = t.sub(3, "object names");
  EXPECT_EQ(name.cstring(), "abc");
  EXPECT_TRUE(name.at_end());
  EXPECT_EQ(t.u8(), 'd');

  // Windows nest; offsets continue the outer ones and counts name the block.
  data::DataReader outer(b.data(), b.size(), "room3.zol");
  // The middle window is a temporary that is gone after this statement, so the inner one must work
  // without it.
  data::DataReader inner = outer.sub(16, "block 1").sub(12, "the script source");
  EXPECT_EQ(inner.offset(), 0);
  inner.skip(8);
  EXPECT_EQ(error_of([&] { inner.count(20, "polygon"); }),
            "room3.zol at offset 8 in the script source: polygon count 30 is beyond 0..20");
  // The count refused above was still consumed, unlike a short read: 8 + 4 = 12, which is the end
  // of this window.
  EXPECT_EQ(error_of([&] { inner.sub(5, "a scrambled string"); }),
            "room3.zol at offset 12 in the script source: needed 5 bytes for a scrambled string, found 0");
}

TEST(DataReaderWindows, FileWindowsShareTheFile) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  fwrite("xx0123456789", 1, 12, f);
  // The reader begins at the file's current position, so the two x bytes lie outside it and '0' is
  // its offset 0.
  fseek(f, 2, SEEK_SET);
  data::DataReader r(f, 10, "mwsprset.spr");
  EXPECT_EQ(r.u8(), '0');
  // After '0' the windows take "123" and "456", which leaves the parent at '7'. All three share
  // one file position, so each read has to find its own place first.
  data::DataReader a = r.sub(3, "sprite 0");
  data::DataReader b = r.sub(3, "sprite 1");
  // Reads in any order find their own bytes, the parent's too.
  EXPECT_EQ(b.u8(), '4');
  EXPECT_EQ(a.u8(), '1');
  EXPECT_EQ(r.u8(), '7');
  EXPECT_EQ(a.u16(), '2' | ('3' << 8));
  EXPECT_EQ(b.u16(), '5' | ('6' << 8));
  EXPECT_EQ(error_of([&] { a.u8(); }), "mwsprset.spr at offset 4 in sprite 0: needed 1 byte, found 0");
  // Offsets count from where the reader began, not from the file's start.
  EXPECT_EQ(error_of([&] { r.i32(); }), "mwsprset.spr at offset 8: needed 4 bytes, found 2");
  // A window sought back into reads from its own start again.
  b.seek(0);
  EXPECT_EQ(b.u8(), '4');
  EXPECT_EQ(r.u16(), '8' | ('9' << 8));
  fclose(f);
}

TEST(DataWriterSave, WritesWhatItHoldsAndAnEmptyFileAsEmpty) {
  testkit::TempDir dir;
  data::DataWriter empty;
  ASSERT_TRUE(empty.save(dir.file("empty.dat")));
  // Starts with one byte so that the check for empty proves the read replaced the old contents.
  std::vector<uint8_t> back{1};
  ASSERT_TRUE(data::read_whole_file(dir.file("empty.dat"), back));
  EXPECT_TRUE(back.empty());
  data::DataWriter w;
  w.i32(0x01020304);
  ASSERT_TRUE(w.save(dir.file("four.dat")));
  ASSERT_TRUE(data::read_whole_file(dir.file("four.dat"), back));
  EXPECT_EQ(back, (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_FALSE(w.save(dir.file("no/such/folder/x.dat")));
}
