/*
 * Builds audio byte streams in memory, with no file access. The encoder path synthesises
 * interleaved 16-bit PCM first, then hands it to libvorbis or LAME and collects what they emit.
 * The hand-made path computes a frame's size and header from one spec, zero-fills the rest, and
 * overlays a Xing block when asked. Tags are built separately, and the pieces can be joined with
 * the append helper. Apart from failures inside the vector operations, errors surface as
 * std::runtime_error, and the encoder state allocated so far is released before those throws.
 */
#include "testkit/audio_writer.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above, while Clang answers through __has_feature. That test is
// nested because a compiler lacking it could not parse the call.
#define QAV_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QAV_LSAN 1
#endif
#endif
#ifdef QAV_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testkit {

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// The frame count truncates: 1.0 s at 44100 Hz in stereo gives 44100 frames, so 88200 samples. The
// sine starts at phase zero. Keep amplitude within 0 to 1 so the rounded value fits in 16 bits;
// 0.5 peaks near 16384.
std::vector<int16_t> tone_pcm(double hz, double seconds, int rate, int channels, double amplitude) {
  size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> pcm(frames * channels);
  for (size_t i = 0; i < frames; i++) {
    double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; c++) pcm[i * channels + c] = static_cast<int16_t>(std::lround(v));
  }
  return pcm;
}

// ---- Ogg Vorbis ----

namespace {

// An ogg_page only points into buffers owned by the stream state, so both parts are copied out
// before the next call on that stream.
void put_page(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> ogg_encode(const std::vector<int16_t>& pcm, int rate, int channels, float quality,
                                size_t comment_bytes) {
  vorbis_info vi;
  vorbis_info_init(&vi);
#ifdef QAV_LSAN
  // libvorbisenc keeps a block of its setup for streams of more than two
  // channels; that is the encoder's, not ours to report.
  __lsan_disable();
#endif
  int init = vorbis_encode_init_vbr(&vi, channels, rate, quality);
#ifdef QAV_LSAN
  // Re-enabled before the result is checked, so the throwing path does not leave leak detection
  // off.
  __lsan_enable();
#endif
  if (init != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("vorbis_encode_init_vbr failed");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "tone");
  if (comment_bytes > 0) {
    std::string big(comment_bytes, 'x');
    vorbis_comment_add_tag(&vc, "PADDING", big.c_str());
  }
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The serial number is fixed, so it does not vary between runs.
  ogg_stream_init(&os, 0x51a7);

  std::vector<uint8_t> out;
  ogg_packet header, header_comm, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comm);
  ogg_stream_packetin(&os, &header_code);
  // Vorbis wants the three headers in this order and the audio to begin on a fresh page. Flushing
  // forces out partly filled pages, which pageout would hold back.
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) put_page(out, og);

  const size_t frames = pcm.size() / channels;
  const size_t step = 1024;
  bool eos = false;
  // Feeds up to 1024 frames per pass, then signals the end: 2500 frames go in as 1024, 1024, 452
  // and finally 0. The loop stops on the end-of-stream page, not when the input runs out, because
  // the encoder still holds buffered audio then.
  for (size_t at = 0; !eos;) {
    size_t n = at < frames ? std::min(step, frames - at) : 0;
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; i++) {
        // Libvorbis takes one float array per channel, so this de-interleaves and scales to the
        // range -1 up to just below 1.
        for (int c = 0; c < channels; c++) buf[c][i] = pcm[(at + i) * channels + c] / 32768.0f;
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);  // the end: the last packet carries end-of-stream
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is requested here because the block goes through the bitrate manager, which
      // hands out the finished packets below.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          put_page(out, og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // The info struct goes last because the DSP state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<uint8_t> ogg_tone(const OggToneSpec& spec) {
  std::vector<int16_t> pcm = tone_pcm(spec.hz, spec.seconds, spec.rate, spec.channels);
  // Each listed frequency overwrites its own channel in the interleaved buffer. Channels beyond
  // the list keep spec.hz, and surplus entries are ignored. The mono tone has the same frame count
  // because seconds and rate match.
  if (!spec.channel_hz.empty()) {
    for (int c = 0; c < spec.channels && c < static_cast<int>(spec.channel_hz.size()); c++) {
      std::vector<int16_t> one = tone_pcm(spec.channel_hz[c], spec.seconds, spec.rate, 1);
      for (size_t i = 0; i < one.size(); i++) pcm[i * spec.channels + c] = one[i];
    }
  }
  return ogg_encode(pcm, spec.rate, spec.channels, spec.quality, spec.comment_bytes);
}

// ---- MP3 through libmp3lame ----

std::vector<uint8_t> mp3_tone(const Mp3ToneSpec& spec) {
  lame_global_flags* gf = lame_init();
  if (!gf) throw std::runtime_error("lame_init failed");
  lame_set_in_samplerate(gf, spec.rate);
  // Setting the output rate explicitly stops LAME from choosing another one and resampling.
  lame_set_out_samplerate(gf, spec.rate);
  lame_set_num_channels(gf, spec.channels);
  lame_set_mode(gf, spec.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(gf, spec.kbps);
  // LAME writes this frame by default, so it has to be switched off explicitly.
  lame_set_bWriteVbrTag(gf, spec.info_frame ? 1 : 0);
  lame_set_quality(gf, 5);
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    throw std::runtime_error("lame_init_params failed");
  }
  std::vector<int16_t> pcm = tone_pcm(spec.hz, spec.seconds, spec.rate, spec.channels);
  const int frames = static_cast<int>(pcm.size() / spec.channels);
  // LAME's worst-case estimate plus headroom for the flush, which writes into the same buffer:
  // 44100 frames give 78709 bytes. The resize further down trims it to what was written.
  std::vector<uint8_t> out(static_cast<size_t>(1.25 * frames + 7200) + 16384);
  int n;
  // The interleaved call expects two channels, so mono uses the planar one with the same buffer
  // passed for both sides.
  if (spec.channels == 1) {
    n = lame_encode_buffer(gf, pcm.data(), pcm.data(), frames, out.data(), static_cast<int>(out.size()));
  } else {
    n = lame_encode_buffer_interleaved(gf, pcm.data(), frames, out.data(), static_cast<int>(out.size()));
  }
  if (n < 0) {
    lame_close(gf);
    throw std::runtime_error("lame_encode_buffer failed");
  }
  int m = lame_encode_flush(gf, out.data() + n, static_cast<int>(out.size()) - n);
  if (m < 0) {
    lame_close(gf);
    throw std::runtime_error("lame_encode_flush failed");
  }
  out.resize(static_cast<size_t>(n + m));
  if (spec.info_frame) {
    // The encoder left room for the Info frame at the start; fill it now that
    // the frame count and the table are known.
    unsigned char tag[2880];
    size_t len = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (len > 0 && len <= out.size()) std::memcpy(out.data(), tag, len);
  }
  lame_close(gf);
  return out;
}

// ---- hand-made frames ----

namespace {

// The lower MPEG versions halve or quarter the base rates but keep their index: 22050 in version 2
// gives 0, and 12000 in version 25 gives 1.
int rate_index(const Mp3FrameSpec& s) {
  static const int base[3] = {44100, 48000, 32000};
  int div = s.version == 1 ? 1 : s.version == 2 ? 2 : 4;
  for (int i = 0; i < 3; i++) {
    if (base[i] / div == s.rate) return i;
  }
  throw std::runtime_error("no sampling-rate index for this rate");
}

int bitrate_index(const Mp3FrameSpec& s) {
  static const int v1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  const int* t = s.version == 1 ? v1 : v2;
  // Entries 0 and 15 mean free format and a forbidden value, so neither is matched and a kbps of 0
  // throws.
  for (int i = 1; i < 15; i++) {
    if (t[i] == s.kbps) return i;
  }
  throw std::runtime_error("no bit-rate index for this rate");
}

int side_info_bytes(const Mp3FrameSpec& s) {
  if (s.version == 1) return s.mono ? 17 : 32;
  return s.mono ? 9 : 17;
}

}  // namespace

// Packs the four header bytes with the sync bits on top. Version 1 at 128 kbps and 44100 Hz,
// stereo and unpadded, has bit-rate index 9 and rate index 0, giving 0xfffb9000.
uint32_t mp3_header(const Mp3FrameSpec& s) {
  uint32_t version = s.version == 1 ? 3 : s.version == 2 ? 2 : 0;
  uint32_t b1 = 0xe0 | (version << 3) | (1 << 1) | 1;  // Layer III, no CRC
  uint32_t b2 = (static_cast<uint32_t>(bitrate_index(s)) << 4) | (static_cast<uint32_t>(rate_index(s)) << 2) |
                (s.padding ? 2u : 0u);
  uint32_t b3 = (s.mono ? 3u : 0u) << 6;
  return 0xff000000u | (b1 << 16) | (b2 << 8) | b3;
}

int mp3_frame_bytes(const Mp3FrameSpec& s) {
  // A frame holds 1152 samples in version 1 and 576 otherwise; divided by 8 bits, that is 144 or
  // 72. At 128 kbps and 44100 Hz the division truncates to 417 bytes, or 418 with padding.
  int coeff = s.version == 1 ? 144 : 72;
  return coeff * s.kbps * 1000 / s.rate + (s.padding ? 1 : 0);
}

std::vector<uint8_t> mp3_silent_frame(const Mp3FrameSpec& s) {
  std::vector<uint8_t> f(static_cast<size_t>(mp3_frame_bytes(s)), 0);
  uint32_t h = mp3_header(s);
  for (int i = 0; i < 4; i++) f[i] = static_cast<uint8_t>(h >> (24 - 8 * i));
  return f;
}

std::vector<uint8_t> mp3_silent_frames(const Mp3FrameSpec& s, int count) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> f = mp3_silent_frame(s);
  for (int i = 0; i < count; i++) append(out, f);
  return out;
}

std::vector<uint8_t> mp3_xing_frame(const Mp3FrameSpec& frame, const XingSpec& x) {
  std::vector<uint8_t> f = mp3_silent_frame(frame);
  // The Xing block follows the 4-byte header and the side information, so it starts at byte 36 for
  // version 1 stereo.
  size_t at = 4 + static_cast<size_t>(side_info_bytes(frame));
  // Writes big-endian and advances the shared position. The checked access throws if the frame is
  // too small for the fields.
  auto be32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) f.at(at++) = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  std::memcpy(&f.at(at), "Xing", 4);
  at += 4;
  be32(x.flags);
  // Optional fields follow in flag-bit order and take no space when absent, so each later offset
  // depends on the earlier flags.
  if (x.flags & 1) be32(x.frames);
  if (x.flags & 2) be32(x.bytes);
  if (x.flags & 4) {
    for (int i = 0; i < 100; i++) {
      // The default table is linear: entry 50 is 128 and entry 99 is 253. A supplied table needs
      // at least 100 entries, or the checked access throws.
      f.at(at++) = x.toc.empty() ? static_cast<uint8_t>(i * 256 / 100) : x.toc.at(i);
    }
  }
  if (x.flags & 8) be32(x.quality);
  return f;
}

// The size is stored seven bits per byte, so no size byte can look like a sync byte: a body of 300
// becomes 0, 0, 2, 44. It excludes header and footer, and must stay below 2^28 to fit.
std::vector<uint8_t> id3v2_tag(uint32_t body, bool footer) {
  std::vector<uint8_t> t = {'I', 'D', '3', 3, 0, static_cast<uint8_t>(footer ? 0x10 : 0),
                            static_cast<uint8_t>((body >> 21) & 0x7f), static_cast<uint8_t>((body >> 14) & 0x7f),
                            static_cast<uint8_t>((body >> 7) & 0x7f), static_cast<uint8_t>(body & 0x7f)};
  // The body holds stray sync patterns, so a player that reads into the tag
  // finds them.
  for (uint32_t i = 0; i < body; i++) t.push_back(i % 7 == 0 ? 0xff : static_cast<uint8_t>(0xfb - (i % 3)));
  if (footer) {
    // The footer repeats the header with its magic reversed, so the ten bytes are copied before
    // appending.
    std::vector<uint8_t> foot(t.begin(), t.begin() + 10);
    foot[0] = '3';
    foot[1] = 'D';
    foot[2] = 'I';
    append(t, foot);
  }
  return t;
}

std::vector<uint8_t> id3v1_tag(const std::string& title) {
  std::vector<uint8_t> t(128, 0);
  std::memcpy(t.data(), "TAG", 3);
  // The title field holds 30 bytes; longer titles are cut and shorter ones stay zero-padded.
  std::memcpy(t.data() + 3, title.data(), std::min<size_t>(title.size(), 30));
  // A fake header inside the tag: played, it would decode as a frame.
  t[40] = 0xff;
  t[41] = 0xfb;
  t[42] = 0x90;
  t[43] = 0x64;
  return t;
}

std::vector<uint8_t> ogg_tone(double hz, double seconds) {
  OggToneSpec s;
  s.hz = hz;
  s.seconds = seconds;
  return ogg_tone(s);
}

std::vector<uint8_t> mp3_tone(double hz, double seconds) {
  Mp3ToneSpec s;
  s.hz = hz;
  s.seconds = seconds;
  return mp3_tone(s);
}

}  // namespace testkit
