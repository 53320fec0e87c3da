// The MPEG audio decoder the MP3 players drive, over libmpg123's feed API: a
// state that is created, reset and freed, and a call that takes bytes to add to
// the decoder's input and decodes one whole frame into an 8192-byte area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct mpg123_handle_struct;

namespace audio {

enum class DecodeResult { kFrame, kNeedMore, kError };

class Decoder {
 public:
  static constexpr int kOutputBytes = 8192;

  // Null when the library cannot make a decoder.
  static std::unique_ptr<Decoder> create();
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Forgets all input and the stream state (a fresh stream starts).
  bool reset();
  // Adds `size` bytes (none is fine) to the input, then decodes the next
  // frame, if the input holds a whole one, into `out` (kOutputBytes bytes):
  // 16-bit signed native-endian PCM, its byte count in `pcm_bytes`. A frame
  // whose output would exceed the area is cut to it.
  DecodeResult decode(const uint8_t* data, size_t size, uint8_t* out, int* pcm_bytes);

  // The header word and the frame size (without the 4-byte header) of the
  // last frame parsed; 0 before any.
  uint32_t header() const { return header_; }
  int frame_size() const { return frame_size_; }

 private:
  Decoder() = default;
  mpg123_handle_struct* handle_ = nullptr;
  uint32_t header_ = 0;
  int frame_size_ = 0;
};

}  // namespace audio
