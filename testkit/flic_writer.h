// FLI and FLC animations for tests: a 128-byte header, then one frame record
// per picture. The first frame carries the palette and the whole picture as
// byte runs; every later frame carries only what changed since the one before
// it (line-coded bytes in an FLI, word packets in an FLC) and a palette chunk
// when its palette differs.
#pragma once

#include <cstdint>
#include <vector>

namespace testkit {

enum class FlicKind { fli, flc };

struct FlicPicture {
  std::vector<uint8_t> pixels;   // width x height palette indices, row by row
  std::vector<uint8_t> palette;  // 768 bytes, 0..63 each; empty: the one before
};

struct FlicSpec {
  FlicKind kind = FlicKind::flc;
  int width = 0, height = 0;
  // FLC: milliseconds per frame; FLI: seventieths of a second.
  int speed = 5;
  std::vector<FlicPicture> frames;  // the first one must have a palette
  // Chunk sizes: false pads a chunk's data to an even size inside the chunk;
  // true stores the real (possibly odd) size and puts a pad byte after an
  // odd chunk, outside its size, where players skip it.
  bool odd_chunks = false;
  // With odd chunks, false leaves the pad byte out (a damaged file).
  bool pad_odd_chunks = true;
  // Above 0: every frame starts with a postage-stamp chunk (type 18, which
  // players skip) of this many data bytes.
  int stamp_bytes = 0;
};

std::vector<uint8_t> write_flic(const FlicSpec& spec);

// A palette for tests: entry i is (i % 64, (i * 3) % 64, 63 - i % 64), or
// a variation of it when `variant` is non-zero.
std::vector<uint8_t> test_flic_palette(int variant = 0);

// An animation for tests: `frames` pictures of 160 x 100 in colour 1, `speed_ms`
// apart, with a 30 x 30 block of colour 2 at y 30 that moves one pixel right a
// frame (x = frame % 130); the first frame carries test_flic_palette(5).
std::vector<uint8_t> moving_block_flic(int frames, int speed_ms);

}  // namespace testkit
