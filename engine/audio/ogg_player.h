// Ogg Vorbis stream players: vorbisfile decodes into 16-bit unsigned PCM that
// plays through an audio stream of the graphics library, refilled only when
// the owner polls.
//
// OggMemoryPlayer plays a whole file held in memory (the caller keeps the data
// alive); it can loop, rewind and seek. OggFeedPlayer is fed the file in blocks
// of a fixed size; it plays once and cannot seek.
//
// Poll results: 0 playing, 1 finished (the stream has been stopped), -1 not
// playing, -2 decoding error (stream stopped), and for the feed -3 when the
// data ran out before the last block was handed over (stream stopped).
//
// The output has one or two channels: mono stays mono, and streams of more
// than two channels are mixed down to stereo.
#pragma once

#include <allegro.h>
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

struct OggMemoryPlayer {
  const uint8_t* data = nullptr;
  size_t read = 0;
  size_t length = 0;
  OggVorbis_File vf;
  bool vf_open = false;
  int section = -1;
  AUDIOSTREAM* stream = nullptr;
  int buffer_length = 0;  // bytes
  bool stereo = false;
  int frequency = 0;
  bool loop = false;
  int end_countdown = 0;
  std::vector<uint8_t> mix;  // decoded samples of a link with another channel count
};

struct OggFeedPlayer {
  std::unique_ptr<uint8_t[]> block_a;
  std::unique_ptr<uint8_t[]> block_b;
  std::unique_ptr<uint8_t[]> work;  // two blocks
  size_t read = 0;
  int active = 1;  // 1 = A, -1 = B
  int block_size = 0;
  bool next_block = true;  // set: the caller must fill the inactive block
  int last_count = -1;     // bytes of the last block; -1 until handed over
  OggVorbis_File vf;
  bool vf_open = false;
  int section = -1;
  AUDIOSTREAM* stream = nullptr;
  int buffer_length = 0;
  int frequency = 0;
  bool stereo = false;
  int end_countdown = 0;
  std::vector<uint8_t> mix;
};

// ---- memory variant ----
OggMemoryPlayer* ogg_player_create(const uint8_t* data, int length);
int ogg_player_start(OggMemoryPlayer* p, int buffer_bytes, int volume, int pan, int speed, int loop);
int ogg_player_play(OggMemoryPlayer* p, int buffer_bytes, int volume, int pan);
int ogg_player_poll(OggMemoryPlayer* p);
void ogg_player_stop(OggMemoryPlayer* p);
void ogg_player_rewind(OggMemoryPlayer* p);
void ogg_player_seek_ms(OggMemoryPlayer* p, int ms);
void ogg_player_set_params(OggMemoryPlayer* p, int volume, int pan, int speed, int loop);
int ogg_player_position_ms(OggMemoryPlayer* p);
int ogg_player_length_ms(OggMemoryPlayer* p);
AUDIOSTREAM* ogg_player_audio_stream(const OggMemoryPlayer* p);
void ogg_player_destroy(OggMemoryPlayer* p);

// ---- feed variant ----
// The block is copied; `last` says it is the whole file.
OggFeedPlayer* ogg_feed_create(const uint8_t* block, int block_size, int last);
int ogg_feed_play(OggFeedPlayer* p, int buffer_bytes, int volume, int pan);
int ogg_feed_poll(OggFeedPlayer* p);
// The block to fill next, or null; hand it back with ogg_feed_buffer_filled:
// -1 for a full block, any other count (0 included) marks the last block.
uint8_t* ogg_feed_next_buffer(OggFeedPlayer* p);
void ogg_feed_buffer_filled(OggFeedPlayer* p, int bytes);
void ogg_feed_set_params(OggFeedPlayer* p, int volume, int pan, int speed);
void ogg_feed_stop(OggFeedPlayer* p);
int ogg_feed_position_ms(OggFeedPlayer* p);
AUDIOSTREAM* ogg_feed_audio_stream(const OggFeedPlayer* p);
void ogg_feed_destroy(OggFeedPlayer* p);

}  // namespace audio
