/*
 * Turns the shared pieces of a save game into bytes and back through DataReader and DataWriter,
 * and puts a finished byte buffer on disk. Descriptions pass through the same trimming when
 * written and when read, so both sides agree on what is kept. Bad bitmap data leaves as a
 * DataError, while looking up a slot's description turns that error into false. The one piece of
 * shared state is the chunk writer that replace_file_safely calls.
 */
#include "data/save_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/files.h"

namespace data {

namespace {

// Entry i is the text of code -i, so the order must follow the error constants.
const char* const kSaveErrorTexts[] = {
    "No error",
    "File not found",
    "Not an QAV save game",
    "Invalid save game version",
    "Saved with different interpreter",
    "Saved under a different game",
    "Resolution mismatch",
    "Colour depth mismatch",
};

size_t default_chunk_writer(const void* data, size_t size, FILE* file) { return std::fwrite(data, 1, size, file); }

SaveChunkWriter chunk_writer = default_chunk_writer;

// Bytes a write hands to the writer at once.
constexpr size_t kChunkSize = 64 * 1024;

}  // namespace

const char* save_error_text(int code) {
  // With eight texts, -7 gives the last one, while -8 and 1 are both unknown.
  if (code > 0 || -code >= static_cast<int>(sizeof kSaveErrorTexts / sizeof kSaveErrorTexts[0])) return "Unknown error";
  return kSaveErrorTexts[-code];
}

std::string save_slot_file_name(int slot) {
  char name[32];
  // Slot 7 gives "qavsave.007"; a longer number such as 1000 is not cut.
  std::snprintf(name, sizeof name, "qavsave.%03d", slot);
  return name;
}

std::string trim_save_description(const std::string& text) {
  size_t keep = 0;
  // The cast matters where char is signed: a byte of 0x80 or above would be negative there and
  // pass the test.
  while (keep < text.size() && keep < kSaveDescriptionKept && static_cast<unsigned char>(text[keep]) < 0x80 &&
         text[keep] != 0)
    keep++;
  return text.substr(0, keep);
}

bool read_save_header(DataReader& in, std::string& description) {
  char signature[kSaveSignatureSize];
  // Tested first so that a short file gives false instead of the DataError that read would throw.
  if (in.remaining() < static_cast<int64_t>(kSaveSignatureSize)) return false;
  in.read(signature, sizeof signature);
  if (std::memcmp(signature, kSaveSignature, kSaveSignatureSize) != 0) return false;
  const std::string text = in.cstring(kSaveDescriptionRead);
  description = trim_save_description(text);
  return true;
}

void write_save_header(DataWriter& out, const std::string& description) {
  out.bytes(kSaveSignature, kSaveSignatureSize);
  const std::string kept = trim_save_description(description);
  out.bytes(kept.data(), kept.size());
  out.u8(0);
}

bool read_save_slot_description(int slot, std::string& out) {
  FILE* f = platform::open_ci(save_slot_file_name(slot).c_str(), "rb");
  if (!f) return false;
  bool ok = false;
  try {
    // A length of -1 takes the file to its end. Catching DataError here lets the fclose below run
    // on failure too.
    DataReader in(f, -1, save_slot_file_name(slot));
    ok = read_save_header(in, out);
  } catch (const DataError&) {
    ok = false;
  }
  std::fclose(f);
  return ok;
}

// Rounds up to whole bytes: 15 bits give 22 / 8 = 2.
int saved_bitmap_pixel_bytes(int depth) { return (depth + 7) / 8; }

SavedBitmap read_saved_bitmap(DataReader& in) {
  SavedBitmap b;
  b.width = in.i32();
  in.check_range(b.width, 1, kSavedBitmapMaxSide, "saved bitmap width");
  b.height = in.i32();
  in.check_range(b.height, 1, kSavedBitmapMaxSide, "saved bitmap height");
  b.depth = in.i32();
  if (b.depth != 8 && b.depth != 15 && b.depth != 16 && b.depth != 24 && b.depth != 32)
    in.fail("saved bitmap depth " + std::to_string(b.depth) + " is not 8, 15, 16, 24 or 32");
  const int64_t row = static_cast<int64_t>(b.width) * saved_bitmap_pixel_bytes(b.depth);
  // Must come before the resize, so that a damaged header cannot ask for up to 8192 * 8192 * 4
  // bytes that the source does not hold.
  in.check_fits(b.height, row, "saved bitmap row");
  b.pixels.resize(static_cast<size_t>(row * b.height));
  in.read(b.pixels.data(), b.pixels.size());
  return b;
}

void write_saved_bitmap(DataWriter& out, const SavedBitmap& b) {
  out.i32(b.width);
  out.i32(b.height);
  out.i32(b.depth);
  out.bytes(b.pixels);
}

void set_save_chunk_writer(SaveChunkWriter writer) { chunk_writer = writer ? writer : default_chunk_writer; }

bool replace_file_safely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // The temporary file lies in the same folder, so the rename cannot cross
  // file systems.
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const size_t n = std::min(kChunkSize, bytes.size() - done);
    // 150,000 bytes go out as 65,536, 65,536 and 18,928.
    if (chunk_writer(bytes.data() + done, n, f) != n) {
      error = "cannot write " + temp + ": " + (errno ? std::strerror(errno) : "short write");
      ok = false;
    }
    done += n;
  }
  if (ok && std::fflush(f) != 0) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    ok = false;
  }
  // fflush only hands the data to the system; fsync asks for it to reach the disk before the
  // rename makes it the save. EINVAL and EROFS mean that the file does not support syncing, and
  // are let pass.
  if (ok && fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) {
    error = "cannot flush " + temp + ": " + std::strerror(errno);
    ok = false;
  }
  // Closes the file in every case, but keeps the text of an earlier error.
  if (std::fclose(f) != 0 && ok) {
    error = "cannot close " + temp + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace data
