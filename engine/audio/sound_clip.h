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
#include "audio/sound_files.h"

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

// A WAV file played from its mapped bytes through an audio stream that each
// poll refills (music, which may run for many minutes): it starts as fast
// as a short sound would. Positions count sample frames, as MYWAVE's do.
struct MYWAVSTREAM : SOUNDCLIP {
  SoundFileBytes file;
  WavLayout layout;
  AUDIOSTREAM* stream = nullptr;
  size_t frames = 0;  // sample frames in the file
  size_t next = 0;    // the next frame to hand to the stream
  int vol = 0;
  char repeat = 0;
  int end_countdown = 0;  // silent buffers still to play after the end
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

// MP3 from the file's mapped bytes, played as if read whole into memory.
struct MYSTATICMP3 : SOUNDCLIP {
  Mp3MemoryPlayer* tune = nullptr;
  int vol = 0;
  SoundFileBytes mp3buffer;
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

// Ogg Vorbis from the file's mapped bytes, played as if read whole.
struct MYSTATICOGG : SOUNDCLIP {
  OggMemoryPlayer* tune = nullptr;
  int vol = 0;
  SoundFileBytes mp3buffer;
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

// MP3 streamed from the file in chunks: the mapped bytes are handed over
// chunk by chunk.
struct MYMP3 : SOUNDCLIP {
  Mp3FeedPlayer* stream = nullptr;
  SoundFileBytes file;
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
  SoundFileBytes file;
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
// A WAV file as a stream from the file, for music.
SOUNDCLIP* load_wav_stream_clip(const char* name, int volume, int loop);
SOUNDCLIP* load_static_mp3_clip(const char* name, int volume, char loop);
SOUNDCLIP* load_static_ogg_clip(const char* name, int volume, char loop);
SOUNDCLIP* load_mp3_stream_clip(const char* name, int volume);
SOUNDCLIP* load_ogg_stream_clip(const char* name, int volume);
SOUNDCLIP* load_midi_clip(const char* name, int loop);
SOUNDCLIP* load_mod_clip(const char* name, int loop);

// Stops and frees a clip (destroy, then delete); null is ignored.
void free_clip(SOUNDCLIP* clip);

}  // namespace audio
