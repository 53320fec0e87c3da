#include "audio/mp3_player.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "audio/mpeg_frame.h"

namespace audio {

using audio::DecodeResult;

namespace {

constexpr size_t kScanWindow = 0x7000;     // bytes searched for the first frame
constexpr size_t kResyncLimit = 16384;     // bytes searched after a bad frame
constexpr size_t kXingPiece = 1792;        // input piece when the frame size varies

int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// A window of bytes the frame logic reads: frames are decoded from `pos` on
// and never beyond `end`.
struct Source {
  const uint8_t* data;
  size_t end;
};

// Decodes one frame from src at pos into s.scratch. The decoder is fed whole
// frames when the bytes at the feeding point start with a valid header (so it
// never holds frames of its own beyond the one decoded), else pieces of the
// usual frame size (1792 bytes with a Xing record, whose frames vary), never
// past the source's end. *fed is the input count.
DecodeResult decode_step(Mp3Stream& s, const Source& src, size_t pos, size_t* fed, int* pcm,
                         size_t max_feed = SIZE_MAX) {
  *fed = 0;
  DecodeResult r = s.decoder->decode(nullptr, 0, s.scratch, pcm);
  while (r == DecodeResult::kNeedMore) {
    size_t at = pos + *fed;
    if (at >= src.end || *fed >= max_feed) return DecodeResult::kNeedMore;
    size_t piece = s.xing ? kXingPiece : static_cast<size_t>(std::max(s.frame_size, 4));
    if (audio::header_valid_at(src.data, src.end, at)) {
      piece = static_cast<size_t>(audio::frame_bytes(audio::header_word(src.data + at)));
    }
    size_t n = std::min(piece, src.end - at);
    r = s.decoder->decode(src.data + at, n, s.scratch, pcm);
    *fed += n;
  }
  if (r == DecodeResult::kError) return r;
  if (!audio::header_valid(s.decoder->header()) || s.decoder->frame_size() < 1) return DecodeResult::kError;
  return DecodeResult::kFrame;
}

// A frame decoded at pos is believed when the data ends right after it or a
// valid header follows it.
bool frame_confirmed(const Mp3Stream& s, const Source& src, size_t pos) {
  size_t next = pos + static_cast<size_t>(s.decoder->frame_size()) + 4;
  return next >= src.end || audio::header_valid_at(src.data, src.end, next);
}

// Decodes at pos with a fresh decoder; true when the frame is believed. The
// candidate must decode from its own bytes, so a false sync costs one frame's
// feed, not the rest of the data.
bool try_frame_at(Mp3Stream& s, const Source& src, size_t pos, size_t* fed, int* pcm) {
  if (!audio::header_valid_at(src.data, src.end, pos)) return false;
  if (!s.decoder->reset()) return false;
  size_t own = static_cast<size_t>(audio::frame_bytes(audio::header_word(src.data + pos)));
  return decode_step(s, src, pos, fed, pcm, own) == DecodeResult::kFrame && frame_confirmed(s, src, pos);
}

// The first frame: the first offset in the window where a frame decodes and
// is confirmed.
bool find_first_frame(Mp3Stream& s, const Source& window, size_t* offset, int* pcm) {
  for (size_t at = 0; at + 4 <= window.end; at++) {
    size_t fed;
    if (try_frame_at(s, window, at, &fed, pcm)) {
      *offset = at;
      return true;
    }
  }
  return false;
}

uint32_t be32(const uint8_t* p) { return audio::header_word(p); }

// Reads the Xing header of the first frame at data[0..end). Every field must
// lie inside the data; counts that do not fit an int are not believed.
std::unique_ptr<Xing> read_xing(const uint8_t* frame, size_t end) {
  size_t at = static_cast<size_t>(audio::xing_offset(audio::header_word(frame)));
  auto need = [&](size_t n) { return at <= end && end - at >= n; };
  if (!need(8) || std::memcmp(frame + at, "Xing", 4) != 0) return nullptr;
  std::unique_ptr<Xing> x(new (std::nothrow) Xing{});
  if (!x) return nullptr;
  uint32_t flags = be32(frame + at + 4);
  at += 8;
  x->flags = static_cast<int32_t>(flags & 15);
  x->quality = -1;
  if (flags & 1) {
    if (!need(4)) return nullptr;
    uint32_t v = be32(frame + at);
    at += 4;
    if (v == 0 || v > INT32_MAX) x->flags &= ~1;
    else x->frame_count = static_cast<int32_t>(v);
  }
  if (flags & 2) {
    if (!need(4)) return nullptr;
    uint32_t v = be32(frame + at);
    at += 4;
    if (v > INT32_MAX) x->flags &= ~2;
    else x->byte_count = static_cast<int32_t>(v);
  }
  if (flags & 4) {
    if (!need(100)) return nullptr;
    std::memcpy(x->toc, frame + at, 100);
    at += 100;
  }
  if (flags & 8) {
    if (!need(4)) return nullptr;
    x->quality = static_cast<int32_t>(be32(frame + at) & 0x7fffffff);
  }
  return x;
}

// Fills the format fields from the first frame the decoder has just decoded.
bool take_format(Mp3Stream& s, int pcm) {
  uint32_t h = s.decoder->header();
  s.layer = audio::layer(h);
  if (s.layer < 1) s.layer = -1;
  if ((s.layer != 2 && s.layer != 3) || s.decoder->frame_size() <= 0) return false;
  s.frequency = audio::frequency(h);
  s.stereo = !audio::is_mono(h);
  s.bits = 16;
  int channels = s.stereo ? 2 : 1;
  s.pcm_bytes_per_frame = pcm > 0 ? pcm : audio::samples_per_frame(h) * 2 * channels;
  s.frame_size = s.decoder->frame_size() + 4;
  s.bit_rate = audio::bitrate_kbps(h) * 1000;
  return s.frequency > 0;
}

int start_stream(Mp3Stream& s, int buffer_bytes, int volume, int pan, int speed) {
  if (s.stream) return 0;
  if (s.pcm_bytes_per_frame <= 0 || buffer_bytes < s.pcm_bytes_per_frame) return -1;
  s.frames_per_buffer = buffer_bytes / s.pcm_bytes_per_frame;
  int channels = s.stereo ? 2 : 1;
  int samples = s.frames_per_buffer * s.pcm_bytes_per_frame / channels / 2;
  s.stream = play_audio_stream(samples, s.bits, s.stereo ? TRUE : FALSE, s.frequency, clamp_int(volume, 0, 255),
                               clamp_int(pan, 0, 255));
  if (!s.stream) return -1;
  if (speed != 1000) adjust_sample(s.stream->samp, clamp_int(volume, 0, 255), clamp_int(pan, 0, 255),
                                   std::max(speed, 1), TRUE);
  s.end_countdown = 0;
  return 0;
}

void stop_stream(Mp3Stream& s) {
  if (s.stream) stop_audio_stream(s.stream);
  s.stream = nullptr;
}

size_t buffer_bytes(const Mp3Stream& s) {
  return static_cast<size_t>(s.frames_per_buffer) * static_cast<size_t>(s.pcm_bytes_per_frame);
}

// Hands the buffer to the stream: the first `filled` bytes hold samples
// already made unsigned by copy_frame, the rest is silence.
void hand_over(Mp3Stream& s, uint8_t* buf, size_t filled) {
  uint16_t* w = reinterpret_cast<uint16_t*>(buf);
  std::fill(w + filled / 2, w + buffer_bytes(s) / 2, static_cast<uint16_t>(0x8000));
  free_audio_stream_buffer(s.stream);
}

// Steps 1-2 of a poll: a buffer to fill, or the silent tail after the end.
// Returns 2 to go on decoding into *buf, else the poll's result.
int begin_poll(Mp3Stream& s, bool loop, uint8_t** buf) {
  if (!s.stream) return -1;
  *buf = static_cast<uint8_t*>(get_audio_stream_buffer(s.stream));
  if (!*buf) return 0;
  if (s.end_countdown > 0 && !loop) {
    hand_over(s, *buf, 0);
    if (--s.end_countdown == 0) {
      stop_stream(s);
      return 1;
    }
    return 0;
  }
  return 2;
}

void copy_frame(Mp3Stream& s, uint8_t* buf, size_t* out, int pcm) {
  // A frame that decodes to more than its share (a later frame in another
  // format) is cut at the buffer's end.
  size_t room = buffer_bytes(s) - *out;
  size_t n = std::min(static_cast<size_t>(std::max(pcm, 0)), room) & ~size_t{1};
  // The decoder gives signed samples; the audio stream takes unsigned ones.
  uint16_t* to = reinterpret_cast<uint16_t*>(buf + *out);
  const uint16_t* from = reinterpret_cast<const uint16_t*>(s.scratch);
  for (size_t i = 0; i < n / 2; i++) to[i] = static_cast<uint16_t>(from[i] ^ 0x8000);
  *out += n;
}

int ms_of_frames(const Mp3Stream& s, int64_t frames) {
  int channels = s.stereo ? 2 : 1;
  if (s.frequency <= 0) return 0;
  double ms = static_cast<double>(frames) * s.pcm_bytes_per_frame / (2.0 * channels) / s.frequency * 1000.0;
  return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// The frame at or before `ms`: the last one whose position (ms_of_frames)
// is not past it. Whole frames are counted in PCM bytes, so seeks, positions
// and lengths all measure the same frames; a truncated milliseconds-per-frame
// would lose a fraction of a millisecond a frame.
int64_t frame_at_ms(const Mp3Stream& s, int64_t ms) {
  const int64_t bytes_per_second = 2 * (s.stereo ? 2 : 1) * static_cast<int64_t>(s.frequency);
  if (s.pcm_bytes_per_frame <= 0 || bytes_per_second <= 0) return -1;
  if (ms < 0) return -1;
  return ms * bytes_per_second / (static_cast<int64_t>(s.pcm_bytes_per_frame) * 1000);
}

void rewind_fields(Mp3MemoryPlayer* p) {
  p->read = 0;
  p->current_frame = 0;
  p->s.reset_decoder = true;
}

// The forward search after a bad frame, from p->read: at most 16384 positions
// (without loop no further than the data's end; with loop it wraps to the
// first frame). On success the frame found has been decoded.
bool resync_memory(Mp3MemoryPlayer* p, size_t* fed, int* pcm) {
  Source src{p->first_frame, p->data_length};
  size_t limit = kResyncLimit;
  if (!p->loop) limit = std::min(limit, p->data_length - std::min(p->read, p->data_length));
  for (size_t tried = 0; tried < limit; tried++) {
    if (p->read >= p->data_length) {
      if (!p->loop) return false;
      p->read = 0;
      p->current_frame = 0;
    }
    if (try_frame_at(p->s, src, p->read, fed, pcm)) return true;
    p->read++;
  }
  return false;
}

}  // namespace

int mp3_ms_per_frame(const Mp3Stream& s) { return ms_of_frames(s, 1); }

int64_t mp3_xing_lookup(const Xing& x, int64_t data_length, int frame) {
  if ((x.flags & 5) != 5 || frame < 0 || frame >= x.frame_count || data_length <= 0) return -1;
  int64_t v[100];
  for (int j = 0; j < 100; j++) v[j] = static_cast<int64_t>(x.toc[j]) * x.frame_count / 256;
  int i = 0;
  while (i < 100 && v[i] < frame) i++;
  if (i == 100) return data_length;
  int64_t lo = i * data_length / 100;
  int64_t hi, w;
  if (i < 99) {
    hi = (i + 1) * data_length / 100;
    w = v[i + 1];
  } else {
    hi = data_length - 1;
    w = static_cast<int64_t>(x.frame_count) - 1;
  }
  // The table is read from the entry at or above the frame, so the result
  // steps back from lo; a table that is not rising can point anywhere, hence
  // the clamp to the data.
  int64_t r = w == v[i] ? lo : lo + (frame - v[i]) * (hi - lo) / (w - v[i]);
  return std::min(std::max<int64_t>(r, 0), data_length);
}

// ---- memory variant ----

Mp3MemoryPlayer* mp3_player_create(const uint8_t* data, int length) {
  if (!data || length <= 0) return nullptr;
  size_t len = static_cast<size_t>(length);
  size_t skip = 0;
  int id3v1 = 0;
  if (len >= 128 && std::memcmp(data + len - 128, "TAG", 3) == 0) {
    id3v1 = 128;
    len -= 128;
  }
  if (len >= 10 && std::memcmp(data, "ID3", 3) == 0) {
    // Tag sizes are 28-bit "syncsafe" numbers: seven bits in each byte.
    size_t size = (static_cast<size_t>(data[6] & 0x7f) << 21) | (static_cast<size_t>(data[7] & 0x7f) << 14) |
                  (static_cast<size_t>(data[8] & 0x7f) << 7) | (data[9] & 0x7f);
    size += (data[5] & 0x10) ? 20 : 10;
    if (size >= len) return nullptr;
    skip = size;
  }
  std::unique_ptr<Mp3MemoryPlayer> p(new (std::nothrow) Mp3MemoryPlayer);
  if (!p) return nullptr;
  p->s.decoder = audio::Decoder::create();
  if (!p->s.decoder) return nullptr;
  const uint8_t* base = data + skip;
  size_t rest = len - skip;
  Source window{base, std::min(rest, kScanWindow)};
  size_t offset = 0;
  int pcm = 0;
  if (!find_first_frame(p->s, window, &offset, &pcm) || !take_format(p->s, pcm)) return nullptr;
  p->first_frame = base + offset;
  p->skipped = skip + offset;
  p->id3v1_length = id3v1;
  p->data_length = rest - offset;
  p->read = 0;
  p->current_frame = 0;
  p->s.reset_decoder = true;  // the first poll starts a fresh decoder at the first frame
  p->s.xing = read_xing(p->first_frame, std::min(p->data_length, static_cast<size_t>(p->s.frame_size)));
  if (p->s.xing && (p->s.xing->flags & 1)) {
    p->s.total_frames = p->s.xing->frame_count;
  } else {
    p->s.total_frames = static_cast<int>(std::min<size_t>(p->data_length / p->s.frame_size, INT_MAX));
  }
  return p.release();
}

int mp3_player_start(Mp3MemoryPlayer* p, int buffer_bytes, int volume, int pan, int speed, int loop) {
  if (!p) return -1;
  if (p->s.stream) return 0;
  int r = start_stream(p->s, buffer_bytes, volume, pan, speed);
  if (r == 0) p->loop = loop != 0;
  return r;
}

int mp3_player_play(Mp3MemoryPlayer* p, int buffer_bytes, int volume, int pan) {
  return mp3_player_start(p, buffer_bytes, volume, pan, 1000, 0);
}

int mp3_player_poll(Mp3MemoryPlayer* p) {
  if (!p) return -1;
  Mp3Stream& s = p->s;
  uint8_t* buf = nullptr;
  int r0 = begin_poll(s, p->loop, &buf);
  if (r0 != 2) return r0;
  if (s.reset_decoder) {
    s.end_countdown = 0;
    s.reset_decoder = false;
    if (!s.decoder->reset()) {
      hand_over(s, buf, 0);
      stop_stream(s);
      rewind_fields(p);
      return -2;
    }
  }
  Source src{p->first_frame, p->data_length};
  size_t out = 0;
  for (int frames = 0; frames < s.frames_per_buffer;) {
    if (p->read >= p->data_length) {
      rewind_fields(p);
      if (!p->loop) {
        hand_over(s, buf, out);
        s.end_countdown = 2;
        return 0;
      }
      // Looping goes on with the same decoder, so the join has no gap.
      s.reset_decoder = false;
    }
    size_t fed = 0;
    int pcm = 0;
    DecodeResult r = decode_step(s, src, p->read, &fed, &pcm);
    if (r == DecodeResult::kNeedMore) {
      p->read = p->data_length;  // the data is used up
      if (!p->loop) continue;
      p->read = 0;
      p->current_frame = 0;
      r = decode_step(s, src, 0, &fed, &pcm);
      if (r == DecodeResult::kNeedMore) r = DecodeResult::kError;  // not one whole frame in the data
    }
    if (r == DecodeResult::kError && !resync_memory(p, &fed, &pcm)) {
      hand_over(s, buf, out);
      stop_stream(s);
      rewind_fields(p);
      return -2;
    }
    copy_frame(s, buf, &out, pcm);
    frames++;
    p->current_frame++;
    p->read += fed;
  }
  hand_over(s, buf, out);
  if (p->read >= p->data_length) {
    rewind_fields(p);
    if (!p->loop) s.end_countdown = 2;
  }
  return 0;
}

void mp3_player_stop(Mp3MemoryPlayer* p) {
  if (p) stop_stream(p->s);
}

void mp3_player_rewind(Mp3MemoryPlayer* p) {
  if (p) rewind_fields(p);
}

void mp3_player_seek_ms(Mp3MemoryPlayer* p, int ms) {
  if (!p) return;
  const int64_t at = frame_at_ms(p->s, ms);
  if (at < 0 || at >= p->s.total_frames) return;
  const int frame = static_cast<int>(at);
  int64_t offset = p->s.xing ? mp3_xing_lookup(*p->s.xing, static_cast<int64_t>(p->data_length), frame) : -1;
  if (offset < 0) offset = static_cast<int64_t>(frame) * p->s.frame_size;
  p->read = static_cast<size_t>(std::min<int64_t>(offset, static_cast<int64_t>(p->data_length)));
  p->current_frame = frame;
  p->s.reset_decoder = true;
}

void mp3_player_set_params(Mp3MemoryPlayer* p, int volume, int pan, int speed, int loop) {
  if (!p || !p->s.stream) return;
  adjust_sample(p->s.stream->samp, clamp_int(volume, 0, 255), clamp_int(pan, 0, 255), std::max(speed, 1), TRUE);
  p->loop = loop != 0;
}

// The frame count is an estimate (the first frame's size, or the Xing
// record's count); the position never passes the length it gives.
int mp3_player_position_ms(const Mp3MemoryPlayer* p) {
  return p ? ms_of_frames(p->s, std::min(p->current_frame, std::max(p->s.total_frames, 0))) : 0;
}

int mp3_player_length_ms(const Mp3MemoryPlayer* p) { return p ? ms_of_frames(p->s, p->s.total_frames) : 0; }

AUDIOSTREAM* mp3_player_audio_stream(const Mp3MemoryPlayer* p) { return p ? p->s.stream : nullptr; }

void mp3_player_destroy(Mp3MemoryPlayer* p) {
  if (!p) return;
  stop_stream(p->s);
  delete p;
}

// ---- feed variant ----

namespace {

uint8_t* active_chunk(Mp3FeedPlayer* p) { return p->active == 1 ? p->chunk_a.get() : p->chunk_b.get(); }
uint8_t* inactive_chunk(Mp3FeedPlayer* p) { return p->active == 1 ? p->chunk_b.get() : p->chunk_a.get(); }

// While waiting for the next chunk the active chunk alone is read (to the
// last count once it is the last); else the work buffer, the active chunk
// followed by the next one.
Source feed_source(Mp3FeedPlayer* p) {
  size_t chunk = static_cast<size_t>(p->chunk_size);
  if (p->next_chunk) return {active_chunk(p), p->last_count >= 0 ? static_cast<size_t>(p->last_count) : chunk};
  return {p->work.get(), chunk + (p->last_count >= 0 ? static_cast<size_t>(p->last_count) : chunk)};
}

bool resync_feed(Mp3FeedPlayer* p, const Source& src, size_t* fed, int* pcm) {
  for (size_t tried = 0; tried < kResyncLimit && p->read < src.end; tried++) {
    if (try_frame_at(p->s, src, p->read, fed, pcm)) return true;
    p->read++;
  }
  return false;
}

}  // namespace

Mp3FeedPlayer* mp3_feed_create(const uint8_t* chunk, int chunk_size, int last) {
  if (!chunk || chunk_size <= 0 || chunk_size > INT_MAX / 2) return nullptr;
  std::unique_ptr<Mp3FeedPlayer> p(new (std::nothrow) Mp3FeedPlayer);
  if (!p) return nullptr;
  size_t size = static_cast<size_t>(chunk_size);
  p->chunk_a.reset(new (std::nothrow) uint8_t[size]);
  p->chunk_b.reset(new (std::nothrow) uint8_t[size]);
  p->work.reset(new (std::nothrow) uint8_t[2 * size]);
  p->s.decoder = audio::Decoder::create();
  if (!p->chunk_a || !p->chunk_b || !p->work || !p->s.decoder) return nullptr;
  std::memcpy(p->chunk_a.get(), chunk, size);
  Source window{p->chunk_a.get(), std::min(size, kScanWindow)};
  size_t offset = 0;
  int pcm = 0;
  if (!find_first_frame(p->s, window, &offset, &pcm) || !take_format(p->s, pcm)) return nullptr;
  p->chunk_size = chunk_size;
  p->read = offset;
  p->first_offset = offset;
  p->active = 1;
  p->next_chunk = true;
  p->last_count = last ? chunk_size : -1;
  p->frames_decoded = 0;
  p->bytes_consumed = static_cast<int64_t>(offset);
  p->s.reset_decoder = true;
  p->s.xing = read_xing(p->chunk_a.get() + offset, std::min(size - offset, static_cast<size_t>(p->s.frame_size)));
  p->s.total_frames = p->s.xing && (p->s.xing->flags & 1) ? p->s.xing->frame_count : -1;
  return p.release();
}

int mp3_feed_play(Mp3FeedPlayer* p, int buffer_bytes, int volume, int pan) {
  if (!p) return -1;
  // The owner sizes the buffer from its chunk, which for a file shorter than
  // one frame's PCM is too small to hold a frame: such a buffer holds one.
  return start_stream(p->s, std::max(buffer_bytes, p->s.pcm_bytes_per_frame), volume, pan, 1000);
}

uint8_t* mp3_feed_next_buffer(Mp3FeedPlayer* p) {
  if (!p || !p->next_chunk || p->last_count >= 0) return nullptr;
  return inactive_chunk(p);
}

void mp3_feed_buffer_filled(Mp3FeedPlayer* p, int bytes) {
  if (!p || !p->next_chunk || p->last_count >= 0) return;
  p->next_chunk = false;
  p->last_count = bytes == -1 ? -1 : clamp_int(bytes, 0, p->chunk_size);
  size_t chunk = static_cast<size_t>(p->chunk_size);
  std::memcpy(p->work.get(), active_chunk(p), chunk);
  std::memcpy(p->work.get() + chunk, inactive_chunk(p), chunk);
}

int mp3_feed_poll(Mp3FeedPlayer* p) {
  if (!p) return -1;
  Mp3Stream& s = p->s;
  uint8_t* buf = nullptr;
  int r0 = begin_poll(s, false, &buf);
  if (r0 != 2) return r0;
  if (s.reset_decoder) {
    s.reset_decoder = false;
    if (!s.decoder->reset()) {
      hand_over(s, buf, 0);
      stop_stream(s);
      return -2;
    }
  }
  const bool from_work = !p->next_chunk;
  Source src = feed_source(p);
  size_t out = 0;
  bool used_up = false;
  for (int frames = 0; frames < s.frames_per_buffer && !used_up;) {
    if (src.end - std::min(p->read, src.end) >= 3 && std::memcmp(src.data + p->read, "TAG", 3) == 0) {
      // An ID3v1 tag at the end of the file is stepped over, never decoded.
      p->read += 128;
      p->bytes_consumed += 128;
      s.decoder->reset();
      continue;
    }
    if (p->read >= src.end) {
      used_up = true;
      break;
    }
    size_t fed = 0;
    int pcm = 0;
    DecodeResult r = decode_step(s, src, p->read, &fed, &pcm);
    if (r == DecodeResult::kNeedMore) {
      used_up = true;
      break;
    }
    if (r == DecodeResult::kError && !resync_feed(p, src, &fed, &pcm)) {
      if (p->read >= src.end) {
        used_up = true;
        break;
      }
      hand_over(s, buf, out);
      stop_stream(s);
      return -2;
    }
    copy_frame(s, buf, &out, pcm);
    frames++;
    p->frames_decoded++;
    p->read += fed;
    p->bytes_consumed += static_cast<int64_t>(fed);
  }
  hand_over(s, buf, out);
  if (used_up) {
    if (p->last_count >= 0) {
      s.end_countdown = 2;
      return 0;
    }
    stop_stream(s);
    return -3;
  }
  if (p->read >= static_cast<size_t>(p->chunk_size)) {
    if (from_work) {
      p->active = -p->active;
      p->read -= static_cast<size_t>(p->chunk_size);
      p->next_chunk = true;
    } else if (p->last_count >= 0) {
      s.end_countdown = 2;
    } else {
      stop_stream(s);
      return -3;
    }
  }
  return 0;
}

void mp3_feed_set_params(Mp3FeedPlayer* p, int volume, int pan, int speed) {
  if (!p || !p->s.stream) return;
  adjust_sample(p->s.stream->samp, clamp_int(volume, 0, 255), clamp_int(pan, 0, 255), std::max(speed, 1), TRUE);
}

void mp3_feed_stop(Mp3FeedPlayer* p) {
  if (p) stop_stream(p->s);
}

AUDIOSTREAM* mp3_feed_audio_stream(const Mp3FeedPlayer* p) { return p ? p->s.stream : nullptr; }

int mp3_feed_position_ms(const Mp3FeedPlayer* p) { return p ? ms_of_frames(p->s, p->frames_decoded) : 0; }

int mp3_feed_length_ms(const Mp3FeedPlayer* p, int total_bytes) {
  if (!p || p->s.frame_size <= 0) return 0;
  int64_t frames = p->s.xing && (p->s.xing->flags & 1) ? p->s.xing->frame_count
                                                        : std::max(total_bytes, 0) / p->s.frame_size;
  return ms_of_frames(p->s, frames);
}

void mp3_feed_destroy(Mp3FeedPlayer* p) {
  if (!p) return;
  stop_stream(p->s);
  delete p;
}

}  // namespace audio
