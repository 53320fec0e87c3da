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

// The largest sound file read whole.
constexpr size_t kMaxSoundFileBytes = size_t{64} << 20;

// Reads the whole file `name` (a disk file, a member of the current archive,
// or "~archive~member"); false when it cannot be opened, is empty or larger
// than kMaxSoundFileBytes.
bool read_sound_file(const char* name, std::vector<uint8_t>& out);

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
