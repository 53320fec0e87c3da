#include "audio/mpeg_decoder.h"

#include <mpg123.h>

#include <cstring>

namespace audio {

namespace {

bool library_ready() {
  static const bool ok = [] {
#if MPG123_API_VERSION < 46
    return mpg123_init() == MPG123_OK;
#else
    return true;
#endif
  }();
  return ok;
}

}  // namespace

std::unique_ptr<Decoder> Decoder::create() {
  if (!library_ready()) return nullptr;
  std::unique_ptr<Decoder> d(new Decoder);
  int err = MPG123_OK;
  d->handle_ = mpg123_new(nullptr, &err);
  if (!d->handle_) return nullptr;
  mpg123_handle* h = d->handle_;
  // The player does its own resynchronising and wants every frame's PCM as it
  // stands: the Info frame is an ordinary (silent) frame, no gapless trimming,
  // no resampling. Whole frames are fed, so no read-ahead to confirm a header.
  if (mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME | MPG123_NO_RESYNC | MPG123_NO_READAHEAD, 0) != MPG123_OK ||
      mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS | MPG123_AUTO_RESAMPLE, 0) != MPG123_OK) {
    return nullptr;
  }
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; i++) {
    mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  if (!d->reset()) return nullptr;
  return d;
}

Decoder::~Decoder() {
  if (handle_) mpg123_delete(handle_);
}

bool Decoder::reset() {
  header_ = 0;
  frame_size_ = 0;
  mpg123_close(handle_);
  return mpg123_open_feed(handle_) == MPG123_OK;
}

DecodeResult Decoder::decode(const uint8_t* data, size_t size, uint8_t* out, int* pcm_bytes) {
  *pcm_bytes = 0;
  if (size > 0 && mpg123_feed(handle_, data, size) != MPG123_OK) return DecodeResult::kError;
  // A format change is announced once, on the frame that brings it; that
  // frame has been parsed and is decoded like any other.
  int r = mpg123_framebyframe_next(handle_);
  if (r == MPG123_NEED_MORE) return DecodeResult::kNeedMore;
  if (r != MPG123_OK && r != MPG123_NEW_FORMAT) return DecodeResult::kError;
  unsigned long word = 0;
  unsigned char* body = nullptr;
  size_t body_bytes = 0;
  if (mpg123_framedata(handle_, &word, &body, &body_bytes) != MPG123_OK) return DecodeResult::kError;
  header_ = static_cast<uint32_t>(word);
  frame_size_ = body_bytes > 0x7fffffff ? 0x7fffffff : static_cast<int>(body_bytes);
  off_t num = 0;
  unsigned char* audio = nullptr;
  size_t bytes = 0;
  r = mpg123_framebyframe_decode(handle_, &num, &audio, &bytes);
  if (r != MPG123_OK && r != MPG123_NEW_FORMAT) return DecodeResult::kError;
  if (bytes > static_cast<size_t>(kOutputBytes)) bytes = kOutputBytes;
  if (bytes > 0 && audio) std::memcpy(out, audio, bytes);
  *pcm_bytes = static_cast<int>(bytes);
  return DecodeResult::kFrame;
}

}  // namespace audio
