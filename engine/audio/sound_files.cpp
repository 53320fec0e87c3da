/*
 * Checks sound files against their real length and turns voice, WAVE and MIDI bytes into library
 * samples and songs. Bytes come in either read whole into a vector or through SoundFileBytes,
 * which owns a mapping or a copy; the format readers borrow a pointer and a size for the length of
 * the call. WAVE and MIDI input is walked first, then rebuilt in a new buffer with plain chunk
 * headers and handed to the library through an in-memory packfile, while voice files are decoded
 * here straight into a sample. A format check that refuses its input returns false or null and
 * puts the reason in the optional why string.
 */
#include "audio/sound_files.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/diagnostics.h"
#include "data/archive.h"

namespace audio {

namespace {

// None of these byte readers checks bounds: the caller must have shown that two, three or four
// bytes lie at p. Working byte by byte, they need no alignment.
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t le24(const uint8_t* p) { return le16(p) | (static_cast<uint32_t>(p[2]) << 16); }
uint32_t le32(const uint8_t* p) { return le24(p) | (static_cast<uint32_t>(p[3]) << 24); }
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }

// The result is always false, so a check can set the reason and return in one statement; functions
// returning a pointer add `, nullptr` to drop the false.
bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// A packfile over bytes in memory, for the library's loaders.
struct MemoryFile {
  // Borrowed from the buffer given to load_from_bytes; closing the packfile frees nothing.
  const uint8_t* data;
  size_t size;
  // Stays within 0..size. mf_fread subtracts it from size, which would wrap to a huge count if it
  // ever went past.
  size_t pos;
};

int mf_fclose(void*) { return 0; }
int mf_getc(void* u) {
  auto* m = static_cast<MemoryFile*>(u);
  return m->pos < m->size ? m->data[m->pos++] : EOF;
}
// The buffer is read-only, so c is not stored: the step back is right only when c is the byte just
// read.
int mf_ungetc(int c, void* u) {
  auto* m = static_cast<MemoryFile*>(u);
  if (m->pos == 0) return EOF;
  m->pos--;
  return c;
}
long mf_fread(void* p, long n, void* u) {
  auto* m = static_cast<MemoryFile*>(u);
  // Must come before the cast to size_t, where a negative n would turn into an enormous count.
  if (n <= 0) return 0;
  size_t k = std::min(static_cast<size_t>(n), m->size - m->pos);
  std::memcpy(p, m->data + m->pos, k);
  m->pos += k;
  return static_cast<long>(k);
}
int mf_putc(int, void*) { return EOF; }
long mf_fwrite(AL_CONST void*, long, void*) { return 0; }
// The offset counts from the current position and only goes forward. A seek past the end stops at
// size, so the next read reports the end.
int mf_fseek(void* u, int offset) {
  auto* m = static_cast<MemoryFile*>(u);
  if (offset < 0) return -1;
  m->pos = std::min(m->size, m->pos + static_cast<size_t>(offset));
  return 0;
}
int mf_feof(void* u) {
  auto* m = static_cast<MemoryFile*>(u);
  return m->pos >= m->size;
}
int mf_ferror(void*) { return 0; }

// The entries are matched by position, so their order must follow the library's struct.
PACKFILE_VTABLE memory_vtable = {mf_fclose, mf_getc, mf_ungetc, mf_fread, mf_putc, mf_fwrite, mf_fseek, mf_feof,
                                 mf_ferror};

// What the library's `load` makes of `bytes`, read as a packed file; null,
// with `not_loaded` (or "out of memory") in why, when it makes nothing.
template <class T>
T* load_from_bytes(std::vector<uint8_t>& bytes, T* (*load)(PACKFILE*), const char* not_loaded, std::string* why) {
  // Lives on this stack frame and is used through pf, so the packfile has to be closed before
  // returning.
  MemoryFile m{bytes.data(), bytes.size(), 0};
  PACKFILE* pf = pack_fopen_vtable(&memory_vtable, &m);
  if (!pf) return fail(why, "out of memory"), nullptr;
  T* loaded = load(pf);
  pack_fclose(pf);
  if (!loaded) fail(why, not_loaded);
  return loaded;
}

// Skips one variable-length number; false when it runs past `end` or over
// four bytes.
bool skip_varlen(const uint8_t* d, size_t end, size_t& pos, uint32_t* value) {
  // Seven bits come from each byte, highest first, and a set top bit means another byte follows:
  // 0x81 0x48 gives (1 << 7) | 0x48 = 200. Four bytes fill 28 bits at most, so v cannot overflow.
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) {
    if (pos >= end) return false;
    uint8_t b = d[pos++];
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      if (value) *value = v;
      return true;
    }
  }
  return false;
}

// The end of the track's end-of-track event, 0 when the events up to it do
// not stay inside the track or there is none.
size_t check_track(const uint8_t* d, size_t begin, size_t end) {
  // Walks delta time and event pairs. `running` holds the last channel status, which later events
  // may leave out; 0 means there is none to reuse.
  size_t pos = begin;
  int running = 0;
  while (pos < end) {
    if (!skip_varlen(d, end, pos, nullptr)) return 0;
    if (pos >= end) return 0;
    int status = d[pos];
    if (status & 0x80) {
      pos++;
    } else if (running == 0) {
      return 0;  // data without a status
    } else {
      // The byte at pos is already the first data byte, so pos stays where it is and the count
      // below includes it.
      status = running;
    }
    if (status == 0xFF) {
      if (pos >= end) return 0;
      int type = d[pos++];
      uint32_t len = 0;
      // Compared with the room left rather than as pos + len, so a huge length cannot wrap. pos
      // never exceeds end here.
      if (!skip_varlen(d, end, pos, &len) || len > end - pos) return 0;
      pos += len;
      // The track counts as ended after this event's own payload; bytes behind it are not looked
      // at.
      if (type == 0x2F) return pos;
      // A meta event, like the exclusive events below, cancels the running status, so a data byte
      // directly after it is refused.
      running = 0;
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t len = 0;
      if (!skip_varlen(d, end, pos, &len) || len > end - pos) return 0;
      pos += len;
      running = 0;
    } else if (status >= 0xF0) {
      return 0;  // system messages do not belong in a file
    } else {
      int kind = status & 0xF0;
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
      // messages two.
      size_t bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (bytes > end - pos) return 0;
      for (size_t i = 0; i < bytes; i++) {
        // A set top bit marks a status byte, so the event was cut short.
        if (d[pos + i] & 0x80) return 0;
      }
      pos += bytes;
      running = status;
    }
  }
  return 0;
}

// The track lengths up to their end-of-track events; false when a track is
// damaged.
bool midi_tracks(const uint8_t* d, size_t size, std::string* why, std::vector<std::pair<size_t, size_t>>* tracks) {
  // 14 bytes are the tag, the length and the three 16-bit fields read below; this also keeps size
  // - 8 from wrapping.
  if (size < 14 || std::memcmp(d, "MThd", 4) != 0) return fail(why, "not a MIDI file");
  uint32_t header = be32(d + 4);
  if (header < 6 || header > size - 8) return fail(why, "MIDI header damaged");
  uint32_t format = be16(d + 8), count = be16(d + 10);
  // Read as signed because a set top bit means timing in SMPTE frames rather than ticks per
  // quarter note. That form and zero are both refused.
  int division = static_cast<int16_t>(be16(d + 12));
  if (format > 2) return fail(why, "MIDI format not supported");
  if (count < 1 || count > 32) return fail(why, "MIDI track count out of range");
  if (division <= 0) return fail(why, "MIDI time division not supported");
  // Skips the stored header length, which may be above six. From here on pos never exceeds size,
  // so size - pos cannot wrap.
  size_t pos = 8 + header;
  for (uint32_t t = 0; t < count; t++) {
    if (size - pos < 8 || std::memcmp(d + pos, "MTrk", 4) != 0) return fail(why, "MIDI track missing");
    uint32_t len = be32(d + pos + 4);
    pos += 8;
    if (len > size - pos) return fail(why, "MIDI track runs past the end");
    size_t end = check_track(d, pos, pos + len);
    if (end == 0) return fail(why, "MIDI track damaged");
    // Stores where the events start and their length through end-of-track, which may be shorter
    // than the stored len.
    if (tracks) tracks->push_back({pos, end - pos});
    // Steps by the stored length, not by the end found, as the next track starts there.
    pos += len;
  }
  return true;
}

}  // namespace

bool read_sound_file(const char* name, std::vector<uint8_t>& out) {
  out.clear();
  PACKFILE* f = data::archive_pack_fopen(name, "rb");
  if (!f) return false;
  uint8_t buf[16384];
  bool ok = true;
  for (;;) {
    long n = pack_fread(buf, sizeof buf, f);
    if (n <= 0) break;
    // Tested before the insert, so `out` never grows beyond the limit.
    if (out.size() + static_cast<size_t>(n) > kMaxSoundFileBytes) {
      base::debug_warning("Sound file '%s' cannot be played: larger than %zu MiB", name, kMaxSoundFileBytes >> 20);
      ok = false;
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  pack_fclose(f);
  // Callers find `out` empty after every failure, including a file dropped halfway for its size.
  if (!ok || out.empty()) {
    out.clear();
    return false;
  }
  return true;
}

// Can be called again on the same object: whatever it held is released first, which makes earlier
// data() pointers invalid.
bool SoundFileBytes::open(const char* name, std::string* why) {
  close();
  if (why) why->clear();
  int64_t length = 0;
  FILE* f = data::archive_open_packed(name, &length);
  if (!f) return false;
  // The stream stands at the first byte of the sound, which for an archive member lies somewhere
  // inside the larger file.
  const int64_t start = ftello(f);
  bool ok = false;
  if (length <= 0) {
    fail(why, "the file is empty");
  } else if (length > INT_MAX) {
    fail(why, "longer than 2 GiB");
  } else if (start >= 0) {
    // The mapping starts on a page border; the bytes start where the file does.
    const long page = sysconf(_SC_PAGESIZE);
    // With 4096-byte pages and start 10000, lead is 10000 % 4096 = 1808: the mapping begins at
    // 8192 and data_ points 1808 bytes into it.
    const int64_t lead = page > 0 ? start % page : 0;
    const size_t span = static_cast<size_t>(lead + length);
    void* m = mmap(nullptr, span, PROT_READ, MAP_PRIVATE, fileno(f), static_cast<off_t>(start - lead));
    if (m != MAP_FAILED) {
      madvise(m, span, MADV_SEQUENTIAL);
      // Unmapping needs the page-aligned address and the full span, so both are kept apart from
      // data_ and size_.
      map_ = m;
      map_length_ = span;
      data_ = static_cast<const uint8_t*>(m) + lead;
      size_ = static_cast<size_t>(length);
      ok = true;
    } else {
      // Not a file that maps (a pipe, an odd file system): read it whole.
      try {
        // length is above zero here, so a copy_ still empty afterwards means the allocation
        // failed; the tests below rely on that.
        copy_.resize(static_cast<size_t>(length));
      } catch (const std::bad_alloc&) {
        fail(why, "out of memory");
      }
      // Neither ftello nor mmap moved the stream, so reading starts at the sound's first byte.
      if (!copy_.empty() && std::fread(copy_.data(), 1, copy_.size(), f) == copy_.size()) {
        data_ = copy_.data();
        size_ = copy_.size();
        ok = true;
      } else if (!copy_.empty()) {
        fail(why, "the file cannot be read");
      }
    }
  }
  // A mapping stays valid after its file is closed, so no handle has to be kept.
  std::fclose(f);
  // Also releases a partly read copy_; the reason in why is left alone.
  if (!ok) close();
  return ok;
}

void SoundFileBytes::close() {
  if (map_) munmap(map_, map_length_);
  map_ = nullptr;
  map_length_ = 0;
  data_ = nullptr;
  size_ = 0;
  copy_.clear();
  // clear() keeps the capacity, which would hold on to the memory of a long file.
  copy_.shrink_to_fit();
}

// Gathers the PCM of all blocks into one buffer and creates the sample at the end, once the total
// length is known. Any damaged block refuses the whole file.
SAMPLE* read_voc(const uint8_t* d, size_t size, std::string* why) {
  static const char kSignature[] = "Creative Voice File\x1A";
  // Compares 20 bytes: 19 letters and spaces and the 0x1A, without the literal's closing NUL.
  if (size < 26 || std::memcmp(d, kSignature, 20) != 0) return fail(why, "not a voice file"), nullptr;
  size_t pos = le16(d + 20);
  if (pos < 26 || pos > size) return fail(why, "voice file data offset outside the file"), nullptr;
  int rate = 0, bits = 0, channels = 0;
  int pending_channels = 0, pending_rate = 0;  // from an extended block
  std::vector<uint8_t> pcm;                    // in the file's own form
  // The first block with sound or silence fixes the format, and bits == 0 means none is fixed yet.
  // Later blocks must match it exactly, because a sample has a single rate, width and channel
  // count.
  auto set_format = [&](int r, int b, int c) {
    if (r < 1 || r > 192000) return false;
    if (bits == 0) {
      rate = r;
      bits = b;
      channels = c;
      return true;
    }
    return r == rate && b == bits && c == channels;
  };
  while (pos < size) {
    int type = d[pos];
    // The terminator is a lone byte with no length, so it has to be tested before the four-byte
    // block header is demanded.
    if (type == 0) break;
    if (size - pos < 4) return fail(why, "voice file block header cut short"), nullptr;
    size_t len = le24(d + pos + 1);
    pos += 4;
    if (len > size - pos) return fail(why, "voice file block runs past the end"), nullptr;
    const uint8_t* b = d + pos;
    switch (type) {
      case 1: {  // sound data
        if (len < 2) return fail(why, "voice file sound block too short"), nullptr;
        // The divisor is 1..256, never zero. A byte of 165 gives 1000000 / 91 = 10989 Hz.
        int r = 1000000 / (256 - b[0]);
        int c = 1;
        // An extended block overrides this block's own rate byte and is used up by it.
        if (pending_channels) {
          r = pending_rate;
          c = pending_channels;
          pending_channels = 0;
        }
        int codec = b[1];
        if (codec != 0 && codec != 4) return fail(why, "voice file codec not supported"), nullptr;
        if (!set_format(r, codec == 4 ? 16 : 8, c)) return fail(why, "voice file format out of range"), nullptr;
        pcm.insert(pcm.end(), b + 2, b + len);
        break;
      }
      case 2:  // more sound data in the same format
        if (bits == 0) return fail(why, "voice file continues sound it never started"), nullptr;
        pcm.insert(pcm.end(), b, b + len);
        break;
      case 3: {  // silence
        if (len < 3) return fail(why, "voice file silence block too short"), nullptr;
        // The count is stored less one: 0 means one frame, 65535 means 65536.
        size_t frames = le16(b) + 1;
        // Silence before any sound fixes the format as 8-bit mono at its own rate. Later silence
        // takes the format already set and ignores its rate byte.
        if (bits == 0 && !set_format(1000000 / (256 - b[2]), 8, 1)) {
          return fail(why, "voice file sample rate out of range"), nullptr;
        }
        size_t bytes = frames * static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
        // Silence is the one block that grows far beyond its size in the file: three bytes can ask
        // for 65536 frames, so the total needs a limit here.
        if (pcm.size() + bytes > kMaxSoundFileBytes) return fail(why, "voice file too long"), nullptr;
        if (bits == 16) {
          pcm.insert(pcm.end(), bytes, 0);
        } else {
          // 8-bit samples are unsigned with their middle at 0x80; the signed 16-bit ones above
          // rest at 0.
          pcm.insert(pcm.end(), bytes, 0x80);
        }
        break;
      }
      case 8: {  // extended: the next sound block's rate and channels
        if (len < 4) return fail(why, "voice file extended block too short"), nullptr;
        int c = b[3] ? 2 : 1;
        uint32_t tc = le16(b);
        pending_channels = c;
        // The stored value covers both channels together, hence the division by c: 60416 leaves
        // 5120, which is 50000 Hz in mono and 25000 Hz in stereo. The value is at most 65535, so
        // the divisor is at least 1.
        pending_rate = static_cast<int>(256000000L / ((65536L - static_cast<long>(tc)) * c));
        break;
      }
      case 9: {  // new-style sound data
        if (len < 12) return fail(why, "voice file sound block too short"), nullptr;
        uint32_t r = le32(b);
        int bb = b[4], c = b[5];
        uint32_t codec = le16(b + 6);
        if (!((codec == 0 && bb == 8) || (codec == 4 && bb == 16)) || (c != 1 && c != 2)) {
          return fail(why, "voice file codec not supported"), nullptr;
        }
        // The upper limit is tested while r is unsigned; the cast to int could make a huge rate
        // negative.
        if (r > 192000 || !set_format(static_cast<int>(r), bb, c)) {
          return fail(why, "voice file format out of range"), nullptr;
        }
        pcm.insert(pcm.end(), b + 12, b + len);
        break;
      }
      default:  // markers, text, repeats: nothing to hear
        break;
    }
    pos += len;
  }
  if (bits == 0 || rate <= 0) return fail(why, "voice file holds no sound"), nullptr;
  const size_t frame_bytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
  // Rounds down, so an incomplete last frame is dropped.
  const size_t frames = pcm.size() / frame_bytes;
  if (frames == 0) return fail(why, "voice file holds no sound"), nullptr;
  SAMPLE* s = create_sample(bits, channels == 2 ? TRUE : FALSE, rate, static_cast<int>(frames));
  if (!s) return fail(why, "out of memory"), nullptr;
  if (bits == 8) {
    std::memcpy(s->data, pcm.data(), frames * frame_bytes);
  } else {
    // The library's 16-bit samples are unsigned.
    auto* out = static_cast<uint16_t*>(s->data);
    for (size_t i = 0; i < frames * static_cast<size_t>(channels); i++) {
      // Flipping the top bit moves signed to unsigned: 0 becomes 0x8000 and -32768 becomes 0.
      out[i] = static_cast<uint16_t>(le16(pcm.data() + 2 * i) ^ 0x8000);
    }
  }
  return s;
}

bool find_wav_layout(const uint8_t* d, size_t size, WavLayout* out, std::string* why) {
  if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
    return fail(why, "not a WAVE file");
  }
  // The format chunk and the first data chunk after it are what count.
  size_t pos = 12;
  bool have_format = false;
  // Filled here and copied to *out only on success, so a refused file leaves the caller's layout
  // as it was.
  WavLayout w;
  while (pos + 8 <= size) {
    const uint8_t* c = d + pos;
    size_t len = le32(c + 4);
    size_t body = pos + 8;
    size_t avail = size - body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (len < 16 || len > avail) return fail(why, "WAVE format chunk damaged");
      uint32_t format = le16(c + 8), channels = le16(c + 10), rate = le32(c + 12), bits = le16(c + 22);
      if (format != 1) return fail(why, "WAVE file not PCM");
      if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return fail(why, "WAVE format not supported");
      if (rate < 1 || rate > 192000) return fail(why, "WAVE sample rate out of range");
      w.channels = static_cast<int>(channels);
      w.bits = static_cast<int>(bits);
      w.rate = static_cast<int>(rate);
      // A further format chunk ahead of the data replaces the earlier one.
      w.format_chunk = pos;
      have_format = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!have_format) return fail(why, "WAVE data before its format");
      const size_t frame = static_cast<size_t>(w.channels * w.bits / 8);
      // Cuts to the bytes present, then to whole frames: 1003 bytes of 16-bit stereo become 1000.
      size_t n = std::min(len, avail) / frame * frame;
      if (n == 0) return fail(why, "WAVE file holds no sound");
      w.data = body;
      w.data_bytes = n;
      *out = w;
      return true;
    }
    // Only the data chunk may claim too much; any other chunk that does ends the search.
    if (len > avail) break;
    // Chunks are padded to an even length, so a body of 5 bytes advances by 6. That can put pos
    // one past size, which the loop condition catches.
    pos = body + len + (len & 1);
  }
  return fail(why, have_format ? "WAVE file holds no sound" : "WAVE file has no format");
}

SAMPLE* read_wav(const uint8_t* d, size_t size, std::string* why) {
  WavLayout w;
  if (!find_wav_layout(d, size, &w, why)) return nullptr;
  // The library reads the format chunk and the first data chunk after it;
  // a copy with only those two, every length true, is what it is given.
  std::vector<uint8_t> fixed(d, d + 12);
  // Takes the chunk header and the 16 bytes of PCM fields, leaving out any extension.
  fixed.insert(fixed.end(), d + w.format_chunk, d + w.format_chunk + 8 + 16);
  // fixed holds 36 bytes now, so these indexes are 16 to 19, the format chunk's length. It must
  // say 16 even if the source chunk was longer, or the data tag would be taken for format bytes.
  fixed[fixed.size() - 16 - 4] = 16;
  fixed[fixed.size() - 16 - 3] = fixed[fixed.size() - 16 - 2] = fixed[fixed.size() - 16 - 1] = 0;
  const size_t n = w.data_bytes;
  fixed.insert(fixed.end(), {'d', 'a', 't', 'a'});
  const uint8_t l[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                        static_cast<uint8_t>(n >> 24)};
  fixed.insert(fixed.end(), l, l + 4);
  fixed.insert(fixed.end(), d + w.data, d + w.data + n);
  return load_from_bytes(fixed, load_wav_pf, "WAVE file not loaded", why);
}

bool check_midi(const uint8_t* d, size_t size, std::string* why) { return midi_tracks(d, size, why, nullptr); }

MIDI* read_midi(const uint8_t* d, size_t size, std::string* why) {
  std::vector<std::pair<size_t, size_t>> tracks;
  if (!midi_tracks(d, size, why, &tracks)) return nullptr;
  // The library reads a header of six bytes, whatever its stored length, and
  // plays a track to the end of its length, whatever follows the end-of-track
  // event: it gets a plain header and each track ending there.
  std::vector<uint8_t> fixed = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  // Format, track count and time division. The count stays right because midi_tracks gives one
  // entry for each track counted.
  fixed.insert(fixed.end(), d + 8, d + 14);
  for (const auto& t : tracks) {
    const uint8_t head[8] = {'M', 'T', 'r', 'k', static_cast<uint8_t>(t.second >> 24), static_cast<uint8_t>(t.second >> 16),
                             static_cast<uint8_t>(t.second >> 8), static_cast<uint8_t>(t.second)};
    fixed.insert(fixed.end(), head, head + 8);
    fixed.insert(fixed.end(), d + t.first, d + t.first + t.second);
  }
  return load_from_bytes(fixed, load_midi_pf, "MIDI file not loaded", why);
}

}  // namespace audio
