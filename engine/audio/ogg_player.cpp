/*
 * Decodes Ogg Vorbis with vorbisfile into an Allegro audio stream, either from a complete file in
 * memory or from blocks handed over one after another. Creating a player opens the decoder through
 * callbacks whose source is the player itself, starting it makes the stream, and a poll fills at
 * most one stream buffer. Both variants share the helpers for opening, starting, reading, the
 * silent tail and stopping; they differ in their callbacks and in what the end of the data means.
 * A null stream pointer stands for "not playing". Stopping drops the stream but leaves the decoder
 * where it is.
 */
#include "audio/ogg_player.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace audio {

namespace {

constexpr int kMinBuffer = 4096;
// A gap or damaged stretch in the data; vorbisfile can go on after it, so the polls simply read
// again at the same buffer position.
constexpr int kHole = OV_HOLE;

int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// ---- memory callbacks ----

size_t mem_read(void* ptr, size_t size, size_t count, void* source) {
  auto* p = static_cast<OggMemoryPlayer*>(source);
  if (size == 0) return 0;
  // The cursor is capped at the length so that the unsigned subtraction cannot wrap; at the end
  // this gives 0 items, which vorbisfile takes as end of file.
  size_t left = p->length - std::min(p->read, p->length);
  size_t items = std::min(count, left / size);
  std::memcpy(ptr, p->data + p->read, items * size);
  p->read += items * size;
  return items;
}

// Works like fseek over the memory block. A refused seek leaves the cursor unmoved, and a position
// equal to the length is allowed because vorbisfile seeks to the end to find the size.
int mem_seek(void* source, ogg_int64_t offset, int whence) {
  auto* p = static_cast<OggMemoryPlayer*>(source);
  ogg_int64_t base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<ogg_int64_t>(p->read); break;
    case SEEK_END: base = static_cast<ogg_int64_t>(p->length); break;
    default: return -1;
  }
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  ogg_int64_t pos = base + offset;
  if (pos < 0 || pos > static_cast<ogg_int64_t>(p->length)) return -1;
  p->read = static_cast<size_t>(pos);
  return 0;
}

// Called by ov_clear. The bytes belong to the caller, so only the cursor is reset.
int mem_close(void* source) {
  static_cast<OggMemoryPlayer*>(source)->read = 0;
  return 0;
}

long mem_tell(void* source) { return static_cast<long>(static_cast<OggMemoryPlayer*>(source)->read); }

// ---- feed callbacks ----

uint8_t* active_block(OggFeedPlayer* p) { return p->active == 1 ? p->block_a.get() : p->block_b.get(); }
uint8_t* inactive_block(OggFeedPlayer* p) { return p->active == 1 ? p->block_b.get() : p->block_a.get(); }

// Reads from the active block alone while the next one is awaited, otherwise from the work buffer,
// where both blocks lie end to end so that one read can cross the border. With blocks of 100
// bytes, a cursor at 90 and 30 bytes wanted, the cursor reaches 120, the other block becomes
// active and the cursor drops to 20.
size_t feed_read(void* ptr, size_t size, size_t count, void* source) {
  auto* p = static_cast<OggFeedPlayer*>(source);
  if (size == 0) return 0;
  size_t block = static_cast<size_t>(p->block_size);
  // A negative count means that the last block has not come yet, so the newest block counts as
  // full.
  size_t last = p->last_count >= 0 ? static_cast<size_t>(p->last_count) : block;
  const uint8_t* src;
  size_t end;
  if (p->next_block) {
    src = active_block(p);
    end = last;
  } else {
    src = p->work.get();
    end = block + last;
  }
  size_t left = end - std::min(p->read, end);
  size_t items = std::min(count, left / size);
  std::memcpy(ptr, src + p->read, items * size);
  p->read += items * size;
  // Strictly greater: a cursor exactly on the border stays in the work buffer, and the next read
  // switches. With an empty last block the border is also the end, so no switch happens.
  if (!p->next_block && p->read > block) {
    p->active = -p->active;
    p->next_block = true;
    p->read -= block;
  }
  return items;
}

// The failure tells vorbisfile that the source cannot seek, so it opens the data as a plain
// forward stream and does not look for the end.
int feed_seek(void*, ogg_int64_t, int) { return -1; }
int feed_close(void*) { return 0; }
long feed_tell(void*) { return 0; }

// Converts `frames` frames of `from` channels (unsigned 16-bit) to the
// output's one or two channels. More than two are mixed down: left-side
// channels to the left, right-side to the right, the centre and the bass to
// both, each side scaled by its weight so that nothing clips.
void convert(const uint16_t* in, int from, uint16_t* out, bool stereo, size_t frames) {
  // Side of each channel in the Vorbis order: 0 left, 1 right, 2 both.
  static const uint8_t layouts[9][8] = {
      {}, {2}, {0, 1}, {0, 2, 1}, {0, 1, 0, 1}, {0, 2, 1, 0, 1}, {0, 2, 1, 0, 1, 2}, {0, 2, 1, 0, 1, 2, 2},
      {0, 2, 1, 0, 1, 0, 1, 2}};
  for (size_t f = 0; f < frames; f++) {
    const uint16_t* s = in + f * static_cast<size_t>(from);
    int64_t left = 0, right = 0, wl = 0, wr = 0;
    for (int c = 0; c < from; c++) {
      int side = from <= 8 ? layouts[from][c] : (c & 1);
      // Flipping the top bit turns unsigned samples into signed ones around 0, which can be summed
      // and averaged; the results are flipped back when stored.
      int64_t v = static_cast<int16_t>(s[c] ^ 0x8000);
      if (side != 1) { left += v; wl++; }
      if (side != 0) { right += v; wr++; }
    }
    // Three channels of 300, 600 (centre) and 900 give left (300 + 600) / 2 = 450 and right (600 +
    // 900) / 2 = 750; the mono branch gives 1800 / 3 = 600.
    if (stereo) {
      out[2 * f] = static_cast<uint16_t>(static_cast<int16_t>(wl ? left / wl : 0)) ^ 0x8000;
      out[2 * f + 1] = static_cast<uint16_t>(static_cast<int16_t>(wr ? right / wr : 0)) ^ 0x8000;
    } else {
      int64_t all = 0;
      for (int c = 0; c < from; c++) all += static_cast<int16_t>(s[c] ^ 0x8000);
      out[f] = static_cast<uint16_t>(static_cast<int16_t>(all / from)) ^ 0x8000;
    }
  }
}

// Reads into out[0..room) in the output's layout. Returns ov_read's result,
// or the bytes written after converting a link of another channel count.
long read_pcm(OggVorbis_File* vf, int* section, bool stereo, std::vector<uint8_t>& mix, uint8_t* out, int room) {
  const int out_channels = stereo ? 2 : 1;
  vorbis_info* vi = ov_info(vf, -1);
  int channels = vi ? vi->channels : out_channels;
  if (channels == out_channels) {
    // The arguments ask for little-endian, 2-byte, unsigned samples, the format the stream plays.
    // The read may enter the next link of a chained file, hence the second look at the channel
    // count.
    long r = ov_read(vf, reinterpret_cast<char*>(out), room, 0, 2, 0, section);
    vi = ov_info(vf, -1);
    if (r <= 0 || !vi || vi->channels == out_channels) return r;
    // The read crossed into a link with another channel count: its samples
    // are converted below like any other.
    mix.assign(out, out + r);
    channels = vi->channels;
  } else {
    // Asking for as many frames as the room holds bounds the frames returned.
    size_t frames = static_cast<size_t>(room) / (2 * out_channels);
    // For a stereo output with 4000 bytes of room, 1000 frames fit; a six-channel link is then
    // asked for 1000 * 2 * 6 = 12000 bytes.
    size_t want = std::min<size_t>(frames * 2 * static_cast<size_t>(channels), INT_MAX);
    mix.resize(want);
    long r = ov_read(vf, reinterpret_cast<char*>(mix.data()), static_cast<int>(want), 0, 2, 0, section);
    vi = ov_info(vf, -1);
    if (r <= 0) return r;
    mix.resize(static_cast<size_t>(r));
    channels = vi ? vi->channels : channels;
  }
  // A negative code, so that the polls treat it as a decoding error and the division below never
  // sees 0.
  if (channels <= 0) return OV_EBADLINK;
  size_t frames = mix.size() / (2 * static_cast<size_t>(channels));
  // A link change can bring more frames than fit; the rest is dropped.
  frames = std::min(frames, static_cast<size_t>(room) / (2 * out_channels));
  convert(reinterpret_cast<const uint16_t*>(mix.data()), channels, reinterpret_cast<uint16_t*>(out), stereo, frames);
  return static_cast<long>(frames * 2 * out_channels);
}

// Allegro counts the buffer in samples, the polls in bytes. The length is rounded down to whole
// frames: 4099 bytes in stereo become 1024 samples and a length of 4096.
AUDIOSTREAM* open_stream(int buffer_bytes, bool stereo, int frequency, int volume, int pan, int* length) {
  int samples = buffer_bytes / (stereo ? 4 : 2);
  AUDIOSTREAM* s = play_audio_stream(samples, 16, stereo ? TRUE : FALSE, frequency, clamp_int(volume, 0, 255),
                                     clamp_int(pan, 0, 255));
  if (s) *length = samples * (stereo ? 4 : 2);
  return s;
}

void fill_silence(uint8_t* buf, int length) {
  auto* w = reinterpret_cast<uint16_t*>(buf);
  // 0x8000 is the midpoint of unsigned 16-bit samples; zeros would be the lowest level, not
  // silence.
  for (int i = 0; i < length / 2; i++) w[i] = 0x8000;
}

// Opens the decoder over `source` and reads the format of its first link;
// false (nothing left open) for data that is not Ogg Vorbis.
bool open_decoder(void* source, const ov_callbacks& cb, OggVorbis_File* vf, bool* stereo, int* frequency) {
  std::memset(vf, 0, sizeof *vf);
  // A failed open leaves nothing to clear, whereas the format check below must close the decoder
  // it rejects.
  if (ov_open_callbacks(source, vf, nullptr, 0, cb) != 0) return false;
  vorbis_info* vi = ov_info(vf, -1);
  if (!vi || vi->channels < 1 || vi->rate < 1 || vi->rate > INT_MAX) {
    ov_clear(vf);
    return false;
  }
  *stereo = vi->channels >= 2;
  *frequency = static_cast<int>(vi->rate);
  return true;
}

// Starts the audio stream: nothing while one plays, -1 for a buffer under
// 4096 bytes or a stream the library cannot make.
int start_stream(AUDIOSTREAM*& stream, int buffer_bytes, bool stereo, int frequency, int volume, int pan, int speed,
                 int* length, int* countdown) {
  if (stream) return 0;
  if (buffer_bytes < kMinBuffer) return -1;
  stream = open_stream(buffer_bytes, stereo, frequency, volume, pan, length);
  if (!stream) return -1;
  // A speed of 1000 is the normal rate. The loop flag has to be TRUE here because the stream's
  // voice keeps cycling over its own sample buffer; it has nothing to do with looping the tune.
  if (speed != 1000) adjust_sample(stream->samp, clamp_int(volume, 0, 255), clamp_int(pan, 0, 255),
                                   std::max(speed, 1), TRUE);
  *countdown = 0;
  return 0;
}

int to_ms(double seconds) {
  // Written as a negation so that NaN gives 0 too, like the negative codes vorbisfile returns when
  // it has no time to report.
  if (!(seconds > 0)) return 0;
  double ms = seconds * 1000.0;
  return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// The silent tail after the end; returns the poll result or 2 to go on.
int begin_poll(AUDIOSTREAM*& stream, int length, bool loop, int* countdown, uint8_t** buf) {
  if (!stream) return -1;
  *buf = static_cast<uint8_t*>(get_audio_stream_buffer(stream));
  // No half of the stream buffer is free yet, so there is nothing to do in this poll.
  if (!*buf) return 0;
  // Silence goes in first, so whatever the decoder does not overwrite at the end of the tune stays
  // quiet.
  fill_silence(*buf, length);
  // The end sets the countdown to 2. The first silent buffer brings it to 1 while the last decoded
  // audio plays, the second to 0, and only then is the stream stopped.
  if (*countdown > 0 && !loop) {
    free_audio_stream_buffer(stream);
    if (--*countdown == 0) {
      stop_audio_stream(stream);
      stream = nullptr;
      return 1;
    }
    return 0;
  }
  return 2;
}

// Clearing the pointer marks the player as not playing and makes a second stop do nothing.
void stop(AUDIOSTREAM*& stream) {
  if (stream) stop_audio_stream(stream);
  stream = nullptr;
}

}  // namespace

// ---- memory variant ----

OggMemoryPlayer* ogg_player_create(const uint8_t* data, int length) {
  if (!data || length <= 0) return nullptr;
  std::unique_ptr<OggMemoryPlayer> p(new (std::nothrow) OggMemoryPlayer);
  if (!p) return nullptr;
  p->data = data;
  p->length = static_cast<size_t>(length);
  // The decoder keeps the player's address as its source, so a player must not be moved or copied
  // once it is open.
  if (!open_decoder(p.get(), {mem_read, mem_seek, mem_close, mem_tell}, &p->vf, &p->stereo, &p->frequency)) {
    return nullptr;
  }
  p->vf_open = true;
  return p.release();
}

int ogg_player_start(OggMemoryPlayer* p, int buffer_bytes, int volume, int pan, int speed, int loop) {
  if (!p) return -1;
  // Checked here as well as in start_stream, which also answers 0 for a running stream: without it
  // the loop flag of the playing tune would change.
  if (p->stream) return 0;
  int r = start_stream(p->stream, buffer_bytes, p->stereo, p->frequency, volume, pan, speed, &p->buffer_length,
                       &p->end_countdown);
  if (r == 0) p->loop = loop != 0;
  return r;
}

int ogg_player_play(OggMemoryPlayer* p, int buffer_bytes, int volume, int pan) {
  return ogg_player_start(p, buffer_bytes, volume, pan, 1000, 0);
}

// Fills one buffer with as many reads as it takes, since ov_read often returns less than asked
// for. A loop wraps inside the buffer: with 16384 bytes to fill and 10000 left in the tune, the
// other 6384 come from its start.
int ogg_player_poll(OggMemoryPlayer* p) {
  if (!p) return -1;
  uint8_t* buf = nullptr;
  int r0 = begin_poll(p->stream, p->buffer_length, p->loop, &p->end_countdown, &buf);
  if (r0 != 2) return r0;
  int pos = 0;
  bool wrapped_empty = false;  // a loop that met the end without a byte since the start
  while (pos < p->buffer_length) {
    long r = read_pcm(&p->vf, &p->section, p->stereo, p->mix, buf + pos, p->buffer_length - pos);
    if (r == kHole) continue;
    if (r < 0) {
      // The buffer is handed back before the stream goes, and the decoder is rewound so that a
      // later start begins at the top.
      free_audio_stream_buffer(p->stream);
      stop(p->stream);
      ov_raw_seek(&p->vf, 0);
      return -2;
    }
    if (r == 0) {
      ov_raw_seek(&p->vf, 0);
      if (!p->loop || wrapped_empty) {
        // A looping stream with no audio at all would spin here: it ends.
        free_audio_stream_buffer(p->stream);
        p->end_countdown = 2;
        if (p->loop) {
          stop(p->stream);
          return 1;
        }
        return 0;
      }
      wrapped_empty = true;
      continue;
    }
    wrapped_empty = false;
    pos += static_cast<int>(r);
  }
  free_audio_stream_buffer(p->stream);
  return 0;
}

void ogg_player_stop(OggMemoryPlayer* p) {
  if (p) stop(p->stream);
}

void ogg_player_rewind(OggMemoryPlayer* p) {
  if (p) ov_raw_seek(&p->vf, 0);
}

void ogg_player_seek_ms(OggMemoryPlayer* p, int ms) {
  if (p) ov_time_seek(&p->vf, ms * 0.001);
}

// Without a stream nothing is stored, the loop flag included.
void ogg_player_set_params(OggMemoryPlayer* p, int volume, int pan, int speed, int loop) {
  if (!p || !p->stream) return;
  adjust_sample(p->stream->samp, clamp_int(volume, 0, 255), clamp_int(pan, 0, 255), std::max(speed, 1), TRUE);
  p->loop = loop != 0;
}

// The decoder's position, which runs ahead of what is heard by the audio still buffered.
int ogg_player_position_ms(OggMemoryPlayer* p) { return p ? to_ms(ov_time_tell(&p->vf)) : 0; }

int ogg_player_length_ms(OggMemoryPlayer* p) { return p ? to_ms(ov_time_total(&p->vf, -1)) : 0; }

AUDIOSTREAM* ogg_player_audio_stream(const OggMemoryPlayer* p) { return p ? p->stream : nullptr; }

void ogg_player_destroy(OggMemoryPlayer* p) {
  if (!p) return;
  stop(p->stream);
  // ov_clear calls the close callback, which writes to the player, so it must come before the
  // delete.
  if (p->vf_open) ov_clear(&p->vf);
  delete p;
}

// ---- feed variant ----

OggFeedPlayer* ogg_feed_create(const uint8_t* block, int block_size, int last) {
  // The work buffer holds two blocks, so twice the size has to fit an int.
  if (!block || block_size <= 0 || block_size > INT_MAX / 2) return nullptr;
  std::unique_ptr<OggFeedPlayer> p(new (std::nothrow) OggFeedPlayer);
  if (!p) return nullptr;
  size_t size = static_cast<size_t>(block_size);
  p->block_a.reset(new (std::nothrow) uint8_t[size]);
  p->block_b.reset(new (std::nothrow) uint8_t[size]);
  p->work.reset(new (std::nothrow) uint8_t[2 * size]);
  if (!p->block_a || !p->block_b || !p->work) return nullptr;
  std::memcpy(p->block_a.get(), block, size);
  p->block_size = block_size;
  p->read = 0;
  p->active = 1;
  p->next_block = true;
  p->last_count = last ? block_size : -1;
  // The Vorbis headers must lie within this first block, as no second one can be handed over
  // before the open returns.
  if (!open_decoder(p.get(), {feed_read, feed_seek, feed_close, feed_tell}, &p->vf, &p->stereo, &p->frequency)) {
    return nullptr;
  }
  p->vf_open = true;
  return p.release();
}

int ogg_feed_play(OggFeedPlayer* p, int buffer_bytes, int volume, int pan) {
  if (!p) return -1;
  return start_stream(p->stream, buffer_bytes, p->stereo, p->frequency, volume, pan, 1000, &p->buffer_length,
                      &p->end_countdown);
}

// Answers null while the previous block is still waiting in the work buffer, and for good once the
// last block is in.
uint8_t* ogg_feed_next_buffer(OggFeedPlayer* p) {
  if (!p || !p->next_block || p->last_count >= 0) return nullptr;
  return inactive_block(p);
}

void ogg_feed_buffer_filled(OggFeedPlayer* p, int bytes) {
  if (!p || !p->next_block || p->last_count >= 0) return;
  p->next_block = false;
  p->last_count = bytes == -1 ? -1 : clamp_int(bytes, 0, p->block_size);
  size_t block = static_cast<size_t>(p->block_size);
  // The active block is copied to the front, so the read cursor stays valid unchanged. Both are
  // copied whole; the last count keeps feed_read from going past the valid bytes.
  std::memcpy(p->work.get(), active_block(p), block);
  std::memcpy(p->work.get() + block, inactive_block(p), block);
}

// The owner should hand over a wanted block before polling: running dry before the last block is
// an error that stops the stream, not a pause.
int ogg_feed_poll(OggFeedPlayer* p) {
  if (!p) return -1;
  uint8_t* buf = nullptr;
  int r0 = begin_poll(p->stream, p->buffer_length, false, &p->end_countdown, &buf);
  if (r0 != 2) return r0;
  int pos = 0;
  while (pos < p->buffer_length) {
    long r = read_pcm(&p->vf, &p->section, p->stereo, p->mix, buf + pos, p->buffer_length - pos);
    if (r == kHole) continue;
    if (r < 0) {
      free_audio_stream_buffer(p->stream);
      stop(p->stream);
      return -2;
    }
    if (r == 0) {
      free_audio_stream_buffer(p->stream);
      // With the last block in, no more data is the regular end and the silent tail begins.
      if (p->last_count >= 0) {
        p->end_countdown = 2;
        return 0;
      }
      stop(p->stream);
      return -3;
    }
    pos += static_cast<int>(r);
  }
  free_audio_stream_buffer(p->stream);
  return 0;
}

void ogg_feed_set_params(OggFeedPlayer* p, int volume, int pan, int speed) {
  if (!p || !p->stream) return;
  adjust_sample(p->stream->samp, clamp_int(volume, 0, 255), clamp_int(pan, 0, 255), std::max(speed, 1), TRUE);
}

void ogg_feed_stop(OggFeedPlayer* p) {
  if (p) stop(p->stream);
}

int ogg_feed_position_ms(OggFeedPlayer* p) { return p ? to_ms(ov_time_tell(&p->vf)) : 0; }

AUDIOSTREAM* ogg_feed_audio_stream(const OggFeedPlayer* p) { return p ? p->stream : nullptr; }

void ogg_feed_destroy(OggFeedPlayer* p) {
  if (!p) return;
  stop(p->stream);
  if (p->vf_open) ov_clear(&p->vf);
  delete p;
}

}  // namespace audio
