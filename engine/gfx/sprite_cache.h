// The sprite file "mwsprset.spr" and the sprite cache. Every picture the engine
// draws is fetched by sprite number through sprite_cache.get(): sprites are
// read from the file on demand, prepared once (scaled to the screen
// resolution, converted to the display's depth) and kept until the cache's
// size limit makes room for others, least recently used first. Locked sprites
// stay for good; dynamic sprites are bitmaps that scripts put into free slots.
//
// Sprite file (little-endian): int16 version (1 to 4), a 13-byte signature, a
// 768-byte palette, int16 last slot (ignored below version 4, where slots 0 to
// 200 are stored), then one record per slot: int16 bytes per pixel (0 = empty,
// nothing follows; else 1 to 4), int16 width, int16 height, and the rows.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/stream.h"
#include "gfx/draw.h"

namespace gfx {

constexpr int kMaxSprites = 15000;
constexpr int kSpriteFileVersion = 4;
constexpr int kOldSpriteFileLastSlot = 200;
constexpr int kSpriteFileHeaderSize = 2 + 13 + 768 + 2;
constexpr int64_t kDefaultSpriteCacheLimit = 10240000;
extern const char kSpriteFileSignature[14];  // " Sprite File "

// Sprite flag bits (the game data's sprite flags table).
constexpr uint8_t SPRITE_HIRES = 1;
constexpr uint8_t SPRITE_HICOLOUR = 2;
constexpr uint8_t SPRITE_DYNAMIC = 4;
constexpr uint8_t SPRITE_TRUECOLOUR = 8;
constexpr uint8_t SPRITE_ALPHA = 0x10;
constexpr uint8_t SPRITE_ALPHA_STRIPPED = 0x80;

// Sprite sizes in screen pixels, beside the cache; the flags are the game
// data's (game_definition.sprite_flags).
extern int sprite_width[kMaxSprites];
extern int sprite_height[kMaxSprites];
uint8_t* sprite_flags();

// The display's colour depth as the drawing layer settled it when the mode
// was set (the library's current depth before that).
int sprite_display_depth();

// The game's colour depth in bits (its bytes per pixel times 8).
int game_colour_depth();

// Lines of the cache's error reports go to "mw.log"; a test that sets this
// gets them here instead.
extern std::function<void(const std::string&)> sprite_cache_log;

class SpriteCache {
 public:
  static constexpr int64_t kNotFromFile = 0;
  static constexpr int64_t kLocked = -1;
  static constexpr int kNoLink = -1;

  explicit SpriteCache(int slot_count);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // Empty per-slot tables, no size charged, an empty list, the default
  // limit; a sprite file still open is closed. Images are not destroyed.
  void init();
  // Destroys every image and starts again as init() leaves it.
  void reset();
  // Opens and indexes the sprite file: 0, or -1 when it cannot be opened or
  // read, is of version 5 or later, or holds a record that cannot be skipped.
  int open_file(const char* name);

  // The slot's image, loaded when it is from the file and absent; null for a
  // slot with nothing in it. Numbers outside the slots give null.
  BITMAP* get(int n);
  // Reads sprite n from the file and prepares it; the bytes charged, 0 when
  // nothing could be loaded.
  int64_t load_sprite(int n);
  // Keeps sprite n for good, loading it first when absent.
  void lock(int n);
  void evict_oldest();
  void evict_all();
  // Puts `image` into slot n as it is; the slot owns it.
  void set_image(int n, BITMAP* image);
  // The first slot with neither an image nor a file record, or -1.
  int find_free_slot() const;
  // Takes slot n's image out of the cache (off the list, its size no longer
  // charged) and returns it; the caller owns it.
  BITMAP* release_image(int n);

  int slot_count() const { return slot_count_; }
  bool in_range(int n) const { return n >= 0 && n < slot_count_; }
  bool on_list(int n) const { return on_list_[static_cast<size_t>(n)] != 0; }

  // The per-slot tables and counters, in the order the cache keeps them.
  std::vector<int64_t> offsets;  // record position (> 0), kNotFromFile or kLocked
  std::vector<BITMAP*> images;
  std::vector<int64_t> sizes;    // bytes charged for the slot's image
  int64_t cached_size = 0;       // bytes of every loaded image, locked ones too
  std::vector<int> mru_next;     // towards the most recently used end
  std::vector<int> mru_prev;     // towards the least recently used end
  int mru_first = kNoLink;       // least recently used
  int mru_last = kNoLink;        // most recently used
  int last_read = -2;            // slot whose record was read last
  int64_t max_size = kDefaultSpriteCacheLimit;
  int64_t locked_size = 0;       // bytes of sprites loaded by lock()

 private:
  void make_most_recent(int n);
  void unlink(int n);
  void close_file();

  int slot_count_;
  std::vector<uint8_t> on_list_;  // a slot's links mean something only while set
  FILE* file_ = nullptr;
  std::unique_ptr<data::DataReader> reader_;  // the sprite file's window
};

extern SpriteCache sprite_cache;

// The size of sprite n in screen pixels for a stored size: times the
// resolution multipliers, except that a SPRITE_HIRES sprite keeps its size at
// a horizontal multiplier of 2 and is otherwise halved first (at least 1).
void scaled_sprite_size(int n, int width, int height, int& out_width, int& out_height);
// Prepares a freshly loaded sprite in `cache`: scaling, depth conversion, the
// 16-bit channel fix and alpha stripping.
void initialize_sprite(SpriteCache& cache, int n);
// A new bitmap of the display's depth from a 32-bit one whose alpha is cut to
// one bit: a pixel with the top bit set keeps its colour, others become the
// mask colour. Null when no bitmap can be made.
BITMAP* convert_sprite_depth_with_alpha(BITMAP* src);
// Puts a run-time bitmap into slot n as a dynamic sprite; the slot owns it.
void add_dynamic_sprite(int n, BITMAP* image);
// Script command DeleteSprite(slot): destroys a dynamic sprite.
int DeleteSprite(int slot);

}  // namespace gfx
