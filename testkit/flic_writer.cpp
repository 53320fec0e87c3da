/*
 * Builds whole FLI and FLC files in memory for tests. write_flic reserves a 128-byte header, then
 * appends one record per picture, gathering its chunks in a separate buffer first because the
 * record states their size and number ahead of them. The delta encoders compare each picture with
 * the one before, so frames must be handled in order and share one size. Counts and sizes known
 * only afterwards are written as placeholders and patched in place with set16 and set32. Input
 * that cannot be encoded ends in std::runtime_error.
 */
#include "testkit/flic_writer.h"

#include <cstddef>
#include <stdexcept>

namespace testkit {

namespace {

constexpr int kFliMagic = 0xAF11, kFlcMagic = 0xAF12;
constexpr int kFrameMagic = 0xF1FA;
constexpr int kChunkColour256 = 4, kChunkDeltaFlc = 7, kChunkColour64 = 11, kChunkDeltaFli = 12, kChunkByteRun = 15;
constexpr int kChunkStamp = 18;

// Low byte first; bits above the low 16 are dropped, so 0x12345 is stored as 45 23.
void put16(std::vector<uint8_t>& v, int x) {
  v.push_back(static_cast<uint8_t>(x & 0xFF));
  v.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, static_cast<int>(x & 0xFFFF));
  put16(v, static_cast<int>(x >> 16));
}
// Overwrites bytes that already exist and never grows the vector, so `at + 1` must lie inside it.
void set16(std::vector<uint8_t>& v, size_t at, int x) {
  v[at] = static_cast<uint8_t>(x & 0xFF);
  v[at + 1] = static_cast<uint8_t>((x >> 8) & 0xFF);
}
void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  set16(v, at, static_cast<int>(x & 0xFFFF));
  set16(v, at + 2, static_cast<int>(x >> 16));
}

// A chunk: its size (header included) and type, then data. An odd size is
// padded inside the chunk, or (odd chunks) stored as it is and followed by a
// pad byte that the size does not count.
void add_chunk(const FlicSpec& s, std::vector<uint8_t>& frame, int type, std::vector<uint8_t> data) {
  // Five data bytes become six with a stored size of 12, or with odd_chunks stay five with a
  // stored size of 11. The outer pad byte still counts in the frame record's size, which is taken
  // from the whole chunk buffer.
  const bool odd = (data.size() & 1) != 0;
  if (odd && !s.odd_chunks) data.push_back(0);
  put32(frame, static_cast<uint32_t>(data.size() + 6));
  put16(frame, type);
  frame.insert(frame.end(), data.begin(), data.end());
  if (odd && s.odd_chunks && s.pad_odd_chunks) frame.push_back(0);
}

// The whole palette as one packet; an FLC stores 0..255, an FLI 0..63.
std::vector<uint8_t> palette_chunk(const std::vector<uint8_t>& pal, bool flc) {
  std::vector<uint8_t> d;
  put16(d, 1);
  d.push_back(0);  // skip
  d.push_back(0);  // 256 entries
  // Times four, 63 becomes 252; a component above 63 would wrap in the byte.
  for (uint8_t c : pal) d.push_back(static_cast<uint8_t>(flc ? c * 4 : c));
  return d;
}

// Byte runs, line by line: a signed count, positive for one byte repeated,
// negative for that many literal bytes.
std::vector<uint8_t> byte_run_chunk(const FlicSpec& s, const std::vector<uint8_t>& px) {
  std::vector<uint8_t> d;
  for (int y = 0; y < s.height; y++) {
    const uint8_t* row = &px[static_cast<size_t>(y) * s.width];
    const size_t count_at = d.size();
    d.push_back(0);
    int packets = 0;
    for (int x = 0; x < s.width;) {
      int run = 1;
      while (x + run < s.width && run < 127 && row[x + run] == row[x]) run++;
      // A repeat costs two bytes, so a pair gains nothing and goes into a literal run. The row 5 5
      // 5 7 8 becomes 3 5, then -2 7 8, with a packet count of 2.
      if (run >= 3) {
        d.push_back(static_cast<uint8_t>(run));
        d.push_back(row[x]);
        x += run;
      } else {
        int lit = 0;
        while (x + lit < s.width && lit < 127) {
          const int left = s.width - (x + lit);
          // Stops the literals where a run of three begins. This cannot happen at lit 0, since the
          // run was just found shorter than three, so x always advances.
          if (left >= 3 && row[x + lit] == row[x + lit + 1] && row[x + lit] == row[x + lit + 2]) break;
          lit++;
        }
        d.push_back(static_cast<uint8_t>(-lit));
        for (int i = 0; i < lit; i++) d.push_back(row[x + i]);
        x += lit;
      }
      packets++;
    }
    d[count_at] = static_cast<uint8_t>(packets > 255 ? 255 : packets);
  }
  return d;
}

// FLI line coding: the first changed line, the number of lines, then per
// line its packets of (skip, signed count): positive literal bytes.
std::vector<uint8_t> fli_delta_chunk(const FlicSpec& s, const std::vector<uint8_t>& prev,
                                     const std::vector<uint8_t>& px) {
  int first = -1, last = -1;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      const size_t i = static_cast<size_t>(y) * s.width + x;
      if (prev[i] != px[i]) {
        if (first < 0) first = y;
        last = y;
      }
    }
  std::vector<uint8_t> d;
  // No difference gives an empty chunk body; write_flic avoids this by calling only when the
  // pixels differ.
  if (first < 0) return d;
  put16(d, first);
  put16(d, last - first + 1);
  for (int y = first; y <= last; y++) {
    const size_t base = static_cast<size_t>(y) * s.width;
    const size_t count_at = d.size();
    // Placeholder for the packet count. It stays 0 for an unchanged line between changed ones, as
    // this coding has no skip for inner lines.
    d.push_back(0);
    int packets = 0, x = 0;
    while (x < s.width) {
      int skip = 0;
      while (x + skip < s.width && prev[base + x + skip] == px[base + x + skip]) skip++;
      if (x + skip >= s.width) break;
      // The skip is one byte: a gap of 300 becomes (255, 0) and then 45 in the next packet.
      while (skip > 255) {  // a long gap: empty packets
        d.push_back(255);
        d.push_back(0);
        packets++;
        skip -= 255;
        x += 255;
      }
      x += skip;
      // 127 is the largest positive signed count; a longer change continues in another packet with
      // skip 0.
      int n = 0;
      while (x + n < s.width && n < 127 && prev[base + x + n] != px[base + x + n]) n++;
      d.push_back(static_cast<uint8_t>(skip));
      d.push_back(static_cast<uint8_t>(n));
      for (int i = 0; i < n; i++) d.push_back(px[base + x + i]);
      x += n;
      packets++;
    }
    if (packets > 255) throw std::runtime_error("write_flic: too many packets in a line");
    d[count_at] = static_cast<uint8_t>(packets);
  }
  return d;
}

// FLC word packets: per changed line a packet count (after a skip word for
// the unchanged lines before it, and a last-byte word for an odd width), then
// packets of (byte skip, signed word count): positive literal words.
std::vector<uint8_t> flc_delta_chunk(const FlicSpec& s, const std::vector<uint8_t>& prev,
                                     const std::vector<uint8_t>& px) {
  std::vector<uint8_t> d;
  put16(d, 0);
  int lines = 0, skipped = 0;
  const int even = s.width & ~1;
  for (int y = 0; y < s.height; y++) {
    const size_t base = static_cast<size_t>(y) * s.width;
    bool changed = false;
    for (int x = 0; x < s.width; x++) changed = changed || prev[base + x] != px[base + x];
    if (!changed) {
      skipped++;
      continue;
    }
    // Three unchanged lines give 0xFFFD. The top two bits mark the word as a line skip, which
    // holds up to 16384 lines. Unchanged lines at the bottom are not written.
    if (skipped) put16(d, 0x10000 - skipped);  // 0xC000 | -skipped
    skipped = 0;
    // Word packets cannot reach the last column of an odd width, so its byte is sent with every
    // changed line, even if only other columns changed.
    if (s.width & 1) put16(d, 0x8000 | px[base + s.width - 1]);
    const size_t count_at = d.size();
    put16(d, 0);
    int packets = 0, x = 0;
    auto word_differs = [&](int at) { return prev[base + at] != px[base + at] || prev[base + at + 1] != px[base + at + 1]; };
    while (x < even) {
      int skip = 0;
      while (x + skip < even && !word_differs(x + skip)) skip += 2;
      if (x + skip >= even) break;
      // Skips count bytes but must stay even to keep x on a word boundary, hence 254 and not 255.
      while (skip > 254) {
        d.push_back(254);
        d.push_back(0);
        packets++;
        skip -= 254;
        x += 254;
      }
      x += skip;
      int n = 0;
      while (x + 2 * n < even && n < 127 && word_differs(x + 2 * n)) n++;
      d.push_back(static_cast<uint8_t>(skip));
      d.push_back(static_cast<uint8_t>(n));
      for (int i = 0; i < 2 * n; i++) d.push_back(px[base + x + i]);
      x += 2 * n;
      packets++;
    }
    set16(d, count_at, packets);
    lines++;
  }
  // Counts changed lines only, not the skip words between them.
  set16(d, 0, lines);
  return d;
}

}  // namespace

std::vector<uint8_t> write_flic(const FlicSpec& s) {
  // The emptiness test must come first, as the next one reads frames[0].
  if (s.frames.empty() || s.frames[0].palette.size() != 768 || s.width <= 0 || s.height <= 0)
    throw std::runtime_error("write_flic: needs a size and a first frame with a palette");
  const bool flc = s.kind == FlicKind::flc;
  std::vector<uint8_t> out(128, 0);
  set16(out, 4, flc ? kFlcMagic : kFliMagic);
  set16(out, 6, static_cast<int>(s.frames.size()));
  set16(out, 8, s.width);
  set16(out, 10, s.height);
  set16(out, 12, 8);
  set16(out, 14, 3);
  set32(out, 16, static_cast<uint32_t>(s.speed));
  if (flc) set32(out, 80, 128);
  std::vector<uint8_t> prev_pixels, prev_palette;
  for (size_t f = 0; f < s.frames.size(); f++) {
    const FlicPicture& p = s.frames[f];
    if (p.pixels.size() != static_cast<size_t>(s.width) * s.height)
      throw std::runtime_error("write_flic: a frame of the wrong size");
    std::vector<uint8_t> chunks;
    int count = 0;
    if (s.stamp_bytes > 0) {
      std::vector<uint8_t> stamp(static_cast<size_t>(s.stamp_bytes));
      for (size_t i = 0; i < stamp.size(); i++) stamp[i] = static_cast<uint8_t>(0x10 + i);
      add_chunk(s, chunks, kChunkStamp, stamp);
      count++;
    }
    // An empty palette keeps the last one written, and a repeated one adds no chunk.
    if (!p.palette.empty() && p.palette != prev_palette) {
      if (p.palette.size() != 768) throw std::runtime_error("write_flic: a palette is 768 bytes");
      add_chunk(s, chunks, flc ? kChunkColour256 : kChunkColour64, palette_chunk(p.palette, flc));
      prev_palette = p.palette;
      count++;
    }
    if (f == 0) {
      add_chunk(s, chunks, kChunkByteRun, byte_run_chunk(s, p.pixels));
      count++;
    } else if (p.pixels != prev_pixels) {
      add_chunk(s, chunks, flc ? kChunkDeltaFlc : kChunkDeltaFli,
                flc ? flc_delta_chunk(s, prev_pixels, p.pixels) : fli_delta_chunk(s, prev_pixels, p.pixels));
      count++;
    }
    // Taken before the record is appended, so it is the offset of the second frame; a one-frame
    // FLC leaves 0 here.
    if (f == 1 && flc) set32(out, 84, static_cast<uint32_t>(out.size()));
    // The 16 bytes are this record's own header. An unchanged picture without palette or stamp
    // still gets a record, with a chunk count of 0.
    put32(out, static_cast<uint32_t>(chunks.size() + 16));
    put16(out, kFrameMagic);
    put16(out, count);
    for (int i = 0; i < 8; i++) out.push_back(0);
    out.insert(out.end(), chunks.begin(), chunks.end());
    prev_pixels = p.pixels;
  }
  set32(out, 0, static_cast<uint32_t>(out.size()));
  return out;
}

std::vector<uint8_t> test_flic_palette(int variant) {
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 256; i++) {
    // Every component stays in 0..63, as palette_chunk needs. With variant 5, entry 1 is (36, 58,
    // 37).
    pal[static_cast<size_t>(3 * i)] = static_cast<uint8_t>((i + variant * 7) % 64);
    pal[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>((i * 3 + variant * 11) % 64);
    pal[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(63 - (i + variant * 5) % 64);
  }
  return pal;
}

std::vector<uint8_t> moving_block_flic(int frames, int speed_ms) {
  FlicSpec s;
  s.width = 160;
  s.height = 100;
  s.speed = speed_ms;
  for (int f = 0; f < frames; f++) {
    FlicPicture p;
    p.pixels.assign(160 * 100, 1);
    // The start column is at most 129, so the block ends by column 158; frame 130 starts again at
    // 0. From frame 0 to 1 only columns 0 and 30 change, giving packets (0, 1) and (28, 1) on each
    // of 30 lines.
    for (int y = 30; y < 60; y++)
      for (int x = f % 130; x < f % 130 + 30; x++) p.pixels[static_cast<size_t>(y * 160 + x)] = 2;
    if (f == 0) p.palette = test_flic_palette(5);
    s.frames.push_back(p);
  }
  return write_flic(s);
}

}  // namespace testkit
