// find_route on fuzzed small masks and endpoints: no crash, no write outside
// the search's tables, and a list of at most 40 points when a route is found.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "support/fuzz_seeds.h"
#include "world/move_list.h"
#include "world/route_finder.h"

namespace {

int16_t read16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (install_allegro(SYSTEM_NONE, &errno, atexit), base::set_throwing_exit_handler(),
                      world::init_pathfinder(), true);
  (void)once;
  if (size < 14) return 0;
  int w = 1 + data[0] % 64, h = 1 + data[1] % 48;
  // Endpoints mostly on the mask, sometimes anywhere in int16.
  int coords[4];
  for (int i = 0; i < 4; i++) {
    int16_t v = read16(data + 2 + 2 * i);
    coords[i] = (data[10] & (1 << i)) ? v : (v & 0x7FFF) % ((i % 2) ? h : w);
  }
  int direct = data[10] >> 7;
  world::route_speed_x = 1 + data[11] % 8;
  world::route_speed_y = data[12] % 8;
  int mode = data[13];
  data += 14;
  size -= 14;
  BITMAP* mask = create_bitmap_ex(8, w, h);
  if (!mask) return 0;
  clear_to_color(mask, 0);
  // Run-length pixels: (value, length) pairs; values above 15 now and then.
  size_t i = 0;
  for (int p = 0; p < w * h && i + 1 < size; i += 2) {
    int v = data[i];
    v = (mode & 1) ? v % 18 : (v & 0x80 ? 0 : 1 + v % 3);
    for (int n = 0; n <= data[i + 1] % 16 && p < w * h; n++, p++) mask->line[p / w][p % w] = static_cast<uint8_t>(v);
  }
  const int slot = 21;
  std::memset(&world::move_lists[slot], 0, sizeof(world::MoveList));
  try {
    int r = world::find_route(coords[0], coords[1], coords[2], coords[3], mask, slot, direct);
    if (r != 0 && r != slot) __builtin_trap();
    if (r) {
      const world::MoveList& ml = world::move_lists[slot];
      if (ml.numstage < 2 || ml.numstage > world::kMaxMovePoints) __builtin_trap();
      int s = slot, x = coords[0], y = coords[1];
      for (int n = 0; n < 100000 && s; n++) world::movelist_move(s, x, y);
    }
  } catch (const base::EngineExit&) {
  }
  destroy_bitmap(mask);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  // An open mask, a wall with a gap, and a mask with a colour above 15.
  std::vector<uint8_t> open = {40, 30, 2, 0, 2, 0, 35, 0, 25, 0, 0, 3, 3, 0};
  for (int i = 0; i < 100; i++) open.insert(open.end(), {1, 15});
  sink.add(open);
  std::vector<uint8_t> wall = {20, 20, 1, 0, 1, 0, 18, 0, 18, 0, 0, 2, 4, 0};
  for (int r = 0; r < 21; r++) wall.insert(wall.end(), {1, 9, 0x80, static_cast<uint8_t>(r == 10 ? 0 : 1), 1, 8});
  sink.add(wall);
  std::vector<uint8_t> bad = {10, 10, 1, 0, 1, 0, 8, 0, 8, 0, 0, 3, 3, 1};
  for (int i = 0; i < 20; i++) bad.insert(bad.end(), {static_cast<uint8_t>(i == 5 ? 16 : 1), 5});
  sink.add(bad);
}
