/*
 * Exercises the sprite cache from opening a sprite file, through loading, eviction and locking, to
 * dynamic sprites added at run time. Tests write a small file from a SpriteFileSpec, open it in a
 * cache and then read the cache's public fields, so byte totals, list links and offsets are
 * checked as well as pixels. A plain model replays random operations beside the real cache and
 * must agree after every step. The dynamic sprite tests work on the global gfx::sprite_cache and
 * reset it before and after use, because it outlives a single test.
 */
#include "gfx/sprite_cache.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "gfx/dynamic_sprites.h"
#include "sprite_test_env.h"
#include "testkit/fatal_capture.h"

namespace {

using gfx::SpriteCache;
using testkit::SpriteFileSpec;
using testkit::SpriteImage;
using Bytes = std::vector<uint8_t>;

constexpr int kHeader = gfx::kSpriteFileHeaderSize;

// Copies the pixels row by row without any padding, in the layout a SpriteImage uses, so the two
// can be compared directly. The depth is rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
Bytes rows_of(BITMAP* b) {
  Bytes out;
  int bpp = (bitmap_color_depth(b) + 7) / 8;
  for (int y = 0; y < b->h; y++) out.insert(out.end(), b->line[y], b->line[y] + b->w * bpp);
  return out;
}

using SpriteCacheTest = SpriteTestEnv;

// Slots 0..4: sprite, empty, sprite, sprite, empty.
SpriteFileSpec small_file() {
  SpriteFileSpec s;
  // The pixel data take 1 * 4 * 3 = 12, 4 * 5 * 2 = 40 and 4 * 2 * 2 = 16 bytes; the offsets and
  // the byte total expected by the first test rest on these sizes.
  s.slots = {testkit::patterned_sprite(1, 4, 3, 1), {}, testkit::patterned_sprite(4, 5, 2, 2),
             testkit::patterned_sprite(4, 2, 2, 3), {}};
  return s;
}

TEST_F(SpriteCacheTest, OpenIndexesEveryRecordAndEmptySlotsBorrowSpriteZero) {
  SpriteFileSpec spec = small_file();
  SpriteCache cache(gfx::kMaxSprites);
  ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
  EXPECT_EQ(cache.offsets[0], kHeader);
  // An empty slot gets the offset of sprite 0 instead of one of its own, and its size as well.
  EXPECT_EQ(cache.offsets[1], kHeader);
  // A record is 6 bytes of header plus its pixels, while an empty slot takes 2 bytes. Sprite 2
  // therefore starts 6 + 12 + 2 = 20 bytes after sprite 0.
  EXPECT_EQ(cache.offsets[2], kHeader + 6 + 12 + 2);
  EXPECT_EQ(cache.offsets[3], kHeader + 6 + 12 + 2 + 6 + 40);
  EXPECT_EQ(cache.offsets[5], 0);
  EXPECT_EQ(gfx::sprite_width[1], 4);
  EXPECT_EQ(gfx::sprite_height[1], 3);
  EXPECT_EQ(gfx::sprite_width[2], 5);

  for (int n : {0, 2, 3}) {
    BITMAP* b = cache.get(n);
    ASSERT_NE(b, nullptr) << n;
    EXPECT_EQ(rows_of(b), spec.slots[n].pixels) << n;
    EXPECT_EQ(bitmap_color_depth(b), spec.slots[n].bpp * 8);
  }
  // Sprite 3 was read last; the empty slot 4 after it still shows sprite 0.
  BITMAP* copy = cache.get(4);
  ASSERT_NE(copy, nullptr);
  // The borrowed picture is a second bitmap, not a shared pointer, so each slot can be evicted
  // alone. That is why sprite 0's 12 bytes are counted twice in the total below.
  EXPECT_NE(copy, cache.get(0));
  EXPECT_EQ(rows_of(copy), spec.slots[0].pixels);
  EXPECT_EQ(cache.get(5), nullptr);
  EXPECT_EQ(cache.cached_size, 12 + 40 + 16 + 12);
}

TEST_F(SpriteCacheTest, LastSlotFieldCountsFromVersionFourOnly) {
  SpriteFileSpec spec;
  // Sprites 0 to 202 are supplied so that slot 201 has data behind it; its zero offset then comes
  // from the limit of 200 and not from the end of the list.
  for (int i = 0; i < 203; i++) spec.slots.push_back(testkit::patterned_sprite(1, 1, 1, i));
  spec.last_slot = 5;
  for (int version : {1, 3, 4}) {
    spec.version = version;
    SpriteCache cache(gfx::kMaxSprites);
    ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
    int last = version < 4 ? 200 : 5;
    EXPECT_GT(cache.offsets[last], 0) << version;
    EXPECT_EQ(cache.offsets[last + 1], 0) << version;
  }
}

TEST_F(SpriteCacheTest, UnreadableFilesAreRefused) {
  // Builds a fresh valid file and applies one edit, so each case fails for a single reason.
  auto patched = [](std::function<void(Bytes&)> edit) {
    Bytes b = testkit::build_sprite_file(small_file());
    edit(b);
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  // The first record starts at kHeader with three little-endian 16-bit fields: bytes per pixel,
  // width, height. Setting the top byte of the height to 0x80 makes it negative. The huge case
  // gives 32767 by 32515 pixels, a product that still fits an int, so it is the file's length that
  // cannot match.
  const Case cases[] = {
      {"version 5", patched([](Bytes& b) { b[0] = 5; })},
      {"version 0", patched([](Bytes& b) { b[0] = 0; })},
      {"header cut", patched([](Bytes& b) { b.resize(100); })},
      {"pixels cut", patched([](Bytes& b) { b.resize(b.size() - 1); })},
      {"bytes per pixel 7", patched([](Bytes& b) { b[kHeader] = 7; })},
      {"negative bytes per pixel", patched([](Bytes& b) { b[kHeader] = 0xFF, b[kHeader + 1] = 0xFF; })},
      {"width 0", patched([](Bytes& b) { b[kHeader + 2] = 0; })},
      {"negative height", patched([](Bytes& b) { b[kHeader + 5] = 0x80; })},
      {"huge size", patched([](Bytes& b) { b[kHeader + 2] = 0xFF, b[kHeader + 3] = 0x7F, b[kHeader + 5] = 0x7F; })},
  };
  for (const auto& c : cases) {
    std::string path = dir.file("bad.spr");
    testkit::write_file(path, c.file);
    SpriteCache cache(gfx::kMaxSprites);
    EXPECT_EQ(cache.open_file(path.c_str()), -1) << c.name;
    // A refused file must leave no index behind, even when, as with the cut pixels, the first
    // record was sound.
    EXPECT_EQ(cache.offsets[0], 0) << c.name;
    EXPECT_EQ(cache.get(0), nullptr) << c.name;
  }
  SpriteCache cache(10);
  EXPECT_EQ(cache.open_file(dir.file("missing.spr").c_str()), -1);
}

// Lists the slots from mru_first, which is the least recently used end, to mru_last. The walk
// stops once it has more entries than there are slots, so a looped list gives a wrong result
// instead of hanging the test.
std::vector<int> list_forward(const SpriteCache& c) {
  std::vector<int> v;
  for (int n = c.mru_first; n != -1 && v.size() <= static_cast<size_t>(c.slot_count()); n = c.mru_next[n]) v.push_back(n);
  return v;
}
// Follows the back links but inserts at the front, so the result equals list_forward exactly when
// both sets of links agree.
std::vector<int> list_backward(const SpriteCache& c) {
  std::vector<int> v;
  for (int n = c.mru_last; n != -1 && v.size() <= static_cast<size_t>(c.slot_count()); n = c.mru_prev[n]) {
    v.insert(v.begin(), n);
  }
  return v;
}

TEST_F(SpriteCacheTest, MostRecentlyUsedOrder) {
  SpriteFileSpec spec;
  for (int i = 0; i < 6; i++) spec.slots.push_back(testkit::patterned_sprite(1, 2, 2, i));
  SpriteCache cache(gfx::kMaxSprites);
  ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
  for (int n : {3, 0, 5}) cache.get(n);
  EXPECT_EQ(list_forward(cache), (std::vector<int>{3, 0, 5}));
  cache.get(5);  // already the most recent
  EXPECT_EQ(list_forward(cache), (std::vector<int>{3, 0, 5}));
  cache.get(3);  // its successor is sprite 0
  EXPECT_EQ(list_forward(cache), (std::vector<int>{0, 5, 3}));
  cache.get(5);  // from the middle
  EXPECT_EQ(list_forward(cache), (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(list_backward(cache), list_forward(cache));
  // Sprite 0 is at the front now. Three sprites of 4 bytes were cached, so 8 bytes remain.
  cache.evict_oldest();
  EXPECT_EQ(cache.images[0], nullptr);
  EXPECT_FALSE(cache.on_list(0));
  EXPECT_EQ(list_forward(cache), (std::vector<int>{3, 5}));
  EXPECT_EQ(cache.cached_size, 8);
}

// A plain model of the cache: a list, and per slot loaded / locked / size.
struct CacheModel {
  std::vector<int64_t> record_size;  // bytes a load charges
  std::vector<bool> loaded, locked;
  std::list<int> mru;  // front: least recently used
  int64_t cached = 0, locked_size = 0, max_size = 0;
  int stuck = 0;

  // A locked sprite drops off the list here but stays loaded and charged, so one call may free
  // nothing.
  void evict_oldest() {
    if (mru.empty()) return;
    int n = mru.front();
    mru.pop_front();
    if (loaded[n] && !locked[n]) loaded[n] = false, cached -= record_size[n];
  }
  void evict_all() {
    for (size_t i = 0; i < loaded.size(); i++) {
      if (loaded[i] && !locked[i]) loaded[i] = false;
    }
    mru.clear();
    // The total is set to locked_size and not summed again from the sprites that stay.
    cached = locked_size;
  }
  int64_t load(int n) {
    // Room is made before the new record is charged, and its size is not considered: with a limit
    // of 1500 and 1500 bytes cached, the next load evicts nothing and ends above the limit. When
    // evictions cannot get under the limit, because of locked sprites or a negative limit, the
    // 1000 rounds run out and the cache is cleared once.
    for (int rounds = 0; cached > max_size; rounds++) {
      if (rounds >= 1000) {
        stuck++;
        evict_all();
        break;
      }
      evict_oldest();
    }
    loaded[n] = true;
    cached += record_size[n];
    return record_size[n];
  }
  void get(int n) {
    // Locked sprites keep their place, or their absence, on the list.
    if (locked[n]) return;
    if (!loaded[n]) load(n);
    mru.remove(n);
    mru.push_back(n);
  }
  void lock(int n) {
    // Only a sprite loaded by the lock itself adds to locked_size, and it does not join the list.
    // The limit grows at most once per call: from 0, locking 2,400,000 bytes raises it to
    // 2,000,000, still less than what is locked.
    if (!loaded[n]) {
      locked_size += load(n);
      if (locked_size >= max_size - 2000000) max_size += 2000000;
    }
    locked[n] = true;
  }
};

TEST_F(SpriteCacheTest, BehavesLikeASimpleModelUnderRandomUse) {
  // The seed differs on each run and is put in the trace, so a failure can be repeated by fixing
  // it.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const int slots = 24;
  SpriteFileSpec spec;
  CacheModel model;
  for (int i = 0; i < slots; i++) {
    // Slots 7, 14 and 21 are empty. Slot 0 must hold a sprite, since the others borrow from it.
    if (i > 0 && i % 7 == 0) {
      spec.slots.push_back({});  // borrows sprite 0
    } else {
      int bpp = rng() % 2 ? 1 : 4;  // kept as stored on a 32-bit display
      spec.slots.push_back(testkit::patterned_sprite(bpp, 1 + static_cast<int>(rng() % 20), 1 + static_cast<int>(rng() % 20), i));
    }
  }
  for (int i = 0; i < slots; i++) {
    const SpriteImage& s = spec.slots[spec.slots[i].bpp ? i : 0];
    model.record_size.push_back(static_cast<int64_t>(s.bpp) * s.width * s.height);
  }
  model.loaded.assign(slots, false);
  model.locked.assign(slots, false);

  // Limit 0 forces eviction before nearly every load, 1500 leaves room for a few sprites, and the
  // negative limit drives each load into the stuck path until locking an uncached sprite raises it
  // to 0.
  for (int64_t limit : {int64_t{0}, int64_t{1500}, int64_t{-2000000}}) {
    SpriteCache cache(slots);
    ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
    cache.max_size = limit;
    CacheModel m = model;
    m.max_size = limit;
    log.clear();
    for (int step = 0; step < 1500; step++) {
      int n = static_cast<int>(rng() % slots);
      unsigned op = rng() % 100;
      // The mix is 80 % get, 3 % lock, 14 % evict_oldest and 3 % evict_all. Locks are rare because
      // nothing here undoes them, and each one leaves less for the evictions to act on.
      if (op < 80) {
        cache.get(n), m.get(n);
      } else if (op < 83) {
        cache.lock(n), m.lock(n);
      } else if (op < 97) {
        cache.evict_oldest(), m.evict_oldest();
      } else {
        cache.evict_all(), m.evict_all();
      }
      ASSERT_EQ(cache.cached_size, m.cached) << "step " << step;
      ASSERT_EQ(cache.locked_size, m.locked_size) << "step " << step;
      ASSERT_EQ(cache.max_size, m.max_size) << "step " << step;
      ASSERT_EQ(list_forward(cache), std::vector<int>(m.mru.begin(), m.mru.end())) << "step " << step;
      ASSERT_EQ(list_backward(cache), list_forward(cache)) << "step " << step;
      for (int i = 0; i < slots; i++) {
        ASSERT_EQ(cache.images[i] != nullptr, static_cast<bool>(m.loaded[i])) << "slot " << i << " step " << step;
        ASSERT_EQ(cache.on_list(i), std::find(m.mru.begin(), m.mru.end(), i) != m.mru.end());
      }
      // The slot may be empty after an eviction step, so pixels are compared only if it is loaded.
      if (cache.images[n]) {
        const SpriteImage& s = spec.slots[spec.slots[n].bpp ? n : 0];
        ASSERT_EQ(rows_of(cache.images[n]), s.pixels) << "slot " << n;
      }
    }
    EXPECT_EQ(static_cast<int>(log.size()), m.stuck);
    for (const auto& line : log) EXPECT_EQ(line, "!!!! RUNTIME CACHE ERROR: STUCK IN FREE_UP_MEM; RESETTING CACHE");
  }
}

TEST_F(SpriteCacheTest, LimitZeroEvictsEverythingUnlockedBeforeEachLoad) {
  SpriteFileSpec spec;
  for (int i = 0; i < 4; i++) spec.slots.push_back(testkit::patterned_sprite(1, 3, 3, i));
  SpriteCache cache(gfx::kMaxSprites);
  ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
  cache.max_size = 0;
  for (int n : {0, 1, 2, 3}) {
    ASSERT_NE(cache.get(n), nullptr);
    // Before each load the total must fall to 0, which frees the sprite before it; the new one is
    // then charged on top, so exactly one stays.
    for (int k = 0; k < 4; k++) EXPECT_EQ(cache.images[k] != nullptr, k == n) << n;
    EXPECT_EQ(list_forward(cache), std::vector<int>{n});
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(SpriteCacheTest, LockedSpritesOverTheLimitDoNotHangTheLoad) {
  SpriteFileSpec spec;
  spec.slots = {testkit::patterned_sprite(4, 1000, 600, 1), testkit::patterned_sprite(1, 2, 2, 2)};
  SpriteCache cache(gfx::kMaxSprites);
  ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
  cache.max_size = 0;
  cache.lock(0);  // 2,400,000 bytes; the limit grows to 2,000,000 only
  EXPECT_EQ(cache.locked_size, 2400000);
  EXPECT_EQ(cache.max_size, 2000000);
  ASSERT_NE(cache.get(1), nullptr);
  // The locked bytes exceed the limit, so no eviction can help: the load gives up, logs once,
  // resets and still delivers sprite 1. Sprite 0 survives because it is locked.
  EXPECT_EQ(log, std::vector<std::string>{"!!!! RUNTIME CACHE ERROR: STUCK IN FREE_UP_MEM; RESETTING CACHE"});
  EXPECT_NE(cache.get(0), nullptr);
  EXPECT_EQ(cache.cached_size, 2400000 + 4);
}

TEST_F(SpriteCacheTest, LockingKeepsASpriteForGood) {
  SpriteFileSpec spec;
  for (int i = 0; i < 3; i++) spec.slots.push_back(testkit::patterned_sprite(1, 4, 4, i));
  SpriteCache cache(gfx::kMaxSprites);
  ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
  cache.get(0);
  cache.get(1);
  cache.lock(0);  // already cached: no locked bytes, but kept for good
  EXPECT_EQ(cache.locked_size, 0);
  // The lock mark replaces the file offset, so the slot no longer knows where its record is; the
  // image has to stay in memory.
  EXPECT_EQ(cache.offsets[0], SpriteCache::kLocked);
  BITMAP* kept = cache.images[0];
  cache.get(0);  // a locked sprite does not move
  EXPECT_EQ(list_forward(cache), (std::vector<int>{0, 1}));
  cache.evict_oldest();  // leaves the list without being freed
  EXPECT_EQ(cache.images[0], kept);
  EXPECT_EQ(list_forward(cache), std::vector<int>{1});
  cache.evict_all();
  EXPECT_EQ(cache.images[0], kept);
  EXPECT_EQ(cache.images[1], nullptr);
  cache.lock(2);
  // Sprite 2 was not cached, so this lock loads it and counts its 1 * 4 * 4 bytes.
  EXPECT_EQ(cache.locked_size, 16);
  EXPECT_FALSE(cache.on_list(2));
  // Numbers outside the slots are ignored without an error.
  cache.lock(-1);
  cache.lock(gfx::kMaxSprites);
}

TEST_F(SpriteCacheTest, InconsistentListIsLoggedAndReset) {
  SpriteFileSpec spec;
  for (int i = 0; i < 3; i++) spec.slots.push_back(testkit::patterned_sprite(1, 2, 5, i));
  SpriteCache cache(gfx::kMaxSprites);
  ASSERT_EQ(cache.open_file(write(spec).c_str()), 0);
  for (int n : {1, 2}) cache.get(n);
  cache.mru_next[1] = 1;  // a list that points at itself
  cache.evict_oldest();
  // Two sprites of 10 bytes make 20, and the report says 10: sprite 1 is already freed and
  // discharged when its forward link turns out to lead back to itself. The reset then frees sprite
  // 2 as well.
  EXPECT_EQ(log, (std::vector<std::string>{"!!!! RUNTIME CACHE ERROR: CACHE INCONSISTENT: RESETTING",
                                           "!!!! At size 10 (of 10240000), start 1 end 2  fwdlink=1"}));
  EXPECT_EQ(cache.images[2], nullptr);
  EXPECT_EQ(cache.mru_first, -1);
  EXPECT_EQ(cache.cached_size, 0);
}

TEST_F(SpriteCacheTest, ResetDestroysEverythingAndRestoresTheDefaultLimit) {
  SpriteCache cache(gfx::kMaxSprites);
  ASSERT_EQ(cache.open_file(write(small_file()).c_str()), 0);
  cache.get(0);
  cache.lock(2);
  cache.max_size = 5;
  cache.reset();
  EXPECT_EQ(cache.max_size, gfx::kDefaultSpriteCacheLimit);
  EXPECT_EQ(cache.images[0], nullptr);
  // Reset overrides even a lock: sprite 2 loses its mark and its offset.
  EXPECT_EQ(cache.offsets[2], 0);
  EXPECT_EQ(cache.locked_size, 0);
  EXPECT_EQ(cache.last_read, -2);
  EXPECT_EQ(cache.get(0), nullptr);  // no file any more
  EXPECT_EQ(cache.find_free_slot(), 0);
}

TEST_F(SpriteCacheTest, BadSlotNumbersAreInternalErrors) {
  SpriteCache cache(10);
  EXPECT_EQ(cache.get(-1), nullptr);
  EXPECT_EQ(cache.get(10), nullptr);
  // get answers a bad number with null, whereas load_sprite treats it as fatal.
  EXPECT_EQ(testkit::fatal_message_of([&] { cache.load_sprite(10); }), "sprite cache array index out of bounds");
  EXPECT_NE(testkit::fatal_message_of([&] { gfx::initialize_sprite(cache, 3); }), "");
}

// ---- Dynamic sprites.

TEST_F(SpriteCacheTest, DynamicSpritesAndDeleteSprite) {
  SpriteCache& cache = gfx::sprite_cache;
  cache.reset();
  ASSERT_EQ(cache.open_file(write(small_file()).c_str()), 0);
  int slot = cache.find_free_slot();
  // Slots 1 and 4 are empty in the file but borrow sprite 0, so they do not count as free; the
  // first free slot is the one after the file's last.
  EXPECT_EQ(slot, 5);
  for (auto [depth, flags] : {std::pair<int, int>{8, gfx::SPRITE_DYNAMIC},
                              {16, gfx::SPRITE_DYNAMIC | gfx::SPRITE_HICOLOUR},
                              {32, gfx::SPRITE_DYNAMIC | gfx::SPRITE_HICOLOUR | gfx::SPRITE_TRUECOLOUR}}) {
    BITMAP* b = create_bitmap_ex(depth, 7, 9);
    gfx::add_dynamic_sprite(slot, b);
    EXPECT_EQ(gfx::sprite_flags()[slot], flags) << depth;
    EXPECT_EQ(gfx::sprite_width[slot], 7);
    EXPECT_EQ(gfx::sprite_height[slot], 9);
    // The slot hands out the very bitmap that was added, and it is kept off the list, so
    // evict_oldest cannot pick it.
    EXPECT_EQ(cache.get(slot), b);
    EXPECT_FALSE(cache.on_list(slot));
    EXPECT_EQ(cache.find_free_slot(), slot + 1);
  }
  EXPECT_EQ(gfx::DeleteSprite(slot), 0);
  EXPECT_EQ(cache.images[slot], nullptr);
  EXPECT_EQ(gfx::sprite_flags()[slot], 0);
  EXPECT_EQ(gfx::sprite_width[slot], 0);
  EXPECT_EQ(cache.find_free_slot(), slot);

  EXPECT_EQ(testkit::fatal_message_of([] { gfx::DeleteSprite(-1); }), "!FreeDynamicSprite: invalid slot number");
  EXPECT_EQ(testkit::fatal_message_of([] { gfx::DeleteSprite(gfx::kMaxSprites); }), "!FreeDynamicSprite: invalid slot number");
  EXPECT_EQ(testkit::fatal_message_of([] { gfx::DeleteSprite(2); }),
            "!DeleteSprite: Attempted to free a static sprite that was not loaded by the script");
  cache.reset();
}

// The context callback takes no arguments, so the test switches debug mode through this global.
bool g_debug_mode = true;
base::DiagnosticsContext debug_room_7() {
  base::DiagnosticsContext c;
  c.debug_mode = g_debug_mode;
  c.room = 7;
  return c;
}

// A file that does not exist gives an empty string, which is how the test recognises that nothing
// was written.
std::string file_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// At shutdown each dynamic sprite still in a slot from 1 to 14999 gives one
// line in "warnings.log" while debug mode is on; a deleted one gives none.
// With debug mode off nothing is written.
TEST_F(SpriteCacheTest, UndeletedDynamicSpritesAreWarnedAtShutdown) {
  testkit::ScopedChdir cd(dir.path());
  base::set_diagnostics_context(debug_room_7);
  SpriteCache& cache = gfx::sprite_cache;
  cache.reset();
  // Slot 0 lies below the reported range and slot 9 is deleted before the check, so only 5, 12 and
  // the last slot may appear.
  for (int slot : {0, 5, 9, 12, gfx::kMaxSprites - 1}) gfx::add_dynamic_sprite(slot, create_bitmap_ex(32, 2, 2));
  gfx::DeleteSprite(9);
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    g_debug_mode = debug;
    base::warnings_log_fresh = 1;
    std::remove("warnings.log");
    gfx::warn_undeleted_dynamic_sprites();
    EXPECT_EQ(file_text("warnings.log"), debug ? "(in room 7): Dynamic sprite 5 was never deleted\n"
                                                 "(in room 7): Dynamic sprite 12 was never deleted\n"
                                                 "(in room 7): Dynamic sprite 14999 was never deleted\n"
                                               : "");
  }
  g_debug_mode = true;
  base::set_diagnostics_context(nullptr);
  cache.reset();
  data::game_definition.reset();
}

}  // namespace
