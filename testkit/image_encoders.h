// Encoders for the compressed images of the room file: LZSS streams (literals
// only, or a greedy matcher), run-length rows and masks, and whole background
// blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "data/stream.h"

namespace testkit {

// Every byte a literal: eight literals behind each zero flag byte.
std::vector<uint8_t> lzss_encode_literals(const uint8_t* data, size_t size);
// At each position the longest match (3 to 18 bytes, up to 4096 bytes back,
// within the bytes already produced) found along a hash chain, else a literal.
std::vector<uint8_t> lzss_encode_greedy(const uint8_t* data, size_t size);
inline std::vector<uint8_t> lzss_encode_greedy(const std::vector<uint8_t>& v) {
  return lzss_encode_greedy(v.data(), v.size());
}

// One run-length row: runs of 2 to 128 equal bytes repeated, the rest as
// literal runs of 1 to 128 bytes.
std::vector<uint8_t> rle_encode_row(const uint8_t* row, int width);
// A whole mask: int16 width and height, the rows, a 768-byte zero palette.
void write_rle_mask(data::DataWriter& out, int width, int height, const uint8_t* pixels);

// The expanded form of a background: int32 row length, int32 height, rows.
std::vector<uint8_t> background_image_bytes(int row_length, int height, const uint8_t* rows);

struct BackgroundBlock {
  std::vector<uint8_t> palette = std::vector<uint8_t>(1024, 0);  // 256 x (r, g, b, filler)
  std::vector<uint8_t> image;   // the expanded form (background_image_bytes)
  bool greedy = true;           // else literals only
  bool store_cap = true;        // else the stored expanded size is 0
  int32_t extra_length = 0;     // bytes of padding counted in L behind the stream
};
// Palette, expanded size, compressed length L, stream (and padding).
void write_lzw_background(data::DataWriter& out, const BackgroundBlock& block);

}  // namespace testkit
