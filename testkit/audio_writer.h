// Test audio: tones encoded to Ogg Vorbis (libvorbisenc) and to MP3
// (libmp3lame), and hand-made MP3 frames for the edge cases the players must
// survive: ID3 tags, junk, false syncs, a Xing header, mono, MPEG-2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Interleaved signed 16-bit samples of a sine tone (every channel the same).
std::vector<int16_t> tone_pcm(double hz, double seconds, int rate, int channels, double amplitude = 0.5);

struct OggToneSpec {
  double hz = 440;
  double seconds = 1.0;
  int rate = 44100;
  int channels = 2;
  float quality = 0.3f;
  // When above 0, a comment of about this many bytes, to make the headers
  // larger than a feed block.
  size_t comment_bytes = 0;
  // Per-channel tones for multichannel files; empty: every channel at hz.
  std::vector<double> channel_hz;
};
std::vector<uint8_t> ogg_tone(const OggToneSpec& spec);
// The same with the other fields at their defaults.
std::vector<uint8_t> ogg_tone(double hz, double seconds);
// Encodes the given interleaved PCM.
std::vector<uint8_t> ogg_encode(const std::vector<int16_t>& pcm, int rate, int channels, float quality = 0.3f,
                                size_t comment_bytes = 0);

struct Mp3ToneSpec {
  double hz = 660;
  double seconds = 1.0;
  int rate = 44100;
  int channels = 2;
  int kbps = 128;
  // Put an Info frame (with its table of contents) in front of the audio.
  bool info_frame = false;
};
std::vector<uint8_t> mp3_tone(const Mp3ToneSpec& spec);
// The same with the other fields at their defaults.
std::vector<uint8_t> mp3_tone(double hz, double seconds);

// Layer III frame headers built by hand.
struct Mp3FrameSpec {
  int version = 1;  // 1, 2, or 25 for MPEG-2.5
  int kbps = 128;
  int rate = 44100;
  bool mono = false;
  bool padding = false;
};
uint32_t mp3_header(const Mp3FrameSpec& spec);
// Whole frame size in bytes, header included.
int mp3_frame_bytes(const Mp3FrameSpec& spec);
// A frame of silence: the header, side information of zeros (no granule has
// any bits), zero padding to the frame size.
std::vector<uint8_t> mp3_silent_frame(const Mp3FrameSpec& spec);
std::vector<uint8_t> mp3_silent_frames(const Mp3FrameSpec& spec, int count);

struct XingSpec {
  uint32_t flags = 1 | 2 | 4 | 8;
  uint32_t frames = 0;
  uint32_t bytes = 0;
  std::vector<uint8_t> toc;  // 100 entries; empty: a straight line
  uint32_t quality = 50;
};
// A silent frame carrying a Xing header after the side information.
std::vector<uint8_t> mp3_xing_frame(const Mp3FrameSpec& frame, const XingSpec& xing);

// An ID3v2 tag of `body` bytes after its 10-byte header (a footer adds 10).
std::vector<uint8_t> id3v2_tag(uint32_t body, bool footer = false);
// The 128-byte ID3v1 tag ("TAG", title, ...).
std::vector<uint8_t> id3v1_tag(const std::string& title = "tone");

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes);

}  // namespace testkit
