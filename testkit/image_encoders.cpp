/*
 * Builds compressed image data from raw pixels. Two LZSS encoders share one group writer: the
 * first emits literals alone, the second looks for earlier copies through hash chains. Masks go
 * row by row through the run-length encoder, while a background is first laid out in its expanded
 * form, with its dimensions in front, and then compressed as a whole.
 */
#include "testkit/image_encoders.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "data/compressed_image.h"

namespace testkit {

namespace {

// Collects items into groups of eight behind their flag byte.
class GroupWriter {
 public:
  void literal(uint8_t b) {
    begin_item(false);
    out_.push_back(b);
  }
  // Packs a copy into 16 bits, low byte first: the length less the minimum in the top 4 bits, the
  // distance less 1 in the low 12. With a minimum of 3, length 5 at distance 10 gives 0x2009,
  // stored as 09 20. The caller keeps both in range; nothing is masked here.
  void match(size_t length, size_t distance) {
    begin_item(true);
    unsigned w = static_cast<unsigned>(((length - data::kLzssMinMatch) << 12) | (distance - 1));
    out_.push_back(static_cast<uint8_t>(w & 0xff));
    out_.push_back(static_cast<uint8_t>(w >> 8));
  }
  // Moves the buffer out, so this must be the last call on the writer.
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  void begin_item(bool is_match) {
    // bit_ starts at 8, so the first item opens a group. The flag byte is reserved ahead of its
    // items and reached by index, since push_back may move the buffer.
    if (bit_ == 8) {
      flag_at_ = out_.size();
      out_.push_back(0);
      bit_ = 0;
    }
    if (is_match) out_[flag_at_] |= static_cast<uint8_t>(1u << bit_);
    bit_++;
  }
  std::vector<uint8_t> out_;
  size_t flag_at_ = 0;
  int bit_ = 8;
};

}  // namespace

std::vector<uint8_t> lzss_encode_literals(const uint8_t* data, size_t size) {
  GroupWriter g;
  for (size_t i = 0; i < size; i++) g.literal(data[i]);
  return g.take();
}

// Positions enter the chains only once they are encoded, so a candidate lies before i and its
// distance is at least 1. A match may run on into the bytes it produces: seven equal bytes become
// one literal and a match of length 6 at distance 1.
std::vector<uint8_t> lzss_encode_greedy(const uint8_t* data, size_t size) {
  constexpr int kHashBits = 15;
  constexpr int kChainDepth = 48;
  std::vector<int64_t> head(size_t{1} << kHashBits, -1);
  std::vector<int64_t> prev(size, -1);
  auto hash = [&](size_t i) {
    uint32_t v = static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8) |
                 (static_cast<uint32_t>(data[i + 2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t i) {
    // hash reads three bytes, so the last two positions can't be entered.
    if (i + 2 >= size) return;
    uint32_t h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<int64_t>(i);
  };
  GroupWriter g;
  size_t i = 0;
  while (i < size) {
    size_t best = 0, best_dist = 0;
    if (i + data::kLzssMinMatch <= size) {
      size_t max_len = std::min<size_t>(data::kLzssMaxMatch, size - i);
      int64_t cand = head[hash(i)];
      for (int depth = 0; cand >= 0 && depth < kChainDepth; depth++, cand = prev[static_cast<size_t>(cand)]) {
        size_t dist = i - static_cast<size_t>(cand);
        // A chain leads from newer positions to older ones, so after one that is too far back the
        // rest are too.
        if (dist > static_cast<size_t>(data::kLzssRingSize)) break;
        size_t n = 0;
        while (n < max_len && data[static_cast<size_t>(cand) + n] == data[i + n]) n++;
        if (n > best) {
          best = n;
          best_dist = dist;
          if (n == max_len) break;
        }
      }
    }
    if (best >= static_cast<size_t>(data::kLzssMinMatch)) {
      g.match(best, best_dist);
      // Positions inside the match are entered as well, so that later matches can start there.
      for (size_t k = 0; k < best; k++) insert(i + k);
      i += best;
    } else {
      g.literal(data[i]);
      insert(i);
      i++;
    }
  }
  return g.take();
}

// A negative control byte 1 - n repeats the next byte n times; a control byte n - 1 from 0 up is
// followed by n literals. The row 5 5 5 7 8 8 becomes FE 05, 00 07, FF 08.
std::vector<uint8_t> rle_encode_row(const uint8_t* row, int width) {
  std::vector<uint8_t> out;
  int x = 0;
  while (x < width) {
    int run = 1;
    while (x + run < width && run < 128 && row[x + run] == row[x]) run++;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(static_cast<int8_t>(1 - run)));
      out.push_back(row[x]);
      x += run;
      continue;
    }
    // Literals up to the next pair of equal bytes.
    int n = 1;
    while (x + n < width && n < 128 && !(x + n + 1 < width && row[x + n] == row[x + n + 1])) n++;
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), row + x, row + x + n);
    x += n;
  }
  return out;
}

void write_rle_mask(data::DataWriter& out, int width, int height, const uint8_t* pixels) {
  out.i16(static_cast<int16_t>(width));
  out.i16(static_cast<int16_t>(height));
  // Rows are encoded one at a time, so no run crosses into the next row.
  for (int y = 0; y < height; y++) out.bytes(rle_encode_row(pixels + static_cast<size_t>(y) * width, width));
  out.zeros(768);
}

std::vector<uint8_t> background_image_bytes(int row_length, int height, const uint8_t* rows) {
  data::DataWriter w;
  w.i32(row_length);
  w.i32(height);
  w.bytes(rows, static_cast<size_t>(row_length) * static_cast<size_t>(height));
  return w.data();
}

void write_lzw_background(data::DataWriter& out, const BackgroundBlock& block) {
  if (block.palette.size() != 1024) throw std::invalid_argument("a background palette is 1024 bytes");
  const auto& img = block.image;
  std::vector<uint8_t> packed =
      block.greedy ? lzss_encode_greedy(img.data(), img.size()) : lzss_encode_literals(img.data(), img.size());
  out.bytes(block.palette);
  out.i32(block.store_cap ? static_cast<int32_t>(img.size()) : 0);
  // The padding counts towards the length: 100 packed bytes with extra_length 4 store 104.
  out.i32(static_cast<int32_t>(packed.size()) + block.extra_length);
  out.bytes(packed);
  out.zeros(static_cast<size_t>(block.extra_length));
}

}  // namespace testkit
