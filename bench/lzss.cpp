// Expanding a 1024 x 768 x 32 room background with the LZSS expander, beside
// zlib's inflate producing the same bytes from the same image compressed at
// level 6. Both write into a fresh buffer each time, as a room load does.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "data/compressed_image.h"
#include "support/ratios.h"
#include "testkit/image_encoders.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kBpp = 4;

// A painted-looking background: a sky of flat bands, a textured middle of
// 3 x 3 blocks, and a noisy foreground that neither coder can shrink.
std::vector<uint8_t> background_rows() {
  std::vector<uint8_t> rows(static_cast<size_t>(kWidth) * kHeight * kBpp);
  std::mt19937 rng(1234);
  std::vector<uint32_t> blocks(static_cast<size_t>(kWidth / 3 + 1) * (kHeight / 3 + 1));
  for (auto& b : blocks) b = 0x406030u + (rng() & 0x1F1F1Fu);
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      uint32_t p;
      if (y < 300) {
        p = (static_cast<uint32_t>(40 + y / 4) << 16) | (static_cast<uint32_t>(80 + y / 5) << 8) |
            static_cast<uint32_t>(200 - y / 6 + (x / 64) % 3);
      } else if (y < 620) {
        p = blocks[static_cast<size_t>(y / 3) * (kWidth / 3 + 1) + static_cast<size_t>(x / 3)];
      } else {
        p = 0x202020u + (rng() & 0x3F3F3Fu);
      }
      std::memcpy(&rows[(static_cast<size_t>(y) * kWidth + x) * kBpp], &p, 4);
    }
  }
  return rows;
}

struct Fixture {
  std::vector<uint8_t> image;  // the expanded form: header words and rows
  std::vector<uint8_t> lzss;
  std::vector<uint8_t> deflated;
  Fixture() {
    std::vector<uint8_t> rows = background_rows();
    image = testkit::background_image_bytes(kWidth * kBpp, kHeight, rows.data());
    lzss = testkit::lzss_encode_greedy(image);
    uLongf n = compressBound(image.size());
    deflated.resize(n);
    if (compress2(deflated.data(), &n, image.data(), image.size(), 6) != Z_OK) std::abort();
    deflated.resize(n);
    // Both must give the image back before anything is timed.
    data::LzssOutput out = data::lzss_expand_to_memory(lzss.data(), lzss.size(), static_cast<int64_t>(image.size()));
    if (out.size() != static_cast<int64_t>(image.size()) || std::memcmp(out.data(), image.data(), image.size()))
      std::abort();
    std::printf("image %zu bytes, LZSS %zu bytes, zlib %zu bytes\n", image.size(), lzss.size(), deflated.size());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_LzssExpand(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    data::LzssOutput out = data::lzss_expand_to_memory(f.lzss.data(), f.lzss.size(), static_cast<int64_t>(f.image.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.image.size()));
}
BENCHMARK(BM_LzssExpand)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[f.image.size()]);
    uLongf n = f.image.size();
    if (uncompress(out.get(), &n, f.deflated.data(), f.deflated.size()) != Z_OK || n != f.image.size())
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.image.size()));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(argc, argv, {{"lzss_vs_inflate", {"BM_LzssExpand", "BM_ZlibInflate"}}});
}
