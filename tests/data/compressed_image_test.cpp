/*
 * Feeds hand-made and encoder-made streams to the LZSS expander, the background reader and the
 * run-length row and mask readers, then compares bytes, end positions and failures. The encoders
 * are themselves checked through the expander before the image tests build on them. Bad image
 * contents are reported as a fatal message, which the fixture turns into an exception, while data
 * that runs out or has a bad mask size raises data::DataError. The image readers take the bitmap
 * slot by reference and replace what it holds, so the fixture's bmp changes owner during a test.
 */
#include "data/compressed_image.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "testkit/image_encoders.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CompressedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    // Without this a fatal error would end the process instead of reaching fatal_message_of.
    base::set_throwing_exit_handler();
  }
  void TearDown() override {
    // Whatever a test leaves in bmp is destroyed here, so a test that destroys it itself has to
    // reset it to null.
    if (bmp) destroy_bitmap(bmp);
  }
  BITMAP* bmp = nullptr;
};

// A cap of 0 or less means no limit.
Bytes expanded(const Bytes& in, int64_t cap) {
  data::LzssOutput out = data::lzss_expand(in.data(), in.size(), cap);
  return Bytes(out.data(), out.data() + out.size());
}

const char kCorrupt[] = "Read error decompressing image - file is corrupt";

// ---- LZSS streams made by hand from the format table.

TEST_F(CompressedImageTest, HandMadeStreams) {
  // A flag byte covers up to eight items, lowest bit first: 0 is a literal, 1 a two-byte match
  // word, low byte first. The low 12 bits of the word are the distance minus 1, the high 4 bits
  // the length minus 3. So 0x04 'x' 'y' 0x01 0xF0 gives two literals, then word 0xF001: distance
  // 2, length 18, 20 bytes in all.
  struct Case {
    const char* name;
    Bytes stream;
    int64_t cap;
    Bytes expect;
  };
  const Case cases[] = {
      {"eight literals", {0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"word 0 repeats the last byte", {0x02, 'A', 0x00, 0x00}, 0, {'A', 'A', 'A', 'A'}},
      {"overlapping match of length 18", {0x04, 'x', 'y', 0x01, 0xF0}, 0,
       {'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y', 'x', 'y'}},
      {"distance beyond the output reads the cleared ring", {0x03, 0x10, 0x00, 0x00, 0x00, 'z'}, 0,
       {0, 0, 0, 0, 0, 0, 'z'}},
      {"cap inside a literal group", {0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 5, {1, 2, 3, 4, 5}},
      {"cap inside a match", {0x02, 'q', 0x00, 0xF0}, 7, {'q', 'q', 'q', 'q', 'q', 'q', 'q'}},
      {"stream ends at a group boundary before the cap", {0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 100,
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"no cap: input ends inside a group", {0x00, 9, 8, 7}, 0, {9, 8, 7}},
      {"no cap: half a match word is dropped", {0x02, 9, 0x00}, -5, {9}},
      {"empty input", {}, 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(expanded(c.stream, c.cap), c.expect) << c.name;
}

TEST_F(CompressedImageTest, BytesPastTheCapAreCountedNotWritten) {
  data::LzssOutput out = data::lzss_expand(Bytes{0x02, 'q', 0x00, 0xF0}.data(), 4, 7);
  EXPECT_EQ(out.size(), 7);
  // One literal and a match of 18 make 19 bytes, though the cap keeps 7. The whole match word is
  // consumed, so a caller can still find the end of the stream.
  EXPECT_EQ(out.produced(), 19);
  EXPECT_EQ(out.consumed(), 4u);
}

TEST_F(CompressedImageTest, LargestMatchWordCopiesTheWritePositionItself) {
  // 4096 literals fill the ring; 0xFFFF then copies 18 bytes from 4096 back.
  Bytes plain(data::kLzssRingSize);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = static_cast<uint8_t>(i * 7 + 3);
  Bytes stream = testkit::lzss_encode_literals(plain.data(), plain.size());
  // The literals fill 512 complete groups, so this flag byte starts a new one. Distance 4096 names
  // the ring slot about to be written, so the expander must read it before storing into it.
  stream.insert(stream.end(), {0x01, 0xFF, 0xFF});
  Bytes out = expanded(stream, 0);
  ASSERT_EQ(out.size(), plain.size() + 18);
  EXPECT_EQ(Bytes(out.begin() + data::kLzssRingSize, out.end()), Bytes(plain.begin(), plain.begin() + 18));
}

TEST_F(CompressedImageTest, InputEndingInsideAGroupWithACapIsCorrupt) {
  // These end before a literal, halfway through a match word and before a whole match word.
  // Without a cap such endings are accepted; a cap not yet reached makes them errors.
  for (const Bytes& s : {Bytes{0x00, 1, 2, 3}, Bytes{0x02, 9, 0x00}, Bytes{0x01}}) {
    EXPECT_EQ(testkit::fatal_message_of([&] { data::lzss_expand(s.data(), s.size(), 100); }), kCorrupt);
  }
  // The cap reached before the missing item: no error.
  Bytes s{0x00, 1, 2, 3};
  EXPECT_EQ(testkit::fatal_message_of([&] { EXPECT_EQ(data::lzss_expand(s.data(), s.size(), 3).size(), 3); }), "");
}

TEST_F(CompressedImageTest, OutputIsBoundedByTheInputWhateverTheCap) {
  // A huge cap on a short stream allocates by the input, not by the cap.
  Bytes s(1 + 16, 0xFF);
  s[0] = 0xFF;
  // One flag byte and eight match words of the greatest length, 18, give 144 bytes.
  data::LzssOutput out = data::lzss_expand(s.data(), s.size(), INT32_MAX);
  EXPECT_EQ(out.size(), 8 * 18);
}

// ---- Encoders through the expander.

Bytes test_image(int row_length, int height, unsigned seed) {
  // The fixed seed gives the same image on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  Bytes rows(static_cast<size_t>(row_length) * height);
  for (size_t i = 0; i < rows.size(); i++) {
    // Flat stretches, repeats and noise, so both item kinds occur.
    unsigned r = rng() % 8;
    // About five bytes in eight repeat the one 4 back, one in eight repeats its neighbour and the
    // rest are noise. The first four have nothing 4 back and skip that choice.
    rows[i] = r < 5 && i >= 4 ? rows[i - 4] : r == 5 && i > 0 ? rows[i - 1] : static_cast<uint8_t>(rng());
  }
  return rows;
}

TEST_F(CompressedImageTest, EncodersRoundTripThroughTheExpander) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Bytes plain = test_image(333, 41, seed);
    for (bool greedy : {false, true}) {
      Bytes s = greedy ? testkit::lzss_encode_greedy(plain) : testkit::lzss_encode_literals(plain.data(), plain.size());
      EXPECT_EQ(expanded(s, 0), plain) << "seed " << seed << " greedy " << greedy;
      // A cap equal to the true size must neither cut the output nor count as a premature end.
      EXPECT_EQ(expanded(s, static_cast<int64_t>(plain.size())), plain);
      if (greedy) {
        // Literals alone cost 9 bytes for every 8, so a smaller stream proves that matches were
        // written.
        EXPECT_LT(s.size(), plain.size());
      }
    }
  }
}

// ---- Background blocks.

struct Background {
  Bytes block;
  Bytes rows;
  // bpp is in bytes per pixel, not bits.
  int width, height, bpp;
};

Background make_background(int width, int height, int bpp, bool greedy, bool store_cap = true, int extra = 0) {
  Background b{{}, test_image(width * bpp, height, static_cast<unsigned>(width * 31 + bpp)), width, height, bpp};
  testkit::BackgroundBlock blk;
  // Entries take 4 bytes, the last of them 0. Entry 1 starts at i = 4, so its red is 20 and its
  // green 25. The modulus keeps values within 0 to 63, the range of Allegro's palette.
  for (int i = 0; i < 1024; i++) blk.palette[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : (i * 5) % 64);
  blk.image = testkit::background_image_bytes(width * bpp, height, b.rows.data());
  blk.greedy = greedy;
  blk.store_cap = store_cap;
  blk.extra_length = extra;
  data::DataWriter w;
  write_lzw_background(w, blk);
  w.bytes(Bytes{0xAB, 0xCD});  // what follows the block
  b.block = w.data();
  return b;
}

// A failed ASSERT returns from this helper alone; the calling test goes on.
void expect_rows(BITMAP* bmp, const Background& b) {
  ASSERT_NE(bmp, nullptr);
  ASSERT_EQ(bmp->w, b.width);
  ASSERT_EQ(bmp->h, b.height);
  ASSERT_EQ(data::bytes_per_pixel(bmp), b.bpp);
  size_t row = static_cast<size_t>(b.width) * b.bpp;
  for (int y = 0; y < b.height; y++) {
    ASSERT_EQ(Bytes(bmp->line[y], bmp->line[y] + row), Bytes(b.rows.begin() + y * row, b.rows.begin() + (y + 1) * row))
        << "row " << y;
  }
}

TEST_F(CompressedImageTest, BackgroundRoundTripsAtEveryDepth) {
  for (int bpp : {1, 2, 4}) {
    for (bool greedy : {false, true}) {
      for (bool store_cap : {true, false}) {
        Background b = make_background(37, 23, bpp, greedy, store_cap);
        data::DataReader in(b.block.data(), b.block.size());
        RGB pal[256];
        BITMAP* old = create_bitmap_ex(8, 3, 3);
        bmp = old;  // destroyed by the reader
        int64_t end = read_lzw_background(in, bmp, pal, bpp);
        // The two marker bytes after the block must stay unread, both by the returned position and
        // by the reader's own.
        EXPECT_EQ(end, static_cast<int64_t>(b.block.size()) - 2);
        EXPECT_EQ(in.pos(), end);
        EXPECT_EQ(pal[1].r, 20);
        EXPECT_EQ(pal[1].g, 25);
        expect_rows(bmp, b);
        destroy_bitmap(bmp);
        // Cleared so that neither the next round nor TearDown destroys the bitmap again.
        bmp = nullptr;
      }
    }
  }
}

TEST_F(CompressedImageTest, StoredLengthBeyondTheStreamLeavesTheReaderAtTheBlockEnd) {
  Background b = make_background(16, 8, 2, true, true, 57);
  data::DataReader in(b.block.data(), b.block.size());
  RGB pal[256];
  // The slot is null here, so the reader also has to cope with no old bitmap.
  EXPECT_EQ(read_lzw_background(in, bmp, pal, 2), static_cast<int64_t>(b.block.size()) - 2);
  // Reading the first marker byte shows that the overlong stored length did not move the reader
  // past the block.
  EXPECT_EQ(in.u8(), 0xAB);
  expect_rows(bmp, b);
}

// Rewrites the block's stored expanded size, length or header words.
Bytes background_with(int32_t row_length, int32_t height, size_t row_bytes_stored) {
  // The stored row bytes are independent of the header, so the two can be made to disagree.
  Bytes rows(row_bytes_stored, 0x11);
  data::DataWriter img;
  img.i32(row_length);
  img.i32(height);
  img.bytes(rows);
  testkit::BackgroundBlock blk;
  blk.image = img.data();
  data::DataWriter w;
  write_lzw_background(w, blk);
  return w.data();
}

TEST_F(CompressedImageTest, BadBackgroundsAreRefused) {
  RGB pal[256];
  struct Case {
    const char* name;
    Bytes block;
  };
  // The blocks are read at 4 bytes per pixel. 8 x 4 needs 32 row bytes and 31 are stored; a row of
  // 3 bytes is less than one pixel; 0x40000000 squared is 2^60, which would wrap to 0 in 32 bits
  // and pass a size check.
  const Case corrupt[] = {
      {"zero row length", background_with(0, 4, 0)},
      {"negative height", background_with(8, -1, 0)},
      {"rows missing", background_with(8, 4, 31)},
      {"row length below one pixel", background_with(3, 2, 6)},
      {"overflowing product", background_with(0x40000000, 0x40000000, 8)},
  };
  for (const auto& c : corrupt) {
    data::DataReader in(c.block.data(), c.block.size());
    EXPECT_EQ(testkit::fatal_message_of([&] { read_lzw_background(in, bmp, pal, 4); }), kCorrupt) << c.name;
    EXPECT_EQ(bmp, nullptr);
  }
  // The compressed length beyond the data, and a negative one.
  for (int32_t bad : {1000000, -1}) {
    Bytes block = background_with(4, 1, 4);
    data::DataWriter patch;
    patch.bytes(block);
    // The length follows the 1024 palette bytes and one 4-byte field, hence 1028.
    patch.patch_i32(1028, bad);
    data::DataReader in(patch.data().data(), patch.size());
    // Running out of data is a DataError, unlike the corrupt image contents above.
    EXPECT_THROW(read_lzw_background(in, bmp, pal, 1), data::DataError);
  }
}

// ---- Run-length rows and masks.

TEST_F(CompressedImageTest, RunLengthRowsFromTheTable) {
  Bytes lit128(129, 0);
  // The control byte is read as signed. From 0 up, n copies n + 1 literals, so 0x7F copies 128.
  // Below 0 it repeats the next byte 1 - n times: 0xFF is -1 and repeats twice, 0x81 is -127 and
  // repeats 128 times. 0x80 is the exception and copies one literal.
  lit128[0] = 0x7F;
  for (int i = 1; i <= 128; i++) lit128[i] = static_cast<uint8_t>(i);
  Bytes expect128(128);
  for (int i = 0; i < 128; i++) expect128[i] = static_cast<uint8_t>(i + 1);
  struct Case {
    const char* name;
    Bytes coded;
    int width;
    int result;
    Bytes expect;  // the row, guard bytes included
  };
  const Case cases[] = {
      {"0x80 copies one literal", {0x80, 7}, 1, 0, {7}},
      {"0x81 repeats 128 times", {0x81, 5}, 128, 0, Bytes(128, 5)},
      {"0x7F copies 128 literals", lit128, 128, 0, expect128},
      {"0xFF repeats twice, then literals", {0xFF, 3, 0x01, 8, 9}, 4, 0, {3, 3, 8, 9}},
      {"a repeat past the width", {0x01, 1, 2, 0xFE, 4}, 4, -1, {1, 2, 0xEE, 0xEE}},
      {"a literal run past the width", {0x03, 1, 2, 3, 4}, 3, -1, {0xEE, 0xEE, 0xEE}},
  };
  for (const auto& c : cases) {
    // The fill value shows which bytes were touched, and four extra bytes catch writes past the
    // row. A run that doesn't fit is refused whole, not clipped: after two literals in a row of 4,
    // a repeat of 3 writes nothing.
    Bytes row(c.width + 4, 0xEE);
    data::DataReader in(c.coded.data(), c.coded.size());
    EXPECT_EQ(rle_decode_row(row.data(), c.width, in), c.result) << c.name;
    EXPECT_EQ(Bytes(row.begin(), row.begin() + c.width), c.expect) << c.name;
    EXPECT_EQ(Bytes(row.begin() + c.width, row.end()), Bytes(4, 0xEE)) << c.name << ": written past the row";
  }
}

TEST_F(CompressedImageTest, MaskRoundTrip) {
  const int w = 300, h = 7;
  Bytes pixels = test_image(w, h, 9);
  // The first row is two runs of 150 pixels, more than one control byte can cover, so the encoder
  // has to split them.
  for (int x = 0; x < w; x++) pixels[x] = static_cast<uint8_t>(x / 150);  // runs longer than 128
  data::DataWriter out;
  testkit::write_rle_mask(out, w, h, pixels.data());
  out.u8(0x5A);
  data::DataReader in(out.data().data(), out.size());
  bmp = create_bitmap_ex(8, 2, 2);
  // The one marker byte after the mask must remain unread.
  EXPECT_EQ(read_rle_mask(in, bmp), static_cast<int64_t>(out.size()) - 1);
  ASSERT_NE(bmp, nullptr);
  ASSERT_EQ(bitmap_color_depth(bmp), 8);
  ASSERT_EQ(bmp->w, w);
  ASSERT_EQ(bmp->h, h);
  for (int y = 0; y < h; y++) {
    EXPECT_EQ(Bytes(bmp->line[y], bmp->line[y] + w), Bytes(pixels.begin() + y * w, pixels.begin() + (y + 1) * w));
  }
  EXPECT_EQ(in.u8(), 0x5A);
}

TEST_F(CompressedImageTest, BadMasksAreRefusedAndLeaveTheSlotEmpty) {
  auto mask = [](int16_t w, int16_t h, const Bytes& rows) {
    data::DataWriter d;
    d.i16(w);
    d.i16(h);
    d.bytes(rows);
    // The tail is present in each case, so a refusal comes from the size or the rows. With the
    // rows cut short, the second row takes 8 of these zeros and leaves 760.
    d.zeros(768);
    return d.data();
  };
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"zero width", mask(0, 4, {})},
      {"negative height", mask(4, -2, {})},
      {"second row runs past the width", mask(2, 2, {0xFF, 1, 0xFE, 1})},
      {"rows cut short", mask(4, 2, {0xFD, 1})},
      {"a size the data cannot hold", mask(32767, 32767, {0x81, 1})},
  };
  // 32767 x 16384 pixels, each row fully stored in runs: the data holds it,
  // but no room mask is half a gigabyte.
  data::DataWriter huge;
  huge.i16(32767);
  huge.i16(16384);
  // A row of 32767 pixels needs 256 runs of at most 128, at 2 bytes each. That is 512 bytes a row,
  // so about 8 MB of input claims half a gigabyte of pixels.
  huge.zeros(static_cast<size_t>(16384) * 2 * 256);
  huge.zeros(768);
  {
    bmp = nullptr;
    data::DataReader in(huge.data().data(), huge.size());
    // The message matters as well as the type, since a failure later in decoding could raise the
    // same exception.
    try {
      read_rle_mask(in, bmp);
      ADD_FAILURE() << "a half-gigabyte mask was accepted";
    } catch (const data::DataError& e) {
      EXPECT_NE(std::string(e.what()).find("bad size"), std::string::npos) << e.what();  // refused before allocating
    }
    EXPECT_EQ(bmp, nullptr);
  }
  for (const auto& c : cases) {
    bmp = create_bitmap_ex(8, 2, 2);
    data::DataReader in(c.data.data(), c.data.size());
    EXPECT_THROW(read_rle_mask(in, bmp), data::DataError) << c.name;
    // The old bitmap is gone by now, so a slot that still pointed at it would make TearDown
    // destroy it twice.
    EXPECT_EQ(bmp, nullptr) << c.name;
  }
}

TEST_F(CompressedImageTest, BytesPerPixel) {
  // Depths round up to whole bytes, so 15 bits take 2 just as 16 do.
  for (auto [depth, bpp] : {std::pair{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}}) {
    BITMAP* b = create_bitmap_ex(depth, 1, 1);
    EXPECT_EQ(data::bytes_per_pixel(b), bpp) << depth;
    destroy_bitmap(b);
  }
}

}  // namespace
