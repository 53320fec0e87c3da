// The script address space. Scripts hold addresses in 32-bit registers; all of
// them point into one reserved, lazily committed region where script address A
// is host address base + A. The layout is fixed, so an address a script keeps
// in its saved data means the same thing in the next process:
//
//   0x0000_0000 .. 0x0000_FFFF  never mapped (null guard)
//   0x0001_0000 .. 0x000F_FFFF  engine records at fixed addresses
//   0x0010_0000 .. 0x00FF_FFFF  the character array
//   0x0100_0000 .. 0x01FF_FFFF  strings the engine hands to scripts
//   0x0200_0000 .. 0x09FF_FFFF  the global script: strings, data, stacks
//   0x0A00_0000 .. 0x11FF_FFFF  the room script, emptied at each room change
//   0x1200_0000 .. 0x3FFF_FFFF  general pool
//   0x4000_0000 .. 0x7EFF_FFFF  code segments (not memory: mar cannot reach them)
//   0x7F00_0000 ..              engine function handles, 16 apart
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>

namespace script {

constexpr uint32_t kScriptNullGuardEnd = 0x00010000;
// Addresses at or below this are "no string" to the engine's commands.
constexpr int32_t kScriptNullStringLimit = 4096;

// Fixed places of the engine records that scripts see ("game", "mouse", ...).
constexpr uint32_t kScriptRecordsBase = 0x00010000;
constexpr uint32_t kGameRecordAddress = 0x00010000;
constexpr uint32_t kMouseRecordAddress = 0x00014000;
constexpr uint32_t kPaletteRecordAddress = 0x00014100;
constexpr uint32_t kSystemRecordAddress = 0x00014600;
constexpr uint32_t kZrStatsRecordAddress = 0x00014700;
constexpr uint32_t kZr2StatsRecordAddress = 0x00014800;
constexpr uint32_t kCharactersAddress = 0x00100000;
constexpr uint32_t kCharacterRecordSize = 780;
constexpr uint32_t kScriptRecordsEnd = 0x01000000;

constexpr uint32_t kScriptMemoryEnd = 0x40000000;  // first address that is not memory
constexpr uint32_t kCodeSpaceBase = 0x40000000;
constexpr uint32_t kCodeSpaceEnd = 0x7F000000;
constexpr uint32_t kNativeHandleBase = 0x7F000000;
constexpr uint32_t kNativeHandleStride = 16;

// Limits of strings the engine writes into script buffers.
constexpr uint32_t kScriptStringBufferLimit = 200;
constexpr uint32_t kCharacterStringBufferLimit = 30;

enum class ScriptPool { EngineStrings, GlobalScript, RoomScript, General };

// First-fit allocation over a fixed address range, with neighbouring free
// blocks merged. The same calls in the same order give the same addresses.
class AddressRange {
 public:
  AddressRange(uint32_t begin, uint32_t end);
  // An aligned block of `size` bytes (at least 1), or 0 when none is left.
  uint32_t allocate(uint32_t size, uint32_t align = 16);
  // Frees a block returned by allocate; returns its size (0 when unknown).
  uint32_t release(uint32_t address);
  void reset();
  uint32_t begin() const { return begin_; }
  uint32_t end() const { return end_; }

 private:
  uint32_t begin_, end_;
  std::map<uint32_t, uint32_t> free_;  // address -> size
  std::map<uint32_t, uint32_t> used_;
};

class ScriptMemory {
 public:
  ScriptMemory();
  ~ScriptMemory();
  ScriptMemory(const ScriptMemory&) = delete;
  ScriptMemory& operator=(const ScriptMemory&) = delete;

  uint8_t* base() const { return base_; }

  // True when the `width` bytes at `address` are all script memory.
  // The width is tested first, so no width can wrap the subtraction.
  static bool valid(uint32_t address, uint32_t width) {
    return width <= kScriptMemoryEnd - kScriptNullGuardEnd &&
           address - kScriptNullGuardEnd <= kScriptMemoryEnd - kScriptNullGuardEnd - width;
  }
  uint8_t* host(uint32_t address) const { return base_ + address; }

  int32_t read_i32(uint32_t address) const {
    int32_t v;
    std::memcpy(&v, base_ + address, 4);
    return v;
  }
  void write_i32(uint32_t address, int32_t v) { std::memcpy(base_ + address, &v, 4); }

  // Zeroed blocks of a pool; 0 when the pool is full.
  uint32_t allocate(ScriptPool pool, uint32_t size, uint32_t align = 16);
  void release(ScriptPool pool, uint32_t address);
  // Frees everything in the pool (the room pool at each room change).
  void reset_pool(ScriptPool pool);
  // Empties every pool and the code space and zeroes all memory.
  void reset();

  // Virtual code ranges: one per instance's code copy.
  uint32_t allocate_code(uint32_t words);
  void release_code(uint32_t address);

  // The character array's extent, for the 30-byte limit of strings written
  // into a character record.
  void set_character_count(int32_t count);
  int32_t character_count() const { return character_count_; }

 private:
  AddressRange& range(ScriptPool pool);
  uint8_t* base_ = nullptr;
  AddressRange engine_strings_, global_script_, room_script_, general_, code_;
  int32_t character_count_ = 0;
};

// The engine's one address space, made at first use.
ScriptMemory& script_memory();

// Places a record of `size` bytes at a fixed address inside the record ranges
// (0x10000 .. 0xFFFFFF), zeroes it and returns its host pointer; the engine
// then reads and writes the record in place. Null when it does not fit there.
uint8_t* place_script_record(uint32_t address, uint32_t size);
template <class T>
T* place_script_record(uint32_t address) {
  static_assert(std::is_trivially_copyable<T>::value, "script records are plain bytes");
  return reinterpret_cast<T*>(place_script_record(address, sizeof(T)));
}
// Makes a record placed above visible to scripts under `name`.
void register_data_symbol(const char* name, uint32_t address);

// Helpers for the engine's commands, which receive script addresses only.
// Each reports a bad address through script_error and returns null / false.

// True for the addresses that mean "no string" (at or below 4096).
inline bool script_address_is_null(int32_t address) { return address <= kScriptNullStringLimit; }
// The NUL-terminated string at `address`; null (with a script error) when the
// address is null, outside memory, or no NUL follows before the end of memory.
const char* script_string(int32_t address);
// `len` writable bytes at `address`; null (with a script error) when they are
// not all script memory.
uint8_t* script_buffer(int32_t address, uint32_t len);
// How many bytes a string written to `address` may take with its NUL: 30 inside
// the character array, else 200.
uint32_t script_string_limit(int32_t address);
// Writes `text`, cut to the destination's limit, with its NUL.
bool script_write_string(int32_t address, const char* text);

}  // namespace script
