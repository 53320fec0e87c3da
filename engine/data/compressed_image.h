// Compressed images of the room file: backgrounds stored LZSS-compressed and
// masks (walkable areas, walk-behinds, hotspots, regions) stored run-length
// coded, expanded into bitmaps.
//
// LZSS stream: groups of one flag byte and eight items, the flag's bits taken
// from bit 0 up; a clear bit is one literal byte, a set bit a little-endian
// word w, a match of (w >> 12) + 3 bytes copied from (w & 0xFFF) + 1 bytes
// back in a 4096-byte ring whose write position starts at 4080. The ring
// starts out zeroed, so a match that reaches back before the first byte reads
// zeros.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/stream.h"

namespace data {

constexpr int kLzssRingSize = 4096;
constexpr int kLzssRingStart = 4080;
constexpr int kLzssMinMatch = 3;
constexpr int kLzssMaxMatch = 18;

// The most an expanded background may hold (its two header words and its
// rows); a room background of 8192 x 8192 at 4 bytes per pixel fits.
constexpr int64_t kMaxExpandedImage = int64_t{1} << 28;

// The bytes an LZSS stream expanded to. They lie behind kLzssRingSize zero
// bytes that stand for the ring before anything was written, so the expander
// copies matches straight out of its output.
class LzssOutput {
 public:
  const uint8_t* data() const { return buf_ ? buf_.get() + kLzssRingSize : nullptr; }
  // Bytes written: the bytes produced, cut at the cap.
  int64_t size() const { return size_; }
  // Bytes the stream produced, counted beyond the cap too.
  int64_t produced() const { return produced_; }
  // Input bytes read.
  size_t consumed() const { return consumed_; }
  // The input ended inside a group.
  bool truncated() const { return truncated_; }

 private:
  friend LzssOutput lzss_expand(const uint8_t*, size_t, int64_t);
  std::unique_ptr<uint8_t[]> buf_;
  int64_t size_ = 0;
  int64_t produced_ = 0;
  size_t consumed_ = 0;
  bool truncated_ = false;
};

// Expands in[0..len). A cap above 0 ends the stream once that many bytes are
// produced (the last match may go beyond it: those bytes are counted, not
// written), and an input that ends inside a group is then a corrupt image: the
// program ends with "Read error decompressing image - file is corrupt". A cap
// of 0 or below expands until the input ends; the output is bounded by the
// input all the same (a 2-byte match gives at most 18 bytes).
LzssOutput lzss_expand(const uint8_t* in, size_t len, int64_t cap);

// The expansion of a background's stream with the stored expanded size as its
// cap. A stored size of 0 or below means the size the image's own header words
// give (8 + row length x height, which must lie in 1..kMaxExpandedImage).
LzssOutput lzss_expand_to_memory(const uint8_t* in, size_t len, int64_t cap);

// Reads a background block at the reader's position into a new bitmap of
// bytes_per_pixel x 8 bits: its palette into `palette` (256 entries), then the
// stored expanded size, the compressed length L and L bytes of LZSS stream. The
// old bitmap in `bitmap` is destroyed and the new one takes its place. The
// reader ends at the block's end, which is returned. A length beyond the data
// is a DataError; an image whose rows are not all there, or whose header words
// are out of range, ends the program as a corrupt image.
int64_t read_lzw_background(DataReader& in, BITMAP*& bitmap, RGB* palette, int bytes_per_pixel);

// Decodes one run-length row of `width` bytes into `row`. A signed control
// byte c: -128 counts as 0; c >= 0 copies the next c + 1 bytes; c < 0 repeats
// the next byte 1 - c times. Returns 0, or -1 (writing nothing past the row)
// when a run would go beyond `width`. A short read is a DataError.
int rle_decode_row(uint8_t* row, int width, DataReader& in);

// Reads a run-length mask: int16 width and height, the rows, then a 768-byte
// palette that is skipped. The bitmap in `mask` is destroyed and replaced by a
// new 8-bit one. A size of 0 or below or one the data cannot hold, or a row
// that does not decode, is a DataError and leaves `mask` empty. Returns the position behind the mask.
int64_t read_rle_mask(DataReader& in, BITMAP*& mask);

// 2 for 15-bit colour, else the colour depth divided by 8.
int bytes_per_pixel(BITMAP* bmp);

}  // namespace data
