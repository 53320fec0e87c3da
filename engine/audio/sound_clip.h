// Sound clips: one playing sound of one file format behind one abstract
// class. A loader opens the file, starts it playing and returns the clip, or
// null when the file is missing or cannot be played; the channels then drive
// it only through the nine operations of SOUNDCLIP. Volumes are 0..255, pan
// is always the centre and the speed unchanged.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

#include "audio/mp3_player.h"
#include "audio/module_player.h"
#include "audio/ogg_player.h"

namespace audio {

struct SOUNDCLIP {
  int done = 0;      // 1 once poll has seen the end
  int priority = 0;  // set by the effect channels only

  virtual ~SOUNDCLIP() = default;
  // Keeps the clip going; returns done.
  virtual int poll() = 0;
  // Stops the clip and frees all it holds; the caller then deletes it.
  virtual void destroy() = 0;
  virtual void set_volume(int volume) = 0;
  // Plays the clip again from its start, once.
  virtual void restart() = 0;
  // Position in the unit of get_pos.
  virtual void seek(int pos) = 0;
  virtual int get_pos() = 0;
  // 0 where the format cannot tell.
  virtual int get_pos_ms() = 0;
  virtual int get_length_ms() = 0;
  // The mixer voice that plays it, -1 for none.
  virtual int get_voice() = 0;
};

// WAV and VOC samples on a voice of their own.
struct MYWAVE : SOUNDCLIP {
  SAMPLE* wave = nullptr;
  int voice = -1;
  int vol = 0;
  int poll() override;
  void destroy() override;
  void set_volume(int volume) override;
  void restart() override;
  void seek(int pos) override;
  int get_pos() override;
  int get_pos_ms() override;
  int get_length_ms() override;
  int get_voice() override;
};

// MP3 read whole into memory.
struct MYSTATICMP3 : SOUNDCLIP {
  Mp3MemoryPlayer* tune = nullptr;
  int vol = 0;
  std::vector<uint8_t> mp3buffer;
  char repeat = 0;
  int poll() override;
  void destroy() override;
  void set_volume(int volume) override;
  void restart() override;
  void seek(int pos) override;
  int get_pos() override;
  int get_pos_ms() override;
  int get_length_ms() override;
  int get_voice() override;
};

// Ogg Vorbis read whole into memory.
struct MYSTATICOGG : SOUNDCLIP {
  OggMemoryPlayer* tune = nullptr;
  int vol = 0;
  std::vector<uint8_t> mp3buffer;
  char repeat = 0;
  int poll() override;
  void destroy() override;
  void set_volume(int volume) override;
  void restart() override;
  void seek(int pos) override;
  int get_pos() override;
  int get_pos_ms() override;
  int get_length_ms() override;
  int get_voice() override;
};

constexpr int kStreamChunk = 32768;

// MP3 streamed from the open file in chunks.
// The file is held whole and handed over chunk by chunk (sound files may be
// archive members, whose open tells no length).
struct MYMP3 : SOUNDCLIP {
  Mp3FeedPlayer* stream = nullptr;
  std::vector<uint8_t> file;
  size_t read_pos = 0;
  int filesize = 0;  // bytes left when it was opened
  int left = 0;      // bytes still to hand over
  int chunksize = kStreamChunk;
  int vol = 0;
  int poll() override;
  void destroy() override;
  void set_volume(int volume) override;
  void restart() override;
  void seek(int pos) override;
  int get_pos() override;
  int get_pos_ms() override;
  int get_length_ms() override;
  int get_voice() override;
};

// Ogg Vorbis streamed from the open file in chunks.
struct MYOGG : SOUNDCLIP {
  OggFeedPlayer* stream = nullptr;
  std::vector<uint8_t> file;
  size_t read_pos = 0;
  int left = 0;
  int chunksize = kStreamChunk;
  int vol = 0;
  int poll() override;
  void destroy() override;
  void set_volume(int volume) override;
  void restart() override;
  void seek(int pos) override;
  int get_pos() override;
  int get_pos_ms() override;
  int get_length_ms() override;
  int get_voice() override;
};

// A MIDI file on the library's single MIDI player.
struct MYMIDI : SOUNDCLIP {
  MIDI* tune = nullptr;
  int vol = 0;
  // True while the library's MIDI player holds this clip's tune.
  bool owns_player() const;
  int poll() override;
  void destroy() override;
  void set_volume(int volume) override;
  void restart() override;
  void seek(int pos) override;
  int get_pos() override;
  int get_pos_ms() override;
  int get_length_ms() override;
  int get_voice() override;
};

// A tracker module on the module player.
struct MYMOD : SOUNDCLIP {
  Module* tune = nullptr;
  int vol = 0;
  int poll() override;
  void destroy() override;
  void set_volume(int volume) override;
  void restart() override;
  void seek(int pos) override;
  int get_pos() override;
  int get_pos_ms() override;
  int get_length_ms() override;
  int get_voice() override;
};

// The loaders; each returns the clip already playing, or null. The WAV
// loader takes VOC by the name's extension; any non-zero loop loops.
SOUNDCLIP* load_wav_clip(const char* name, int volume, int loop);
SOUNDCLIP* load_static_mp3_clip(const char* name, int volume, char loop);
SOUNDCLIP* load_static_ogg_clip(const char* name, int volume, char loop);
SOUNDCLIP* load_mp3_stream_clip(const char* name, int volume);
SOUNDCLIP* load_ogg_stream_clip(const char* name, int volume);
SOUNDCLIP* load_midi_clip(const char* name, int loop);
SOUNDCLIP* load_mod_clip(const char* name, int loop);

// Stops and frees a clip (destroy, then delete); null is ignored.
void free_clip(SOUNDCLIP* clip);

}  // namespace audio
