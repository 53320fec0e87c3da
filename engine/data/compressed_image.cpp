#include "data/compressed_image.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/fatal.h"

namespace data {

static_assert(sizeof(RGB) == 4, "a stored palette entry is 4 bytes");

namespace {

const char kCorruptImage[] = "Read error decompressing image - file is corrupt";

// Room past the last written byte: a match that starts just below the limit
// writes up to 18 bytes, copied in 8-byte pieces.
constexpr int64_t kSlack = 32;

uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

struct Expansion {
  int64_t produced;
  size_t consumed;
  bool truncated;
};

// The decoding loop. `out` has kLzssRingSize readable bytes before it and
// limit + kSlack writable bytes from it; decoding stops once `limit` bytes are
// produced or the input ends.
Expansion expand_into(const uint8_t* in, size_t len, uint8_t* out, int64_t limit) {
  const uint8_t* ip = in;
  const uint8_t* const iend = in + len;
  uint8_t* op = out;
  uint8_t* const olimit = out + limit;
  bool truncated = false;
  while (op < olimit && ip < iend) {
    unsigned flags = *ip++;
    // Eight literals that all fit: one copy.
    if (flags == 0 && iend - ip >= 8 && olimit - op >= 8) {
      std::memcpy(op, ip, 8);
      op += 8;
      ip += 8;
      continue;
    }
    for (int bit = 0; bit < 8; bit++, flags >>= 1) {
      if (flags & 1) {
        if (iend - ip < 2) {
          truncated = true;
          goto done;
        }
        unsigned w = static_cast<unsigned>(ip[0]) | (static_cast<unsigned>(ip[1]) << 8);
        ip += 2;
        size_t n = (w >> 12) + kLzssMinMatch;
        size_t dist = (w & 0xFFF) + 1;  // 1..4096: 4096 is the write position itself
        const uint8_t* src = op - dist;
        if (dist >= 8) {
          // Each piece reads only bytes below the one it writes, all final.
          for (size_t i = 0; i < n; i += 8) std::memcpy(op + i, src + i, 8);
        } else {
          // The match overlaps the bytes it produces: byte by byte.
          for (size_t i = 0; i < n; i++) op[i] = src[i];
        }
        op += n;
      } else {
        if (ip >= iend) {
          truncated = true;
          goto done;
        }
        *op++ = *ip++;
      }
      if (op >= olimit) goto done;
    }
  }
done:
  return {op - out, static_cast<size_t>(ip - in), truncated};
}

}  // namespace

LzssOutput lzss_expand(const uint8_t* in, size_t len, int64_t cap) {
  // No input can give more than 9 bytes per byte read, so the buffer never
  // needs to be larger than that, whatever the cap says.
  int64_t bound = static_cast<int64_t>(len) * 9 + kLzssMaxMatch;
  bool capped = cap > 0;
  int64_t limit = capped && cap < bound ? cap : bound;
  LzssOutput out;
  size_t total = static_cast<size_t>(kLzssRingSize + limit + kSlack);
  out.buf_.reset(new (std::nothrow) uint8_t[total]);
  if (!out.buf_) base::shutdown_with_message("compress: unable to decompress: insufficient memory");
  std::memset(out.buf_.get(), 0, kLzssRingSize);
  Expansion e = expand_into(in, len, out.buf_.get() + kLzssRingSize, capped ? limit : bound);
  out.produced_ = e.produced;
  out.size_ = capped && e.produced > cap ? cap : e.produced;
  out.consumed_ = e.consumed;
  out.truncated_ = e.truncated;
  if (capped && e.truncated) base::shutdown_with_message(kCorruptImage);
  return out;
}

LzssOutput lzss_expand_to_memory(const uint8_t* in, size_t len, int64_t cap) {
  if (cap <= 0) {
    // The image's header words give its size: expand those first.
    LzssOutput head = lzss_expand(in, len, 8);
    if (head.size() < 8) base::shutdown_with_message(kCorruptImage);
    int32_t row_length = static_cast<int32_t>(load_le32(head.data()));
    int32_t height = static_cast<int32_t>(load_le32(head.data() + 4));
    int64_t need = 8 + static_cast<int64_t>(row_length) * height;
    if (row_length <= 0 || height <= 0 || need > kMaxExpandedImage) base::shutdown_with_message(kCorruptImage);
    cap = need;
  }
  return lzss_expand(in, len, cap);
}

int64_t read_lzw_background(DataReader& in, BITMAP*& bitmap, RGB* palette, int bpp) {
  if (bpp < 1 || bpp > 4) in.fail("background: bad bytes per pixel " + std::to_string(bpp));
  in.read(palette, 256 * sizeof(RGB));
  int32_t cap = in.i32();
  int32_t length = in.i32();
  DataReader block = in.sub(length, "the compressed background");
  int64_t end = in.pos();
  std::vector<uint8_t> packed(static_cast<size_t>(length));
  block.read(packed.data(), packed.size());

  LzssOutput image = lzss_expand_to_memory(packed.data(), packed.size(), cap);
  if (image.size() < 8) base::shutdown_with_message(kCorruptImage);
  int32_t row_length = static_cast<int32_t>(load_le32(image.data()));
  int32_t height = static_cast<int32_t>(load_le32(image.data() + 4));
  int32_t width = row_length / bpp;
  if (row_length <= 0 || height <= 0 || width <= 0 ||
      8 + static_cast<int64_t>(row_length) * height > image.size()) {
    base::shutdown_with_message(kCorruptImage);
  }

  if (bitmap) destroy_bitmap(bitmap);
  bitmap = create_bitmap_ex(bpp * 8, width, height);
  if (!bitmap) base::shutdown_with_message("!load_room: not enough memory to load room background");
  // A row length that is not a whole number of pixels leaves its tail out.
  size_t copy = static_cast<size_t>(width) * static_cast<size_t>(bpp);
  const uint8_t* src = image.data() + 8;
  for (int y = 0; y < height; y++, src += row_length) std::memcpy(bitmap->line[y], src, copy);
  return end;
}

int rle_decode_row(uint8_t* row, int width, DataReader& in) {
  int x = 0;
  while (x < width) {
    int c = in.i8();
    if (c == -128) c = 0;
    if (c >= 0) {
      int n = c + 1;
      if (n > width - x) return -1;
      in.read(row + x, static_cast<size_t>(n));
      x += n;
    } else {
      int n = 1 - c;
      if (n > width - x) return -1;
      std::memset(row + x, in.u8(), static_cast<size_t>(n));
      x += n;
    }
  }
  return 0;
}

int64_t read_rle_mask(DataReader& in, BITMAP*& mask) {
  int width = in.i16();
  int height = in.i16();
  if (mask) {
    destroy_bitmap(mask);
    mask = nullptr;
  }
  // A mask is a room's size: anything beyond the expanded-image limit is not one.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxExpandedImage) {
    in.fail("mask: bad size " + std::to_string(width) + " x " + std::to_string(height));
  }
  // Every row takes at least two bytes per 128 pixels, and the palette
  // follows: a size the data cannot hold is refused before it is allocated.
  int64_t least = static_cast<int64_t>(height) * ((width + 127) / 128) * 2 + 768;
  if (least > in.remaining()) {
    in.fail("mask: " + std::to_string(width) + " x " + std::to_string(height) + " does not fit the data");
  }
  mask = create_bitmap_ex(8, width, height);
  if (!mask) base::shutdown_with_message("!load_room: not enough memory to decompress masks");
  try {
    for (int y = 0; y < height; y++) {
      if (rle_decode_row(mask->line[y], width, in) != 0) {
        in.fail("mask: row " + std::to_string(y) + " runs past the width " + std::to_string(width));
      }
    }
    in.skip(768);  // palette, not used
  } catch (...) {
    destroy_bitmap(mask);
    mask = nullptr;
    throw;
  }
  return in.pos();
}

int bytes_per_pixel(BITMAP* bmp) {
  int depth = bitmap_color_depth(bmp);
  return depth == 15 ? 2 : depth / 8;
}

}  // namespace data
