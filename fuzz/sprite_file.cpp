// SpriteCache::open_file on a fuzzed sprite file, then fetches, a lock and
// evictions under a small limit.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>

#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/sprite_cache.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/sprite_writer.h"

// Each input is written out as a sprite file and opened through one static cache, which then
// fetches, locks and evicts sprites. A fetched bitmap must have the size held in the sprite_width
// and sprite_height tables, or the run traps; a null fetch is accepted. Because the cache outlives
// the call, it is reset both before and after use.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression runs both setup calls on the first input only and leaves true as the
  // value.
  static bool once = (install_allegro(SYSTEM_NONE, &errno, atexit), base::set_throwing_exit_handler(), true);
  (void)once;
  static gfx::SpriteCache cache(300);
  gfx::display_depth = 32;
  data::game_definition.color_depth = 4;
  std::string path = fuzz_scratch_dir() + "/mwsprset.spr";
  fuzz_write_file(path, data, size);
  cache.reset();
  cache.max_size = 4000;
  try {
    if (cache.open_file(path.c_str()) == 0) {
      for (int n = 0; n < 12; n++) {
        BITMAP* b = cache.get(n);
        if (b && (b->w != gfx::sprite_width[n] || b->h != gfx::sprite_height[n])) __builtin_trap();
      }
      cache.lock(3);
      // A slot far beyond those the seeds fill, yet below the 300 given to the constructor.
      cache.get(250);
      cache.evict_oldest();
      cache.get(1);
      cache.evict_all();
    }
  } catch (const base::EngineExit&) {
  }
  cache.reset();
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  testkit::SpriteFileSpec s;
  s.slots = {testkit::patterned_sprite(1, 4, 3, 1), {}, testkit::patterned_sprite(2, 5, 2, 2),
             testkit::patterned_sprite(4, 2, 2, 3), {}, testkit::patterned_sprite(3, 3, 3, 4)};
  sink.add(testkit::build_sprite_file(s));
  s.version = 3;
  s.last_slot = 2;
  sink.add(testkit::build_sprite_file(s));
  s.version = 4;
  // At 4 bytes a pixel, 40 x 30 makes 4800 bytes, to set against the max_size of 4000.
  s.slots = {{}, testkit::patterned_sprite(4, 40, 30, 5)};
  sink.add(testkit::build_sprite_file(s));
}
