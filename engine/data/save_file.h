// The fixed pieces of a saved-game file that more than one part reads: the
// slot file names, the signature and description at the start, the saved
// bitmap form, the error codes with their texts, and writing a slot file so
// that a failure never destroys the file that was there before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/stream.h"

namespace data {

constexpr char kSaveSignature[] = "Talewick Story Engine saved game";
constexpr size_t kSaveSignatureSize = 32;
static_assert(sizeof kSaveSignature == kSaveSignatureSize + 1, "the signature is 32 bytes without its NUL");
constexpr size_t kSaveDescriptionKept = 50;   // characters a description keeps
constexpr size_t kSaveDescriptionRead = 180;  // characters a reader takes at most
constexpr int32_t kSaveFormatVersion = 8;
constexpr char kSaveEngineVersion[] = "2.61.747";
constexpr char kSaveOldestEngineVersion[] = "2.61.730";
constexpr size_t kSaveEngineVersionSize = 8;
constexpr size_t kSaveGameFileNameRead = 180;
constexpr uint32_t kSaveEndMarker = 0xBEEFCAFF;
constexpr uint32_t kSavePluginEndMarker = 0xBEEFCAFE;
constexpr int kRestartSlot = 999;

// Error codes of opening and restoring a saved game (0 none).
constexpr int kSaveNoError = 0;
constexpr int kSaveFileNotFound = -1;
constexpr int kSaveBadSignature = -2;
constexpr int kSaveBadVersion = -3;
constexpr int kSaveOtherEngine = -4;
constexpr int kSaveOtherGame = -5;
constexpr int kSaveResolutionMismatch = -6;
constexpr int kSaveDepthMismatch = -7;
// The text of an error code ("No error", "File not found", ...); codes
// outside the table give "Unknown error".
const char* save_error_text(int code);

// "qavsave.NNN": the file of slot `slot` in the current directory. Only the
// number reaches the name.
std::string save_slot_file_name(int slot);

// The description as it is kept: cut at the first byte of 0x80 or above, or
// after 50 characters.
std::string trim_save_description(const std::string& text);

// Reads the signature and the description; false when the file is too short
// for the signature or the signature differs. The description is trimmed.
bool read_save_header(DataReader& in, std::string& description);
void write_save_header(DataWriter& out, const std::string& description);
// The description of slot `slot`; false when the slot has no readable file.
bool read_save_slot_description(int slot, std::string& out);

// A bitmap as saved games hold it: width, height, depth in bits, then the
// rows, top row first, (depth + 7) / 8 bytes a pixel.
struct SavedBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  std::vector<uint8_t> pixels;
  bool operator==(const SavedBitmap& o) const {
    return width == o.width && height == o.height && depth == o.depth && pixels == o.pixels;
  }
};
constexpr int32_t kSavedBitmapMaxSide = 8192;
int saved_bitmap_pixel_bytes(int depth);
// Refuses (DataError) a size outside 1..8192, a depth other than 8, 15, 16,
// 24 or 32, and rows that the rest of the source cannot hold.
SavedBitmap read_saved_bitmap(DataReader& in);
void write_saved_bitmap(DataWriter& out, const SavedBitmap& bitmap);

// Writes `bytes` as the file `path`: first into a temporary file beside it,
// which is flushed and then renamed over `path`. On failure the temporary
// file is removed, `path` keeps what it held, `error` says why, and the
// result is false.
bool replace_file_safely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// How replace_file_safely writes its bytes: fwrite by default. Tests install
// a writer that fails part of the way to see that the old file survives.
using SaveChunkWriter = size_t (*)(const void* data, size_t size, FILE* file);
void set_save_chunk_writer(SaveChunkWriter writer);  // null: fwrite

}  // namespace data
