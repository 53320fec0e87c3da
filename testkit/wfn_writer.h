// Writes bitmap fonts in the WFN format: the signature, the int16 position of
// the character table, each character's record (int16 width, int16 height,
// rows of (width - 1) / 8 + 1 bytes, leftmost pixel in the top bit), then the
// table of 128 int16 record positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct WfnGlyph {
  int width = 0;
  // One string per row, '#' for ink, anything else for none; `width` long.
  std::vector<std::string> rows;
};

struct WfnSpec {
  WfnGlyph glyphs[128];
};

// Every character `width` x `height` with a pattern of its own (so that two
// characters never draw alike), the space left blank.
WfnSpec patterned_wfn(int width, int height);

std::vector<uint8_t> build_wfn(const WfnSpec& spec);

}  // namespace testkit
