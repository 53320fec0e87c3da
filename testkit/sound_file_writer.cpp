#include "testkit/sound_file_writer.h"

#include <cmath>
#include <cstring>

namespace testkit {

namespace {

void le16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
void le32(std::vector<uint8_t>& o, uint32_t v) {
  le16(o, v & 0xFFFF);
  le16(o, v >> 16);
}
void be16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}
void be32(std::vector<uint8_t>& o, uint32_t v) {
  be16(o, v >> 16);
  be16(o, v & 0xFFFF);
}
// Writes a field of fixed width: short text is filled with zeros, long text is cut, and text that
// fills the field gets no NUL.
void text(std::vector<uint8_t>& o, const char* s, size_t width) {
  size_t n = std::strlen(s);
  for (size_t i = 0; i < width; i++) o.push_back(i < n ? static_cast<uint8_t>(s[i]) : 0);
}
void bytes(std::vector<uint8_t>& o, size_t n, uint8_t v = 0) { o.insert(o.end(), n, v); }

std::vector<uint8_t> pcm_bytes(const std::vector<int16_t>& pcm, int bits) {
  std::vector<uint8_t> d;
  for (int16_t s : pcm) {
    // 8-bit samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes
    // 255.
    if (bits == 8) {
      d.push_back(static_cast<uint8_t>((s >> 8) + 128));
    } else {
      le16(d, static_cast<uint16_t>(s));
    }
  }
  return d;
}

// Signed 8-bit samples of the module tone.
std::vector<int8_t> module_tone() {
  std::vector<int8_t> s(kModuleToneSamples);
  for (int i = 0; i < kModuleToneSamples; i++) {
    // A peak of 100 stays within the int8 range of -128 to 127.
    s[i] = static_cast<int8_t>(std::lround(100.0 * std::sin(2.0 * M_PI * kModuleToneCycles * i / kModuleToneSamples)));
  }
  return s;
}

// Writes a MIDI variable-length number: 7 bits a byte, highest group first, with the top bit set
// on all but the last. 200 becomes 81 48, and 0 still gives one byte. Four bytes hold values up to
// 0x0FFFFFFF.
void varlen(std::vector<uint8_t>& o, uint32_t v) {
  uint8_t b[4];
  int n = 0;
  do {
    b[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  for (int i = n - 1; i >= 0; i--) o.push_back(static_cast<uint8_t>(b[i] | (i ? 0x80 : 0)));
}

}  // namespace

// Stereo samples are expected interleaved in pcm. At 22050 Hz, 2 channels and 16 bits, the header
// gets 88200 bytes a second and 4 bytes a frame.
std::vector<uint8_t> wav_file(const std::vector<int16_t>& pcm, int rate, int channels, int bits) {
  std::vector<uint8_t> data = pcm_bytes(pcm, bits);
  std::vector<uint8_t> o;
  text(o, "RIFF", 4);
  // The size counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data
  // chunk's header, then the samples.
  le32(o, static_cast<uint32_t>(36 + data.size()));
  text(o, "WAVE", 4);
  text(o, "fmt ", 4);
  le32(o, 16);
  le16(o, 1);
  le16(o, static_cast<uint32_t>(channels));
  le32(o, static_cast<uint32_t>(rate));
  le32(o, static_cast<uint32_t>(rate * channels * bits / 8));
  le16(o, static_cast<uint32_t>(channels * bits / 8));
  le16(o, static_cast<uint32_t>(bits));
  text(o, "data", 4);
  le32(o, static_cast<uint32_t>(data.size()));
  o.insert(o.end(), data.begin(), data.end());
  return o;
}

std::vector<uint8_t> voc_file(const std::vector<int16_t>& pcm, int rate, int channels, int bits) {
  std::vector<uint8_t> data = pcm_bytes(pcm, bits);
  std::vector<uint8_t> o;
  text(o, "Creative Voice File\x1A", 20);
  le16(o, 26);
  le16(o, 0x0114);
  // The check word is the complement of the version plus 0x1234: 0xFEEB + 0x1234, cut to 16 bits,
  // is 0x111F.
  le16(o, static_cast<uint32_t>(~0x0114 + 0x1234) & 0xFFFF);
  // Block type 1 serves 8-bit mono; other layouts need type 9, which has fields for bits and
  // channels. Both store a 24-bit length that includes their own header bytes, 2 or 12.
  if (bits == 8 && channels == 1) {
    o.push_back(1);
    uint32_t len = static_cast<uint32_t>(data.size() + 2);
    o.push_back(static_cast<uint8_t>(len));
    o.push_back(static_cast<uint8_t>(len >> 8));
    o.push_back(static_cast<uint8_t>(len >> 16));
    // The rate is held as a one-byte time constant, so it is approximate: 11025 gives 256 - 90 =
    // 166, which plays at about 11111 Hz.
    o.push_back(static_cast<uint8_t>(256 - 1000000 / rate));
    o.push_back(0);
  } else {
    o.push_back(9);
    uint32_t len = static_cast<uint32_t>(data.size() + 12);
    o.push_back(static_cast<uint8_t>(len));
    o.push_back(static_cast<uint8_t>(len >> 8));
    o.push_back(static_cast<uint8_t>(len >> 16));
    le32(o, static_cast<uint32_t>(rate));
    o.push_back(static_cast<uint8_t>(bits));
    o.push_back(static_cast<uint8_t>(channels));
    le16(o, bits == 16 ? 4 : 0);
    bytes(o, 4);
  }
  o.insert(o.end(), data.begin(), data.end());
  // A block type of 0 ends the file.
  o.push_back(0);
  return o;
}

// Note 69 is A at 440 Hz and 12 notes make an octave, so note 81 gives 880.
double midi_note_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The track is built first because its chunk header stores its length. Without a tempo event the
// MIDI default of 120 beats a minute applies, so 96 ticks a beat make 192 a second; 2 seconds are
// 384 ticks, written as 83 00.
std::vector<uint8_t> midi_file(int program, int note, double seconds) {
  std::vector<uint8_t> track;
  varlen(track, 0);
  track.push_back(0xC0);
  track.push_back(static_cast<uint8_t>(program & 0x7F));
  varlen(track, 0);
  track.push_back(0x90);
  track.push_back(static_cast<uint8_t>(note & 0x7F));
  track.push_back(127);
  varlen(track, static_cast<uint32_t>(std::lround(seconds * 192)));  // 96 ticks a half second
  track.push_back(0x80);
  track.push_back(static_cast<uint8_t>(note & 0x7F));
  track.push_back(0);
  varlen(track, 0);
  track.push_back(0xFF);
  track.push_back(0x2F);
  track.push_back(0);
  std::vector<uint8_t> o;
  text(o, "MThd", 4);
  be32(o, 6);
  be16(o, 0);
  be16(o, 1);
  be16(o, 96);
  text(o, "MTrk", 4);
  be32(o, static_cast<uint32_t>(track.size()));
  o.insert(o.end(), track.begin(), track.end());
  return o;
}

// Each order has its own pattern, and the table has room for 128. Only the first cell of the first
// pattern starts a note; the looped sample carries it through the rest. Orders shorter than 64
// rows end with a break on channel 1, which leaves channel 0 free for the note even when there is
// just one row.
std::vector<uint8_t> mod_file(int orders, int rows_per_order) {
  std::vector<uint8_t> o;
  text(o, "tone", 20);
  for (int i = 0; i < 31; i++) {
    text(o, i == 0 ? "sine" : "", 22);
    if (i == 0) {
      be16(o, kModuleToneSamples / 2);  // in words (the last odd sample goes)
      o.push_back(0);                    // finetune
      o.push_back(64);                   // volume
      be16(o, 0);                        // loop start, words
      be16(o, kModuleToneSamples / 2);   // loop length, words
    } else {
      be16(o, 0);
      o.push_back(0);
      o.push_back(0);
      be16(o, 0);
      be16(o, 1);
    }
  }
  o.push_back(static_cast<uint8_t>(orders));
  o.push_back(127);
  for (int i = 0; i < 128; i++) o.push_back(static_cast<uint8_t>(i < orders ? i : 0));
  text(o, "M.K.", 4);
  for (int p = 0; p < orders; p++) {
    for (int row = 0; row < 64; row++) {
      for (int ch = 0; ch < 4; ch++) {
        uint8_t cell[4] = {0, 0, 0, 0};
        if (p == 0 && row == 0 && ch == 0) {
          const int period = 428;
          // Period 428 is 0x1AC, so the cell reads 01 AC 1F 01.
          cell[0] = static_cast<uint8_t>(0x00 | (period >> 8));  // sample 1: high nibble 0
          cell[1] = static_cast<uint8_t>(period & 0xFF);
          cell[2] = 0x1F;  // sample 1 (low nibble), effect F: speed
          cell[3] = 0x01;
        } else if (ch == 1 && row == rows_per_order - 1 && rows_per_order < 64) {
          cell[2] = 0x0D;  // pattern break
        }
        o.insert(o.end(), cell, cell + 4);
      }
    }
  }
  std::vector<int8_t> tone = module_tone();
  for (int i = 0; i < kModuleToneSamples / 2 * 2; i++) o.push_back(static_cast<uint8_t>(tone[i]));
  return o;
}

std::vector<uint8_t> xm_file(int rows) {
  std::vector<uint8_t> o;
  text(o, "Extended Module: ", 17);
  text(o, "tone", 20);
  o.push_back(0x1A);
  text(o, "testkit", 20);
  le16(o, 0x0104);
  // 4 bytes for this field, 16 for the eight words and 256 for the order table.
  le32(o, 276);  // header size, counted from this field
  le16(o, 1);    // song length
  le16(o, 0);    // restart
  le16(o, 2);    // channels
  le16(o, 1);    // patterns
  le16(o, 1);    // instruments
  le16(o, 1);    // linear frequencies
  le16(o, 1);    // speed
  le16(o, 125);  // tempo
  // The order table: all zeros, so the single order plays pattern 0.
  bytes(o, 256);
  // The pattern, unpacked: five bytes a channel.
  std::vector<uint8_t> cells;
  for (int row = 0; row < rows; row++) {
    for (int ch = 0; ch < 2; ch++) {
      if (row == 0 && ch == 0) {
        const uint8_t c[5] = {49, 1, 0, 0, 0};  // C-4, instrument 1
        cells.insert(cells.end(), c, c + 5);
      } else {
        bytes(cells, 5);
      }
    }
  }
  // The pattern header is 9 bytes long: this length, the packing type, the row count and the data
  // size.
  le32(o, 9);
  o.push_back(0);
  le16(o, static_cast<uint32_t>(rows));
  le16(o, static_cast<uint32_t>(cells.size()));
  o.insert(o.end(), cells.begin(), cells.end());
  // The instrument with one sample.
  const size_t start = o.size();
  le32(o, 263);
  text(o, "sine", 22);
  o.push_back(0);
  le16(o, 1);
  le32(o, 40);   // sample header size
  bytes(o, 96);  // every note plays sample 0
  bytes(o, 48);  // volume envelope
  bytes(o, 48);  // panning envelope
  bytes(o, 14);  // envelope counts, points, types, vibrato
  le16(o, 0);    // fade-out
  // Fills the instrument header up to the 263 bytes declared at its start; 241 are written by now,
  // so 22 zeros follow.
  bytes(o, 263 - (o.size() - start));
  // Sample header, then the data as deltas.
  le32(o, kModuleToneSamples);
  le32(o, 0);
  le32(o, kModuleToneSamples);
  o.push_back(64);  // volume
  o.push_back(0);   // finetune
  o.push_back(1);   // forward loop, 8 bits
  o.push_back(128);
  o.push_back(0);  // relative note
  o.push_back(0);
  text(o, "sine", 22);
  std::vector<int8_t> tone = module_tone();
  // Each byte is the difference from the sample before, starting from 0: 0 5 9 7 is stored as 0 5
  // 4 -2. Differences wrap at 8 bits, and adding them up with the same wrap restores the samples.
  int8_t last = 0;
  for (int8_t s : tone) {
    o.push_back(static_cast<uint8_t>(static_cast<int8_t>(s - last)));
    last = s;
  }
  return o;
}

std::vector<uint8_t> s3m_file() {
  // Layout, every part on a 16-byte border (parapointers count paragraphs):
  // header 0x60, orders (2), instrument and pattern parapointers, then the
  // instrument at 0x70, the pattern at 0xC0 and the sample data after it.
  std::vector<uint8_t> o;
  text(o, "tone", 28);
  o.push_back(0x1A);
  o.push_back(16);  // a module
  bytes(o, 2);
  le16(o, 2);       // orders (even)
  le16(o, 1);       // instruments
  le16(o, 1);       // patterns
  le16(o, 0);       // flags
  le16(o, 0x1320);  // made by Scream Tracker 3.20
  le16(o, 2);       // unsigned samples
  text(o, "SCRM", 4);
  o.push_back(64);    // global volume
  o.push_back(1);     // speed
  o.push_back(125);   // tempo
  o.push_back(0x80 | 48);  // stereo, master volume
  o.push_back(0);     // ultra-click removal
  o.push_back(0);     // no panning table
  bytes(o, 8);
  le16(o, 0);         // no special data
  o.push_back(0);     // channel 1: left 1
  o.push_back(8);     // channel 2: right 1
  bytes(o, 30, 255);  // unused channels
  o.push_back(0);     // order 0: pattern 0
  o.push_back(255);   // end of the song
  le16(o, 0x70 / 16);
  le16(o, 0xC0 / 16);
  bytes(o, 0x70 - o.size());
  // The instrument: a sample.
  const size_t pattern_at = 0xC0;
  o.push_back(1);
  text(o, "sine.raw", 12);
  std::vector<uint8_t> cells;
  cells.push_back(0x20 | 0);  // channel 0: note and instrument
  cells.push_back(0x40);      // C-4
  cells.push_back(1);
  cells.push_back(0);         // end of row 0
  for (int row = 1; row < 64; row++) cells.push_back(0);
  const size_t pattern_bytes = 2 + cells.size();
  const size_t sample_at = (pattern_at + pattern_bytes + 15) / 16 * 16;
  o.push_back(static_cast<uint8_t>((sample_at / 16) >> 16));
  le16(o, static_cast<uint32_t>(sample_at / 16));
  le32(o, kModuleToneSamples);  // length
  le32(o, 0);                   // loop start
  le32(o, kModuleToneSamples);  // loop end
  o.push_back(64);              // volume
  o.push_back(0);
  o.push_back(0);               // not packed
  o.push_back(1);               // looped, mono, 8 bits
  le32(o, 8363);                // C2 speed
  bytes(o, 12);
  text(o, "sine", 28);
  text(o, "SCRS", 4);
  bytes(o, pattern_at - o.size());
  le16(o, static_cast<uint32_t>(pattern_bytes));
  o.insert(o.end(), cells.begin(), cells.end());
  bytes(o, sample_at - o.size());
  for (int8_t v : module_tone()) o.push_back(static_cast<uint8_t>(v + 128));
  return o;
}

}  // namespace testkit
