// MPEG audio frame headers: the validity test the players apply before they
// let the decoder see a position, and the fields of a header word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

// A 4-byte header: sync (0xFF, top three bits of the next byte), a version
// other than the reserved one, Layer III, a bit-rate index other than free (0)
// or bad (15), a sampling-rate index other than reserved (3).
bool header_valid(uint32_t word);
// The same test on the bytes at `pos`; false when fewer than 4 bytes remain.
bool header_valid_at(const uint8_t* data, size_t size, size_t pos);
uint32_t header_word(const uint8_t* p);

int version_field(uint32_t word);  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
bool is_mpeg1(uint32_t word);
bool is_mono(uint32_t word);
int frequency(uint32_t word);     // Hz; 0 for a reserved index
int bitrate_kbps(uint32_t word);  // Layer III table; 0 for free or bad
int layer(uint32_t word);         // 1, 2 or 3; 0 for the reserved field
// Samples per channel in one Layer III frame: 1152, or 576 at 8000-23999 Hz.
int samples_per_frame(uint32_t word);
// Offset of the Xing header from the frame start: after the side information.
int xing_offset(uint32_t word);

}  // namespace audio

namespace audio {
// Whole frame length in bytes (header included) from a valid header word.
int frame_bytes(uint32_t word);
}  // namespace audio
