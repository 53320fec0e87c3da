// MP3 stream players: MPEG audio Layer III turned into 16-bit PCM and played
// through an audio stream of the graphics library. Nothing runs behind the
// owner's back: the stream is refilled only when the owner polls.
//
// Mp3MemoryPlayer plays a whole file held in memory (the caller keeps the
// data alive); it can loop, rewind and seek. Mp3FeedPlayer is fed the file in
// fixed-size chunks by its owner; it plays once and cannot seek.
//
// Poll results: 0 playing, 1 finished (the stream has been stopped), -1 not
// playing, -2 decoding failed (stream stopped), and for the feed -3 when it
// ran out of input before the last chunk was handed over (stream stopped).
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/mpeg_decoder.h"

namespace audio {

// The Xing header of a first frame, as the players keep it.
struct Xing {
  int32_t flags;        // 1 frame count, 2 byte count, 4 table, 8 quality
  int32_t frame_count;  // flag 1
  int32_t byte_count;   // flag 2
  int32_t quality;      // flag 8, else -1
  uint8_t toc[100];     // flag 4
};
static_assert(sizeof(Xing) == 116, "Xing record is 116 bytes");

// Format and play state both variants share.
struct Mp3Stream {
  std::unique_ptr<audio::Decoder> decoder;
  std::unique_ptr<Xing> xing;
  bool reset_decoder = false;
  int pcm_bytes_per_frame = 0;
  int frame_size = 0;  // bytes, header included
  int bit_rate = 0;    // bits per second
  int layer = -1;
  int total_frames = 0;  // the memory player's frame count; -1 unknown (feed)
  AUDIOSTREAM* stream = nullptr;
  int frequency = 0;
  bool stereo = false;
  int bits = 16;
  int frames_per_buffer = 0;
  int end_countdown = 0;
  uint8_t scratch[audio::Decoder::kOutputBytes];  // one decoded frame
};

struct Mp3MemoryPlayer {
  const uint8_t* first_frame = nullptr;
  size_t read = 0;         // from the first frame
  size_t data_length = 0;  // from the first frame, less a trailing ID3v1 tag
  size_t skipped = 0;      // bytes before the first frame
  int id3v1_length = 0;    // 0 or 128
  int current_frame = 0;
  bool loop = false;
  Mp3Stream s;
};

struct Mp3FeedPlayer {
  std::unique_ptr<uint8_t[]> chunk_a;
  std::unique_ptr<uint8_t[]> chunk_b;
  std::unique_ptr<uint8_t[]> work;  // two chunks
  size_t read = 0;                  // in the current source
  int active = 1;                   // 1 = A, -1 = B
  int chunk_size = 0;
  bool next_chunk = true;   // set: waiting for the inactive chunk
  int last_count = -1;      // bytes of the last chunk; -1 until handed over
  size_t first_offset = 0;  // of the first frame in the first chunk
  int frames_decoded = 0;
  int64_t bytes_consumed = 0;
  Mp3Stream s;
};

// ---- memory variant ----
// Null for data with no acceptable first frame or when memory runs out.
Mp3MemoryPlayer* mp3_player_create(const uint8_t* data, int length);
int mp3_player_start(Mp3MemoryPlayer* p, int buffer_bytes, int volume, int pan, int speed, int loop);
int mp3_player_play(Mp3MemoryPlayer* p, int buffer_bytes, int volume, int pan);
int mp3_player_poll(Mp3MemoryPlayer* p);
void mp3_player_stop(Mp3MemoryPlayer* p);
void mp3_player_rewind(Mp3MemoryPlayer* p);
void mp3_player_seek_ms(Mp3MemoryPlayer* p, int ms);
void mp3_player_set_params(Mp3MemoryPlayer* p, int volume, int pan, int speed, int loop);
int mp3_player_position_ms(const Mp3MemoryPlayer* p);
int mp3_player_length_ms(const Mp3MemoryPlayer* p);
AUDIOSTREAM* mp3_player_audio_stream(const Mp3MemoryPlayer* p);
void mp3_player_destroy(Mp3MemoryPlayer* p);

// ---- feed variant ----
// The chunk is copied; `last` says it is the whole file.
Mp3FeedPlayer* mp3_feed_create(const uint8_t* chunk, int chunk_size, int last);
int mp3_feed_play(Mp3FeedPlayer* p, int buffer_bytes, int volume, int pan);
int mp3_feed_poll(Mp3FeedPlayer* p);
// The chunk to fill next, or null when none is wanted or the last chunk has
// been handed over. Hand it back with mp3_feed_buffer_filled: -1 for a full
// chunk, any other count (0 included) marks it as the last with that many bytes.
uint8_t* mp3_feed_next_buffer(Mp3FeedPlayer* p);
void mp3_feed_buffer_filled(Mp3FeedPlayer* p, int bytes);
void mp3_feed_set_params(Mp3FeedPlayer* p, int volume, int pan, int speed);
void mp3_feed_stop(Mp3FeedPlayer* p);
AUDIOSTREAM* mp3_feed_audio_stream(const Mp3FeedPlayer* p);
int mp3_feed_position_ms(const Mp3FeedPlayer* p);
int mp3_feed_length_ms(const Mp3FeedPlayer* p, int total_bytes);
void mp3_feed_destroy(Mp3FeedPlayer* p);

// Milliseconds of one frame, truncated.
int mp3_ms_per_frame(const Mp3Stream& s);
// Byte offset from the first frame of `frame` by the Xing table, or -1 when
// the record cannot answer; always within 0..data_length.
int64_t mp3_xing_lookup(const Xing& x, int64_t data_length, int frame);

}  // namespace audio
