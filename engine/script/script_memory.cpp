/*
 * Reserves one stretch of host memory for all script data and hands out 32-bit script addresses
 * that are offsets into it. Free and used blocks are tracked in maps outside that memory, one
 * AddressRange per pool, so scripts cannot overwrite the bookkeeping. Code ranges come from a
 * further AddressRange that has addresses but no bytes behind them. The helpers at the end check a
 * script's address before turning it into a host pointer, and report a bad one as a script error.
 */
#include "script/script_memory.h"

#include <sys/mman.h>

#include "base/fatal.h"
#include "data/compiled_script.h"
#include "script/symbol_table.h"

namespace script {

AddressRange::AddressRange(uint32_t begin, uint32_t end) : begin_(begin), end_(end) { reset(); }

// Forgets the blocks only; the bytes are left to the caller.
void AddressRange::reset() {
  free_.clear();
  used_.clear();
  free_[begin_] = end_ - begin_;
}

uint32_t AddressRange::allocate(uint32_t size, uint32_t align) {
  // A block of size 0 would leave its address free for the next one, and two blocks would share a
  // key in used_.
  if (size == 0) size = 1;
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    // 64-bit sums, so that rounding up and adding the size cannot wrap.
    uint64_t start = it->first;
    uint64_t aligned = (start + align - 1) / align * align;
    uint64_t end = start + it->second;
    if (aligned + size > end) continue;
    uint32_t block_start = it->first;
    free_.erase(it);
    // What lies before and behind the aligned block stays free. Taking 0x20 bytes from a free
    // block at 0x1004 of size 0x100 returns 0x1010 and leaves 0x1004 with 0xC bytes and 0x1030
    // with 0xD4.
    if (aligned > block_start) free_[block_start] = static_cast<uint32_t>(aligned - block_start);
    if (aligned + size < end) free_[static_cast<uint32_t>(aligned + size)] = static_cast<uint32_t>(end - aligned - size);
    used_[static_cast<uint32_t>(aligned)] = size;
    return static_cast<uint32_t>(aligned);
  }
  return 0;
}

uint32_t AddressRange::release(uint32_t address) {
  auto u = used_.find(address);
  // An address that is not the start of a used block changes nothing.
  if (u == used_.end()) return 0;
  uint32_t size = u->second;
  used_.erase(u);
  auto it = free_.emplace(address, size).first;
  auto next = std::next(it);
  // The following block is merged first, so that the preceding one then absorbs both. Releasing
  // 0x110 (16 bytes) between free blocks 0x100 and 0x120 of 16 bytes each leaves one block at
  // 0x100 of 0x30 bytes.
  if (next != free_.end() && it->first + it->second == next->first) {
    it->second += next->second;
    free_.erase(next);
  }
  if (it != free_.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == it->first) {
      prev->second += it->second;
      free_.erase(it);
    }
  }
  return size;
}

ScriptMemory::ScriptMemory()
    : engine_strings_(0x01000000, 0x02000000),
      global_script_(0x02000000, 0x0A000000),
      room_script_(0x0A000000, 0x12000000),
      general_(0x12000000, kScriptMemoryEnd),
      code_(kCodeSpaceBase, kCodeSpaceEnd) {
  // Reserves 1 GiB of addresses; a page takes real memory only once it is touched, and reads as
  // zeros at first.
  void* p = mmap(nullptr, kScriptMemoryEnd, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) base::shutdown_with_message("Unable to reserve the script address space");
  base_ = static_cast<uint8_t*>(p);
  // The null guard is never mapped: a stray access through a host pointer
  // faults instead of reading zeros.
  mprotect(base_, kScriptNullGuardEnd, PROT_NONE);
}

ScriptMemory::~ScriptMemory() { munmap(base_, kScriptMemoryEnd); }

AddressRange& ScriptMemory::range(ScriptPool pool) {
  switch (pool) {
    case ScriptPool::EngineStrings: return engine_strings_;
    case ScriptPool::GlobalScript: return global_script_;
    case ScriptPool::RoomScript: return room_script_;
    case ScriptPool::General: break;
  }
  return general_;
}

uint32_t ScriptMemory::allocate(ScriptPool pool, uint32_t size, uint32_t align) {
  uint32_t a = range(pool).allocate(size, align);
  if (a == 0) return 0;
  // Whole pages of a big block are given back to the system, so they read as
  // zeros without being touched; the partial pages at its ends are cleared.
  uint32_t first = (a + 4095) & ~4095u;
  // For 0x20000 bytes at 0x02000010, `first` is 0x02001000 and `last` 0x02020000: the pages
  // between are dropped, and the 0xFF0 bytes before and 0x10 bytes after are cleared by hand.
  uint32_t last = (a + size) & ~4095u;
  if (size >= 65536 && last > first) {
    std::memset(base_ + a, 0, first - a);
    madvise(base_ + first, last - first, MADV_DONTNEED);
    std::memset(base_ + last, 0, a + size - last);
  } else {
    std::memset(base_ + a, 0, size);
  }
  return a;
}

// The old bytes stay in place; allocate clears them when the space is used again.
void ScriptMemory::release(ScriptPool pool, uint32_t address) { range(pool).release(address); }

void ScriptMemory::reset_pool(ScriptPool pool) {
  AddressRange& r = range(pool);
  r.reset();
  // madvise needs a page-aligned start, which every pool's begin address is.
  madvise(base_ + r.begin(), r.end() - r.begin(), MADV_DONTNEED);
}

// Also wipes the engine records at their fixed addresses. The mapping itself stays, so host
// pointers still point to memory, now zeroed.
void ScriptMemory::reset() {
  for (ScriptPool p : {ScriptPool::EngineStrings, ScriptPool::GlobalScript, ScriptPool::RoomScript, ScriptPool::General}) {
    range(p).reset();
  }
  code_.reset();
  madvise(base_ + kScriptNullGuardEnd, kScriptMemoryEnd - kScriptNullGuardEnd, MADV_DONTNEED);
  character_count_ = 0;
}

uint32_t ScriptMemory::allocate_code(uint32_t words) {
  // Tested first so that words * 4 + 4 cannot wrap.
  if (words > (kCodeSpaceEnd - kCodeSpaceBase) / 4) return 0;
  // The extra word keeps the address just past the code from being the start of the next segment:
  // 4 words take 20 bytes, and the next range begins 32 bytes on.
  return code_.allocate(words * 4 + 4, 16);
}

void ScriptMemory::release_code(uint32_t address) { code_.release(address); }

void ScriptMemory::set_character_count(int32_t count) {
  // 20164 whole records fit; the clamp keeps the end computed in script_string_limit inside the
  // record area.
  int32_t most = static_cast<int32_t>((kScriptRecordsEnd - kCharactersAddress) / kCharacterRecordSize);
  character_count_ = count < 0 ? 0 : (count > most ? most : count);
}

ScriptMemory& script_memory() {
  static ScriptMemory memory;
  return memory;
}

uint8_t* place_script_record(uint32_t address, uint32_t size) {
  // The size is compared with the room left, not added to the address, so a huge size cannot wrap
  // past the test. Placed records are not tracked; callers must keep them apart.
  if (address < kScriptRecordsBase || address >= kScriptRecordsEnd || size > kScriptRecordsEnd - address) {
    return nullptr;
  }
  uint8_t* p = script_memory().host(address);
  std::memset(p, 0, size);
  return p;
}

void register_data_symbol(const char* name, uint32_t address) { add_engine_symbol(name, address); }

// The result points into script memory and is no copy, so later writes there show through it. An
// address such as 5000 passes the null test but is refused as lying in the null guard.
const char* script_string(int32_t address) {
  if (script_address_is_null(address)) {
    data::script_error("null string supplied (address %d)", address);
    return nullptr;
  }
  uint32_t a = static_cast<uint32_t>(address);
  if (!ScriptMemory::valid(a, 1)) {
    data::script_error("string address %d is outside script memory", address);
    return nullptr;
  }
  const uint8_t* p = script_memory().host(a);
  if (std::memchr(p, 0, kScriptMemoryEnd - a) == nullptr) {
    data::script_error("string at %d does not end inside script memory", address);
    return nullptr;
  }
  return reinterpret_cast<const char*>(p);
}

// With a length of 0 only the null test applies, so nothing may be written through that result.
uint8_t* script_buffer(int32_t address, uint32_t len) {
  uint32_t a = static_cast<uint32_t>(address);
  if (script_address_is_null(address) || (len > 0 && !ScriptMemory::valid(a, len))) {
    data::script_error("buffer of %u bytes at %d is outside script memory", len, address);
    return nullptr;
  }
  return script_memory().host(a);
}

uint32_t script_string_limit(int32_t address) {
  uint32_t a = static_cast<uint32_t>(address);
  // Only the characters in use count: with 2 of them the short limit ends at 0x00100618.
  uint32_t chars_end = kCharactersAddress + kCharacterRecordSize * static_cast<uint32_t>(script_memory().character_count());
  if (a >= kCharactersAddress && a < chars_end) return kCharacterStringBufferLimit;
  return kScriptStringBufferLimit;
}

bool script_write_string(int32_t address, const char* text) {
  uint32_t limit = script_string_limit(address);
  size_t n = std::strlen(text);
  // Leaves room for the NUL: a 50-character text written into a character record keeps 29.
  if (n > limit - 1) n = limit - 1;
  // Asks only for the bytes really written, so a short text may sit close to the end of memory.
  uint8_t* dst = script_buffer(address, static_cast<uint32_t>(n + 1));
  if (dst == nullptr) return false;
  std::memcpy(dst, text, n);
  dst[n] = 0;
  return true;
}

}  // namespace script
