/*
 * Takes the fields of a 32-bit MPEG audio header apart with shifts and masks, and keeps no state.
 * The first byte goes in highest, so the bit positions do not depend on the machine's byte order.
 */
#include "audio/mpeg_frame.h"

namespace audio {

uint32_t header_word(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool header_valid(uint32_t word) {
  uint32_t b0 = word >> 24, b1 = (word >> 16) & 0xff, b2 = (word >> 8) & 0xff;
  if (b0 != 0xff || (b1 & 0xe0) != 0xe0) return false;
  if (((b1 >> 3) & 3) == 1) return false;
  if (((b1 >> 1) & 3) != 1) return false;
  uint32_t rate_index = b2 >> 4;
  if (rate_index == 0 || rate_index == 15) return false;
  return ((b2 >> 2) & 3) != 3;
}

// Testing pos first keeps the unsigned subtraction from wrapping round to a huge remainder.
bool header_valid_at(const uint8_t* data, size_t size, size_t pos) {
  if (pos > size || size - pos < 4) return false;
  return header_valid(header_word(data + pos));
}

int version_field(uint32_t word) { return static_cast<int>((word >> 19) & 3); }
bool is_mpeg1(uint32_t word) { return version_field(word) == 3; }
bool is_mono(uint32_t word) { return ((word >> 6) & 3) == 3; }

int frequency(uint32_t word) {
  static const int base[3] = {44100, 48000, 32000};
  int index = static_cast<int>((word >> 10) & 3);
  if (index == 3) return 0;
  switch (version_field(word)) {
    case 3: return base[index];
    // The table holds the MPEG-1 rates, and the later versions halve or quarter them: 44100,
    // 22050, 11025.
    case 2: return base[index] / 2;
    case 0: return base[index] / 4;
    default: return 0;
  }
}

int bitrate_kbps(uint32_t word) {
  static const int v1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  int index = static_cast<int>((word >> 12) & 15);
  return is_mpeg1(word) ? v1[index] : v2[index];
}

int layer(uint32_t word) {
  int field = static_cast<int>((word >> 17) & 3);
  return field == 0 ? 0 : 4 - field;
}

int samples_per_frame(uint32_t word) {
  int f = frequency(word);
  return (f >= 8000 && f < 24000) ? 576 : 1152;
}

int xing_offset(uint32_t word) {
  // Four header bytes plus the side information: 32 or 17 bytes for MPEG-1, 17 or 9 otherwise.
  if (is_mpeg1(word)) return is_mono(word) ? 21 : 36;
  return is_mono(word) ? 13 : 21;
}

}  // namespace audio

namespace audio {

int frame_bytes(uint32_t word) {
  int f = frequency(word);
  if (f == 0) return 0;
  int coeff = is_mpeg1(word) ? 144 : 72;
  int padding = static_cast<int>((word >> 9) & 1);
  // At 128 kbps and 44100 Hz, 144 * 128 * 1000 / 44100 truncates to 417, and the padding bit makes
  // it 418.
  return coeff * bitrate_kbps(word) * 1000 / f + padding;
}

}  // namespace audio
