// Shared by the audio tests: sound through the capture driver, and an owner
// that feeds a file to a feed player in chunks as the clips do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "testkit/sound_probe.h"

#define REQUIRE_CAPTURE_SOUND() \
  ASSERT_TRUE(testkit::start_capture_sound()) << "the capture sound driver did not start"

// Feeds `file` chunk by chunk: a short read marks the last chunk; a file that
// ends exactly on a chunk border gets a last chunk of 0 bytes.
template <typename Player, uint8_t* (*Next)(Player*), void (*Filled)(Player*, int)>
struct ChunkFeeder {
  const std::vector<uint8_t>& file;
  size_t chunk;
  size_t pos;
  bool stopped = false;  // stop feeding (a starved owner)

  ChunkFeeder(const std::vector<uint8_t>& f, size_t c) : file(f), chunk(c), pos(std::min(c, f.size())) {}
  bool first_is_last() const { return file.size() <= chunk; }
  void feed(Player* p) {
    if (stopped) return;
    uint8_t* b = Next(p);
    if (!b) return;
    size_t n = std::min(chunk, file.size() - pos);
    if (n > 0) std::memcpy(b, file.data() + pos, n);
    pos += n;
    Filled(p, n == chunk ? -1 : static_cast<int>(n));
  }
};
