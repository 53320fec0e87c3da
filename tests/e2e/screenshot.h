// Screenshots a run left (SaveScreenShot from a game's script), read back as
// 0xRRGGBB pixels for end-to-end tests to compare with what they expect.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/allegro_env.h"

namespace e2e {

// A global script whose fifth run of "repeatedly_execute" saves "shot.bmp"
// and quits.
inline const char* const kShotOnFifthFrameScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "shot: .asciz \"shot.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 5\n$$cmp ax, bx\njz wait\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "wait:\n"
    "ret\n";

struct Picture {
  int w, h;
  std::vector<uint32_t> px;  // 0xRRGGBB
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// The bitmap file at `path` in 32 bits; nothing when it cannot be read.
inline std::optional<Picture> load_screenshot(const std::string& path) {
  testkit::start_allegro_headless();
  set_color_depth(32);
  set_color_conversion(COLORCONV_TOTAL);
  PALETTE pal;
  BITMAP* shot = load_bitmap(path.c_str(), pal);
  set_color_depth(8);
  if (!shot) return std::nullopt;
  Picture p{shot->w, shot->h, std::vector<uint32_t>(static_cast<size_t>(shot->w * shot->h))};
  for (int y = 0; y < shot->h; y++)
    for (int x = 0; x < shot->w; x++) p.at(x, y) = static_cast<uint32_t>(getpixel(shot, x, y)) & 0xFFFFFF;
  destroy_bitmap(shot);
  return p;
}

}  // namespace e2e
