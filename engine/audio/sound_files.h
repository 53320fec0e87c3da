// Reading sound files: the whole file through the archive-aware open, and
// the checks and readers of the formats the library plays from memory. Every
// length and count in a file is checked against the bytes there; a damaged
// file is refused with the reason, never read past its end.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// The largest sound file read whole (MIDI files and modules, which their
// players take whole).
constexpr size_t kMaxSoundFileBytes = size_t{64} << 20;

// Reads the whole file `name` (a disk file, a member of the current archive,
// or "~archive~member"); false when it cannot be opened or is empty, and,
// named in the warnings log, when it is larger than kMaxSoundFileBytes.
bool read_sound_file(const char* name, std::vector<uint8_t>& out);

// The bytes of a sound file, mapped from where they lie on disk (a file of
// its own or a member inside an archive) instead of read: opening a long
// file costs no more than opening a short one, and its bytes come from the
// disk as they are played. Where the file cannot be mapped it is read whole.
class SoundFileBytes {
 public:
  SoundFileBytes() = default;
  ~SoundFileBytes() { close(); }
  SoundFileBytes(const SoundFileBytes&) = delete;
  SoundFileBytes& operator=(const SoundFileBytes&) = delete;

  // False when `name` cannot be opened (*why left empty: a missing file is
  // not worth a word) or cannot be used (*why says why: it is empty, or too
  // long for the players, which count bytes in an int).
  bool open(const char* name, std::string* why);
  void close();
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* map_ = nullptr;
  size_t map_length_ = 0;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::vector<uint8_t> copy_;  // where mapping was not possible
};

// Where the sound of a RIFF WAVE file of 8- or 16-bit PCM lies: the same
// checks as read_wav. A data chunk that claims more bytes than the file
// holds is cut to what is there.
struct WavLayout {
  int channels = 0;
  int bits = 0;
  int rate = 0;
  size_t format_chunk = 0;  // offset of the "fmt " chunk
  size_t data = 0;          // offset of the first sample
  size_t data_bytes = 0;    // whole frames only
};
bool find_wav_layout(const uint8_t* data, size_t size, WavLayout* out, std::string* why);

// A Creative Voice file: 8-bit unsigned or 16-bit signed PCM, mono or stereo,
// in sound-data blocks of types 1, 2, 8 and 9 (silence blocks become
// silence). Null with the reason for anything else.
SAMPLE* read_voc(const uint8_t* data, size_t size, std::string* why);

// A RIFF WAVE file of 8- or 16-bit PCM: checked chunk by chunk, then loaded
// by the library from memory. A data chunk that claims more bytes than the
// file holds is cut to what is there.
SAMPLE* read_wav(const uint8_t* data, size_t size, std::string* why);

// A standard MIDI file: header, at most 32 tracks, and every event of every
// track inside its track; then loaded by the library from memory.
bool check_midi(const uint8_t* data, size_t size, std::string* why);
MIDI* read_midi(const uint8_t* data, size_t size, std::string* why);

}  // namespace audio
