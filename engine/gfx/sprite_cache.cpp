/*
 * Keeps sprites as bitmaps in numbered slots, loading them from the sprite file when first asked
 * for and dropping the least recently used when the byte limit is passed. open_file indexes the
 * records without reading pixels, get loads through load_sprite and moves the slot to the recent
 * end of a linked list, and load_sprite evicts from the other end. offsets tells the kinds of slot
 * apart: a record position, kLocked, or kNotFromFile for dynamic and empty slots. The global size
 * and flag arrays run parallel to the slots.
 */
#include "gfx/sprite_cache.h"

#include <cinttypes>
#include <cstring>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/archive.h"
#include "data/game_file.h"

namespace gfx {

const char kSpriteFileSignature[14] = " Sprite File ";

int sprite_width[kMaxSprites];
int sprite_height[kMaxSprites];
std::function<void(const std::string&)> sprite_cache_log;
SpriteCache sprite_cache(kMaxSprites);

uint8_t* sprite_flags() { return data::game_definition.sprite_flags; }

// Until a display depth has been set, the library's current colour depth stands in.
int sprite_display_depth() { return display_depth > 0 ? display_depth : get_color_depth(); }

int game_colour_depth() {
  // The definition holds bytes per pixel: 2 gives 16 and 4 gives 32, while 0 and 1 both give 8.
  int bpp = data::game_definition.color_depth;
  return bpp > 1 ? bpp * 8 : 8;
}

namespace {

void log_line(const std::string& text) {
  if (sprite_cache_log)
    sprite_cache_log(text);
  else
    base::write_log_line(text.c_str());
}

// A stored record header that the cache can read: a known depth and a size.
// Whether its rows lie inside the file is for the record's window to say.
bool record_readable(int bpp, int width, int height) {
  return bpp >= 1 && bpp <= 4 && width > 0 && height > 0;
}

std::string sprite_record(int n) { return "sprite " + std::to_string(n); }

}  // namespace

// The slot count is held to 0..kMaxSprites because the global width and height arrays, indexed by
// the same numbers, have kMaxSprites entries.
SpriteCache::SpriteCache(int slot_count)
    : slot_count_(slot_count < 0 ? 0 : slot_count > kMaxSprites ? kMaxSprites : slot_count) {
  init();
}

SpriteCache::~SpriteCache() {
  // The library may be gone by the time the static cache is destroyed; its
  // bitmaps then go with the process.
  if (system_driver) {
    for (BITMAP*& b : images) {
      if (b) destroy_bitmap(b);
      b = nullptr;
    }
  }
  close_file();
}

void SpriteCache::close_file() {
  // The reader works on file_, so it goes before the file is closed.
  reader_.reset();
  if (file_) fclose(file_);
  file_ = nullptr;
}

// Overwrites the image pointers without destroying the bitmaps, so whoever calls this on a filled
// cache has to free them first, as reset does. The limit also returns to its default, undoing what
// lock may have added.
void SpriteCache::init() {
  size_t n = static_cast<size_t>(slot_count_);
  offsets.assign(n, kNotFromFile);
  images.assign(n, nullptr);
  sizes.assign(n, 0);
  mru_next.assign(n, kNoLink);
  mru_prev.assign(n, kNoLink);
  on_list_.assign(n, 0);
  cached_size = 0;
  locked_size = 0;
  mru_first = mru_last = kNoLink;
  last_read = -2;
  max_size = kDefaultSpriteCacheLimit;
  close_file();
}

void SpriteCache::reset() {
  for (BITMAP* b : images) {
    if (b) destroy_bitmap(b);
  }
  images.clear();
  init();
}

// Returns 0 on success, and -1 when the file is missing or a record is bad. Images of the previous
// file, and dynamic ones too, are destroyed once the new file has opened.
int SpriteCache::open_file(const char* name) {
  close_file();
  FILE* f = data::archive_fopen(name, "rb");
  if (!f) return -1;
  file_ = f;
  reader_ = std::make_unique<data::DataReader>(f, data::archive_file_length, name);
  data::DataReader& in = *reader_;
  for (int i = 0; i < slot_count_; i++) {
    if (images[i]) destroy_bitmap(images[i]);
    images[i] = nullptr;
    offsets[i] = kNotFromFile;
    sizes[i] = 0;
    on_list_[i] = 0;
  }
  mru_first = mru_last = kNoLink;
  cached_size = locked_size = 0;
  last_read = -2;
  try {
    int version = in.i16();
    in.skip(13);   // signature, not compared
    in.skip(768);  // palette, not used by the cache
    if (version < 1 || version > kSpriteFileVersion) in.fail("sprite file version " + std::to_string(version));
    int last_slot = in.i16();
    // Below version 4 the field is there but means nothing.
    if (version < 4) last_slot = kOldSpriteFileLastSlot;
    for (int i = 0; i <= last_slot && i < slot_count_; i++) {
      if (in.at_end()) break;  // the slots after the file's end stay empty
      // Taken before the depth field is read, so that load_sprite can read the record again from
      // its start.
      offsets[i] = in.pos();
      int bpp = in.i16();
      if (bpp == 0) {
        // An empty slot shows a copy of sprite 0.
        offsets[i] = offsets[0];
        sprite_width[i] = sprite_width[0];
        sprite_height[i] = sprite_height[0];
        continue;
      }
      int width = in.i16();
      int height = in.i16();
      if (!record_readable(bpp, width, height)) {
        in.fail(sprite_record(i) + ": bad record of " + std::to_string(width) + " x " + std::to_string(height) +
                " x " + std::to_string(bpp));
      }
      // The product is formed in 64 bits; a 320 x 200 sprite at 2 bytes skips 128000 bytes.
      in.skip(static_cast<int64_t>(width) * height * bpp, sprite_record(i));
      scaled_sprite_size(i, width, height, sprite_width[i], sprite_height[i]);
    }
  } catch (const data::DataError&) {
    // The file is about to be closed, so no slot may keep a position in it, not even those indexed
    // before the error.
    std::fill(offsets.begin(), offsets.end(), kNotFromFile);
    close_file();
    return -1;
  }
  return 0;
}

// Expects a slot that is on the list: for any other, both links are kNoLink and the list's two
// ends would be wiped.
void SpriteCache::unlink(int n) {
  int p = mru_prev[n], q = mru_next[n];
  if (p != kNoLink) mru_next[p] = q; else mru_first = q;
  if (q != kNoLink) mru_prev[q] = p; else mru_last = p;
  mru_next[n] = mru_prev[n] = kNoLink;
  on_list_[n] = 0;
}

// Despite the names, mru_first is the oldest sprite and mru_last the newest. From 4, 7, 9 a fetch
// of 4 gives 7, 9, 4. The unlink here cannot empty the list, because mru_last is known to be
// another slot, so mru_last stays usable as the new neighbour.
void SpriteCache::make_most_recent(int n) {
  if (mru_last == n) return;
  if (mru_first == kNoLink) {
    mru_first = mru_last = n;
    mru_next[n] = mru_prev[n] = kNoLink;
    on_list_[n] = 1;
    return;
  }
  if (on_list_[n]) unlink(n);
  mru_next[n] = kNoLink;
  mru_prev[n] = mru_last;
  mru_next[mru_last] = n;
  mru_last = n;
  on_list_[n] = 1;
}

// Locked, dynamic and directly set images are returned without touching the list, which keeps them
// out of reach of evict_oldest. The result is null for a bad number, an empty slot or a failed
// load; the cache keeps ownership of the bitmap.
BITMAP* SpriteCache::get(int n) {
  if (!in_range(n)) return nullptr;
  if (offsets[n] == kNotFromFile) return images[n];  // dynamic, set directly, or nothing
  if (!images[n] && offsets[n] > 0) load_sprite(n);
  if (offsets[n] == kLocked || !images[n]) return images[n];
  make_most_recent(n);
  return images[n];
}

// Returns the bytes added to the cache, 0 if nothing was loaded. Room is made before the size of
// the new sprite is known, so the total can pass max_size by that sprite until the next load.
int64_t SpriteCache::load_sprite(int n) {
  for (int rounds = 0; cached_size > max_size; rounds++) {
    if (rounds >= 1000) {
      log_line("!!!! RUNTIME CACHE ERROR: STUCK IN FREE_UP_MEM; RESETTING CACHE");
      // Locked sprites alone may be over the limit: evicting more cannot help.
      evict_all();
      break;
    }
    evict_oldest();
  }
  if (!in_range(n)) base::shutdown_with_message("sprite cache array index out of bounds");
  if (!reader_ || offsets[n] <= 0) return 0;

  data::DataReader& in = *reader_;
  BITMAP* bmp = nullptr;
  int bpp = 0;
  try {
    // Consecutive records are read on; a slot that borrows sprite 0's record
    // always seeks.
    if (in.pos() != offsets[n]) in.seek(offsets[n]);
    bpp = in.i16();
    if (bpp == 0) {
      last_read = n;
      return 0;
    }
    int width = in.i16();
    int height = in.i16();
    if (!record_readable(bpp, width, height)) in.fail(sprite_record(n) + ": bad record");
    // The window spans just this record's pixels, so the row reads below cannot run on into the
    // next record.
    data::DataReader record = in.sub(static_cast<int64_t>(width) * height * bpp, sprite_record(n));
    sprite_width[n] = width;
    sprite_height[n] = height;
    bmp = create_bitmap_ex(bpp * 8, width, height);
    if (!bmp) record.fail("no bitmap for " + sprite_record(n));
    size_t row = static_cast<size_t>(width) * static_cast<size_t>(bpp);
    for (int y = 0; y < height; y++) record.read(bmp->line[y], row);
  } catch (const data::DataError&) {
    // Not tried again.
    if (bmp) destroy_bitmap(bmp);
    // From now on get treats the slot as not backed by the file and returns null at once.
    offsets[n] = kNotFromFile;
    last_read = -2;
    return 0;
  }
  images[n] = bmp;
  last_read = n;
  // Marked locked while it is prepared, so fetches inside leave the list be.
  int64_t offset = offsets[n];
  offsets[n] = kLocked;
  initialize_sprite(*this, n);
  offsets[n] = offset;

  // Measured after initialize_sprite, from the size arrays as they stand then: 100 x 50 at 2 bytes
  // counts as 10000. The amount is stored so that eviction later subtracts exactly what was added.
  sizes[n] = static_cast<int64_t>(sprite_width[n]) * sprite_height[n] * bpp;
  cached_size += sizes[n];
  return sizes[n];
}

void SpriteCache::evict_oldest() {
  if (mru_first == kNoLink) return;
  int n = mru_first;
  // A sprite locked while on the list merely leaves the list here; its bitmap and its bytes stay.
  if (images[n] && offsets[n] != kLocked) {
    destroy_bitmap(images[n]);
    images[n] = nullptr;
    cached_size -= sizes[n];
    sizes[n] = 0;
  }
  int next = mru_next[n];
  mru_next[n] = mru_prev[n] = kNoLink;
  on_list_[n] = 0;
  // A slot linked to itself would keep the list from ever advancing, so the whole list is rebuilt
  // from empty.
  if (next == n) {
    char text[160];
    std::snprintf(text, sizeof text, "!!!! At size %" PRId64 " (of %" PRId64 "), start %d end %d  fwdlink=%d",
                  cached_size, max_size, n, mru_last, next);
    log_line("!!!! RUNTIME CACHE ERROR: CACHE INCONSISTENT: RESETTING");
    log_line(text);
    evict_all();
    return;
  }
  mru_first = next;
  if (next != kNoLink) mru_prev[next] = kNoLink; else mru_last = kNoLink;
}

void SpriteCache::evict_all() {
  for (int i = 0; i < slot_count_; i++) {
    // Spares images without a positive offset, such as dynamic sprites, which could not be loaded
    // again from the file.
    if (images[i] && offsets[i] > 0) {
      destroy_bitmap(images[i]);
      images[i] = nullptr;
      sizes[i] = 0;
    }
    mru_next[i] = mru_prev[i] = kNoLink;
    on_list_[i] = 0;
  }
  mru_first = mru_last = kNoLink;
  cached_size = locked_size;
}

void SpriteCache::lock(int n) {
  if (!in_range(n)) return;
  if (!images[n]) {
    locked_size += load_sprite(n);
    // Keeps about 2000000 bytes free for sprites that can be evicted: at a limit of 20000000, a
    // locked total of 18500000 raises it to 22000000.
    if (locked_size >= max_size - 2000000) max_size += 2000000;
  }
  // Overwrites the record position, so the slot no longer knows where in the file its sprite came
  // from.
  offsets[n] = kLocked;
}

// Stores the pointer without freeing an earlier image or counting bytes; call release_image first
// if the slot may be filled.
void SpriteCache::set_image(int n, BITMAP* image) {
  if (in_range(n)) images[n] = image;
}

int SpriteCache::find_free_slot() const {
  for (int i = 0; i < slot_count_; i++) {
    if (!images[i] && offsets[i] == kNotFromFile) return i;
  }
  return -1;
}

// Passes ownership of the bitmap to the caller. The offset is left alone, so a slot with a file
// position would load again at the next get; callers that want it empty must also set
// kNotFromFile.
BITMAP* SpriteCache::release_image(int n) {
  if (!in_range(n)) return nullptr;
  if (on_list_[n]) unlink(n);
  cached_size -= sizes[n];
  sizes[n] = 0;
  BITMAP* b = images[n];
  images[n] = nullptr;
  return b;
}

void add_dynamic_sprite(int n, BITMAP* image) {
  if (!sprite_cache.in_range(n) || !image) base::shutdown_with_message("add_dynamic_sprite: invalid slot number");
  // Releasing also takes the slot off the list, so a dynamic image put there cannot be evicted as
  // if it came from the file.
  if (BITMAP* old = sprite_cache.release_image(n)) destroy_bitmap(old);
  sprite_cache.offsets[n] = SpriteCache::kNotFromFile;
  sprite_cache.set_image(n, image);
  int depth = bitmap_color_depth(image);
  uint8_t flags = SPRITE_DYNAMIC;
  // The flags build up with depth: 8-bit gets neither, 16-bit gets SPRITE_HICOLOUR, and 24 or
  // 32-bit gets both.
  if (depth > 8) flags |= SPRITE_HICOLOUR;
  if (depth > 16) flags |= SPRITE_TRUECOLOUR;
  sprite_flags()[n] = flags;
  sprite_width[n] = image->w;
  sprite_height[n] = image->h;
}

// Afterwards the slot has neither image nor file position, which is what find_free_slot looks for,
// so its number can be given out again.
int DeleteSprite(int slot) {
  if (!sprite_cache.in_range(slot)) base::shutdown_with_message("!FreeDynamicSprite: invalid slot number");
  if (!(sprite_flags()[slot] & SPRITE_DYNAMIC)) {
    base::shutdown_with_message("!DeleteSprite: Attempted to free a static sprite that was not loaded by the script");
  }
  if (BITMAP* b = sprite_cache.release_image(slot)) destroy_bitmap(b);
  // A dynamic sprite locked as a cursor's picture is free again once deleted.
  sprite_cache.offsets[slot] = SpriteCache::kNotFromFile;
  sprite_flags()[slot] = 0;
  sprite_width[slot] = 0;
  sprite_height[slot] = 0;
  return 0;
}

}  // namespace gfx
