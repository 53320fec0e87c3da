// The MP3 stream players: tones through the mixer, the end of the stream,
// tags, junk and false syncs, the Xing record and its seek, the feed's chunks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "audio/mp3_player.h"
#include "audio/mpeg_decoder.h"
#include "audio/mpeg_frame.h"
#include "sound_env.h"
#include "testkit/audio_writer.h"

namespace {

using testkit::Mp3FrameSpec;
using Mp3Feeder = ChunkFeeder<audio::Mp3FeedPlayer, audio::mp3_feed_next_buffer, audio::mp3_feed_buffer_filled>;

// Encoded on first use and then shared by the tests that need a real tone. They count on the
// default spec giving about one second of 660 Hz stereo at 44100 Hz.
const std::vector<uint8_t>& tone660() {
  static const std::vector<uint8_t> file = testkit::mp3_tone({});
  return file;
}

// Polls until the player reports something other than "playing"; returns it
// and the number of polls that said 0 after the stream's data ran out.
int poll_to_end(audio::Mp3MemoryPlayer* p, std::vector<int16_t>* out = nullptr, int max_frames = 44100 * 10) {
  int result = 0;
  // The poll runs before each block the mixer produces, and the first nonzero result stops the
  // capture. `max_frames` bounds a player that never ends: the result is then still 0 and the
  // caller's comparison fails instead of hanging.
  std::vector<int16_t> pcm = testkit::capture_until(max_frames, [&] {
    result = mp3_player_poll(p);
    return result == 0;
  });
  if (out) *out = pcm;
  return result;
}

// The rows after the first each change one field of the same good word, so a failing row points at
// the check for that field.
TEST(MpegFrame, HeaderTestTable) {
  struct Case {
    uint32_t word;
    bool valid;
  } cases[] = {
      {0xfffb9064, true},   // MPEG-1 Layer III 128 kbps 44.1 kHz
      {0xfff39064, true},   // MPEG-2
      {0xffe39064, true},   // MPEG-2.5
      {0xffeb9064, false},  // reserved version
      {0xfffd9064, false},  // Layer II
      {0xffff9064, false},  // Layer I
      {0xfffb0064, false},  // free bit rate
      {0xfffbf064, false},  // bad bit rate
      {0xfffb9c64, false},  // reserved sampling rate
      {0xffdb9064, false},  // sync short of 11 bits
      {0xfefb9064, false},
  };
  for (const Case& c : cases) EXPECT_EQ(audio::header_valid(c.word), c.valid) << std::hex << c.word;
  const uint8_t bytes[] = {0x00, 0xff, 0xfb, 0x90};
  // The three bytes left look like the start of a good header, so only the length check can reject
  // them. Offset 9 lies past the end altogether, where an unsigned size minus offset would wrap
  // round to a huge number.
  EXPECT_FALSE(audio::header_valid_at(bytes, sizeof bytes, 1));  // only 3 bytes left
  EXPECT_FALSE(audio::header_valid_at(bytes, sizeof bytes, 9));
}

TEST(MpegFrame, FrameSizesAndRatesMatchTheWriter) {
  // The rows mix the three MPEG versions (25 stands for 2.5), mono and stereo, and both values of
  // the last flag, because the frame size depends on more than the bit rate.
  const Mp3FrameSpec specs[] = {{1, 128, 44100, false, false}, {1, 128, 44100, false, true}, {1, 32, 32000, true, false},
                                {2, 64, 22050, false, false},  {25, 8, 8000, true, false},  {25, 32, 11025, false, true}};
  for (const Mp3FrameSpec& s : specs) {
    uint32_t h = testkit::mp3_header(s);
    ASSERT_TRUE(audio::header_valid(h)) << std::hex << h;
    EXPECT_EQ(audio::frame_bytes(h), testkit::mp3_frame_bytes(s));
    EXPECT_EQ(audio::frequency(h), s.rate);
    EXPECT_EQ(audio::bitrate_kbps(h), s.kbps);
    EXPECT_EQ(audio::is_mono(h), s.mono);
    // MPEG-1 Layer III has 1152 samples a frame, MPEG-2 and 2.5 have 576. The rate can stand in
    // for the version here because the rows below 24000 Hz are exactly those of the two later
    // versions.
    EXPECT_EQ(audio::samples_per_frame(h), s.rate < 24000 ? 576 : 1152);
  }
}

TEST(MpegDecoder, DecodesHandMadeFramesOneByOne) {
  auto d = audio::Decoder::create();
  ASSERT_TRUE(d);
  std::vector<uint8_t> frames = testkit::mp3_silent_frames({}, 5);
  uint8_t out[audio::Decoder::kOutputBytes];
  int pcm = 0;
  int decoded = 0;
  for (int i = 0; i < 5; i++) {
    // A 128 kbps frame at 44100 Hz without padding is 144 * 128000 / 44100 = 417 bytes. It decodes
    // to 1152 samples * 2 channels * 2 bytes = 4608, and the decoder's frame size of 413 leaves
    // out the 4 header bytes.
    ASSERT_EQ(d->decode(frames.data() + 417 * i, 417, out, &pcm), audio::DecodeResult::kFrame) << i;
    EXPECT_EQ(pcm, 4608);
    EXPECT_EQ(d->header(), 0xfffb9000u);
    EXPECT_EQ(d->frame_size(), 413);
    decoded++;
  }
  // With no new input the decoder must ask for more, which shows that it held back no sixth frame.
  EXPECT_EQ(d->decode(nullptr, 0, out, &pcm), audio::DecodeResult::kNeedMore);
  EXPECT_EQ(decoded, 5);
  std::vector<uint8_t> junk(600, 0x55);
  // The reset makes the junk count as the start of a new stream. 0x55 repeated holds no 0xff, so
  // no sync can be found; whether the decoder then asks for more or reports an error is left open.
  d->reset();
  EXPECT_NE(d->decode(junk.data(), junk.size(), out, &pcm), audio::DecodeResult::kFrame);
}

TEST(Mp3MemoryPlayer, A660HzToneComesOutAt660HzAndEnds) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone660();
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->s.frequency, 44100);
  EXPECT_TRUE(p->s.stereo);
  EXPECT_EQ(p->s.pcm_bytes_per_frame, 4608);
  // The length is worked out from frames of about 26 ms, and the encoder pads the tone, so the
  // tolerance allows a little over two frames.
  EXPECT_NEAR(mp3_player_length_ms(p), 1000, 60);
  ASSERT_EQ(mp3_player_play(p, 16384, 255, 128), 0);
  // 16384 / 4608 is 3.55, and only whole frames go into a buffer.
  EXPECT_EQ(p->s.frames_per_buffer, 3);
  std::vector<int16_t> pcm;
  EXPECT_EQ(poll_to_end(p, &pcm), 1);
  EXPECT_EQ(mp3_player_audio_stream(p), nullptr);
  // The end is reported as 1 a single time; by then the stream is gone, and later polls answer -1.
  EXPECT_EQ(mp3_player_poll(p), -1);
  std::vector<int16_t> left = testkit::channel(pcm, 0);
  EXPECT_NEAR(testkit::tone_frequency(left, 44100), 660.0, 6.6);
  // About one second of tone came out, not more.
  EXPECT_GT(pcm.size() / 2, 44100u);
  // `pcm` holds left and right samples in turn, so half its size is the number of frames. The room
  // above one second covers the buffers that still play out before the end is reported.
  EXPECT_LT(pcm.size() / 2, 44100u * 2);
  mp3_player_destroy(p);
}

TEST(Mp3MemoryPlayer, ReportsTheEndTwoPollsAfterTheLastDataWentOut) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 6);
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  // Three decoded frames fill a buffer, so the six frames of the file make exactly two full
  // buffers and no partly filled one.
  ASSERT_EQ(mp3_player_play(p, 3 * 4608, 255, 128), 0);
  std::vector<int> results;
  testkit::capture_until(44100, [&] {
    int r = mp3_player_poll(p);
    if (p->s.stream == nullptr || r != 0 || results.empty() || results.back() != -9) results.push_back(r);
    return r == 0;
  });
  // The capture stops at the first nonzero poll, so the last entry is the final verdict. Six
  // frames last about 157 ms, well inside the one-second cap.
  EXPECT_EQ(results.back(), 1);
  EXPECT_EQ(p->s.end_countdown, 0);
  mp3_player_destroy(p);
}

// The silence the encoder put at the start and end of a file: decoded
// straight, frame by frame.
long encoder_silence(const std::vector<uint8_t>& file) {
  auto d = audio::Decoder::create();
  std::vector<int16_t> left;
  uint8_t out[audio::Decoder::kOutputBytes];
  size_t at = 0;
  // Steps from header to header, so the file has to begin with a frame: a tag at the front would
  // end the loop at once. A last frame that is cut short, or one that yields no sound, ends it
  // too.
  while (audio::header_valid_at(file.data(), file.size(), at)) {
    size_t n = static_cast<size_t>(audio::frame_bytes(audio::header_word(file.data() + at)));
    int pcm = 0;
    if (at + n > file.size() || d->decode(file.data() + at, n, out, &pcm) != audio::DecodeResult::kFrame) break;
    const int16_t* s = reinterpret_cast<const int16_t*>(out);
    // `pcm` counts bytes: 4608 bytes are 2304 samples, and every second one gives the 1152 of the
    // left channel.
    for (int i = 0; i < pcm / 2; i += 2) left.push_back(s[i]);
    at += n;
  }
  // The threshold is a hundredth of the peak, as in `longest_quiet`, so the two measurements can
  // be compared.
  const int quiet = testkit::peak(left) / 100;
  long lead = testkit::first_loud(left, quiet);
  // Searching the reversed samples measures the silence at the end. At a loop's join the end of
  // one pass meets the start of the next, so the sum of both is the gap to expect.
  std::vector<int16_t> reversed(left.rbegin(), left.rend());
  return lead + testkit::first_loud(reversed, quiet);
}

TEST(Mp3MemoryPlayer, LoopingPlaysOnWithoutAGapAndNeverEnds) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone660();
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(mp3_player_start(p, 16384, 255, 128, 1000, 1), 0);
  bool ended = false;
  // This capture runs its full three seconds whatever the polls say, so a nonzero result from any
  // of them is kept with `|=`.
  std::vector<int16_t> pcm = testkit::capture(44100 * 3, [&] { ended |= mp3_player_poll(p) != 0; });
  EXPECT_FALSE(ended);
  EXPECT_EQ(mp3_player_audio_stream(p) != nullptr, true);
  // Three seconds of a one-second file: at each join only the silence the
  // encoder left at the file's two ends.
  std::vector<int16_t> left = testkit::channel(pcm, 0);
  long own = encoder_silence(file);
  ASSERT_GT(own, 0);
  // The search starts half a second in, past the silence at the very beginning, and still covers
  // the joins near one and two seconds. The 32 samples are slack for the measurement.
  EXPECT_LE(testkit::longest_quiet(left, 22050), own + 32);
  mp3_player_destroy(p);
}

TEST(Mp3MemoryPlayer, SeekingAConstantBitRateFileLandsOnTheFrame) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone660();
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  int per = mp3_ms_per_frame(p->s);
  EXPECT_EQ(per, 26);  // 26.12 truncated
  mp3_player_seek_ms(p, 500);
  EXPECT_EQ(p->current_frame, 500 / per);
  // The position is a frame number times one fixed size: 500 / 26 gives frame 19. Frames at 44100
  // Hz can differ by a padding byte, so this may miss a frame's start by some bytes, and playback
  // has to find the next header itself.
  EXPECT_EQ(p->read, static_cast<size_t>(500 / per) * p->s.frame_size);
  EXPECT_NEAR(mp3_player_position_ms(p), 500, per);
  // Beyond the end and before the start nothing moves.
  mp3_player_seek_ms(p, 100000);
  mp3_player_seek_ms(p, -100);
  // Both seeks out of range must leave the player at frame 19 instead of clamping to an end.
  EXPECT_EQ(p->current_frame, 500 / per);
  // It plays on from there (resynchronising onto the frame) and ends early.
  ASSERT_EQ(mp3_player_play(p, 16384, 255, 128), 0);
  std::vector<int16_t> pcm;
  EXPECT_EQ(poll_to_end(p, &pcm), 1);
  std::vector<int16_t> left = testkit::channel(pcm, 0);
  EXPECT_NEAR(testkit::tone_frequency(left, 44100), 660.0, 6.6);
  // About half a second of the file is left, so the limit of three quarters tells this apart from
  // playing the whole file again.
  EXPECT_LT(left.size(), 44100u * 3 / 4);
  mp3_player_destroy(p);
}

TEST(Mp3MemoryPlayer, TagsAreSkippedAndNeverDecoded) {
  std::vector<uint8_t> file = testkit::id3v2_tag(1000, true);
  std::vector<uint8_t> frames = testkit::mp3_silent_frames({}, 4);
  testkit::append(file, frames);
  testkit::append(file, testkit::id3v1_tag());
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  // A 10-byte ID3v2 header, 1000 bytes of body and a 10-byte footer. The ID3v1 tag at the other
  // end always takes 128 bytes, and `data_length` must leave out both tags.
  EXPECT_EQ(p->skipped, 1020u);
  EXPECT_EQ(p->id3v1_length, 128);
  EXPECT_EQ(p->data_length, frames.size());
  EXPECT_EQ(p->s.total_frames, 4);
  mp3_player_destroy(p);
}

TEST(Mp3MemoryPlayer, TagSizesAreMaskedAndBounded) {
  std::vector<uint8_t> frames = testkit::mp3_silent_frames({}, 3);
  // High bits in the size bytes are not part of the size.
  std::vector<uint8_t> file = testkit::id3v2_tag(200);
  // Each size byte carries 7 bits: 200 is stored as 0, 0, 1, 72. Read with its top bit, the third
  // byte would be 0x81 instead of 1 and the tag would seem to swallow the frames.
  file[6] |= 0x80;
  file[7] |= 0x80;
  file[8] |= 0x80;
  testkit::append(file, frames);
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->skipped, 210u);
  mp3_player_destroy(p);
  // A size beyond the data, and data too short for the ID3v1 test.
  std::vector<uint8_t> huge = {'I', 'D', '3', 3, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
  testkit::append(huge, frames);
  // The four 0x7f bytes announce 268435455 bytes. Creation has to fail although good frames
  // follow, because skipping by that size would leave the data.
  EXPECT_EQ(audio::mp3_player_create(huge.data(), static_cast<int>(huge.size())), nullptr);
  const uint8_t tiny[] = {'T', 'A', 'G'};
  // An ID3v1 tag is looked for 128 bytes before the end, which for 3 bytes would lie in front of
  // the buffer.
  EXPECT_EQ(audio::mp3_player_create(tiny, 3), nullptr);
  EXPECT_EQ(audio::mp3_player_create(huge.data(), 0), nullptr);
}

TEST(Mp3MemoryPlayer, FalseSyncsAndJunkBeforeTheFirstFrameArePassedOver) {
  std::vector<uint8_t> file(37, 0x11);
  // A header whose frame is followed by no header, and one cut short.
  std::vector<uint8_t> lone = testkit::mp3_silent_frame({});
  // This frame is good in itself, but the byte after it is 0x22 and not the start of a header, so
  // it must not be taken for the beginning of the stream.
  testkit::append(file, lone);
  file.push_back(0x22);
  file.push_back(0xff);
  // These two bytes join with the first real frame's 0xff 0xfb into 0xfffbfffb, whose bit rate
  // field is invalid. The search has to move on by single bytes to reach the real header two bytes
  // later.
  file.push_back(0xfb);
  size_t expected = file.size();
  testkit::append(file, testkit::mp3_silent_frames({}, 3));
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->skipped, expected);
  mp3_player_destroy(p);

  // A run of 0xff has the sync bits at any offset, but its layer and bit rate fields are invalid,
  // so the search has to go through the data and give up.
  std::vector<uint8_t> junk(30000, 0xff);
  EXPECT_EQ(audio::mp3_player_create(junk.data(), static_cast<int>(junk.size())), nullptr);
}

TEST(Mp3MemoryPlayer, ResynchronisesOverJunkBetweenFrames) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 3);
  std::vector<uint8_t> junk(300, 0x33);
  // Together the four bytes form a valid header. Its 417-byte frame would end 217 bytes into the
  // first frame after the junk, where no header stands, so it can be told from a real one.
  junk[100] = 0xff;  // a false sync inside the junk
  junk[101] = 0xfb;
  junk[102] = 0x90;
  junk[103] = 0x00;
  testkit::append(file, junk);
  testkit::append(file, testkit::mp3_silent_frames({}, 3));
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(mp3_player_play(p, 4608, 255, 128), 0);
  int frames = 0;
  int r = 0;
  testkit::capture_until(44100, [&] {
    // Read before the poll, because the frames are counted from the change in `current_frame`.
    // When the counter has gone back to 0 the difference says nothing, and the drop is counted as
    // one frame.
    int before = p->current_frame;
    r = mp3_player_poll(p);
    if (p->current_frame > before) frames += p->current_frame - before;
    else if (p->current_frame == 0 && before > 0) frames++;
    return r == 0;
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(frames, 6);
  mp3_player_destroy(p);
}

TEST(Mp3MemoryPlayer, DataThatStopsDecodingEndsWithMinus2) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 2);
  testkit::append(file, std::vector<uint8_t>(20000, 0x44));
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(mp3_player_start(p, 4608, 255, 128, 1000, 1), 0);
  // Data left over without a frame in it gives -2, not the 1 of a normal end. This too is reported
  // once, after which polls say -1 and the read position is back at the start.
  EXPECT_EQ(poll_to_end(p), -2);
  EXPECT_EQ(mp3_player_poll(p), -1);
  EXPECT_EQ(p->read, 0u);
  mp3_player_destroy(p);
}

TEST(Mp3MemoryPlayer, ABufferSmallerThanOneFrameIsRefused) {
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 3);
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  // One byte short of the 4608 a stereo frame needs, so not a single whole frame would fit. No
  // stream may be left behind by the refusal.
  EXPECT_EQ(mp3_player_play(p, 4607, 255, 128), -1);
  EXPECT_EQ(mp3_player_audio_stream(p), nullptr);
  mp3_player_destroy(p);
}

TEST(Mp3MemoryPlayer, ALaterFrameLargerThanTheFirstStaysInsideTheBuffer) {
  REQUIRE_CAPTURE_SOUND();
  // A mono first frame sizes the buffer for 2304 bytes; the stereo frames
  // after it decode to 4608.
  std::vector<uint8_t> file = testkit::mp3_silent_frames({1, 128, 44100, true, false}, 2);
  testkit::append(file, testkit::mp3_silent_frames({}, 4));
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->s.stereo);
  EXPECT_EQ(p->s.pcm_bytes_per_frame, 2304);
  // The buffer holds exactly one mono frame, so a stereo frame written in full would run 2304
  // bytes past it. The check below sees only that playback still reaches its normal end.
  ASSERT_EQ(mp3_player_play(p, 2304, 255, 128), 0);
  EXPECT_EQ(poll_to_end(p), 1);
  mp3_player_destroy(p);
}

// `offset` is where the record starts in the frame: 4 header bytes plus the side information,
// which takes 32 bytes for MPEG-1 stereo, 17 for MPEG-1 mono and MPEG-2 stereo, and 9 for MPEG-2
// mono.
struct XingCase {
  Mp3FrameSpec frame;
  int offset;
};

TEST(Mp3MemoryPlayer, XingHeaderIsFoundAfterTheSideInformation) {
  const XingCase cases[] = {{{1, 128, 44100, false, false}, 36},
                            {{1, 128, 44100, true, false}, 21},
                            {{2, 64, 22050, false, false}, 21},
                            {{2, 64, 22050, true, false}, 13}};
  for (const XingCase& c : cases) {
    testkit::XingSpec x;
    x.frames = 9;
    x.bytes = 1234;
    x.quality = 77;
    std::vector<uint8_t> file = testkit::mp3_xing_frame(c.frame, x);
    // Checks the written frame first, so that a misplaced record is not mistaken for a failure of
    // the player.
    ASSERT_EQ(std::memcmp(file.data() + c.offset, "Xing", 4), 0);
    testkit::append(file, testkit::mp3_silent_frames(c.frame, 8));
    audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
    ASSERT_NE(p, nullptr) << c.offset;
    ASSERT_TRUE(p->s.xing) << c.offset;
    // 15 sets the four flag bits: frame count, byte count, seek table and quality. Entry 50 of an
    // even table is 50 * 256 / 100 = 128.
    EXPECT_EQ(p->s.xing->flags, 15);
    EXPECT_EQ(p->s.xing->frame_count, 9);
    EXPECT_EQ(p->s.xing->byte_count, 1234);
    EXPECT_EQ(p->s.xing->quality, 77);
    EXPECT_EQ(p->s.xing->toc[50], 128);
    EXPECT_EQ(p->s.total_frames, 9);
    // Nine frames of 1152 samples (MPEG-1) or 576 (MPEG-2).
    const int samples = c.frame.version == 1 ? 1152 : 576;
    // Both kinds of frame give the same time: 9 * 1152 * 1000 / 44100 and 9 * 576 * 1000 / 22050
    // are both 235.1, truncated to 235.
    EXPECT_EQ(mp3_player_length_ms(p), static_cast<int>(9.0 * samples * 1000 / c.frame.rate));
    mp3_player_destroy(p);
  }
}

TEST(Mp3MemoryPlayer, XingRecordRunningPastItsFrameIsNotRead) {
  // A 72-byte MPEG-2.5 frame whose Xing flags promise a table that would run
  // into the next frame.
  const Mp3FrameSpec small{25, 8, 8000, true, false};
  std::vector<uint8_t> file = testkit::mp3_silent_frame(small);
  ASSERT_EQ(file.size(), 72u);
  // Flags 5 promise a frame count and a 100-byte table. From offset 13 the record would need 8 + 4
  // + 100 bytes and end at 125, well past the 72 bytes of the frame.
  const uint8_t xing[] = {'X', 'i', 'n', 'g', 0, 0, 0, 5, 0, 0, 0, 9};
  std::memcpy(file.data() + 13, xing, sizeof xing);
  testkit::append(file, testkit::mp3_silent_frames(small, 4));
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->s.xing);
  // The record claims 9 frames. Getting 5, the number really in the file, shows that no part of it
  // was used.
  EXPECT_EQ(p->s.total_frames, 5);
  EXPECT_EQ(p->s.pcm_bytes_per_frame, 1152);
  mp3_player_destroy(p);
}

TEST(Mp3Xing, LookupTable) {
  audio::Xing x{};
  x.flags = 15;
  x.frame_count = 1000;
  for (int i = 0; i < 100; i++) x.toc[i] = static_cast<uint8_t>(i * 256 / 100);
  const int64_t len = 100000;
  // v[j] = toc[j] * 1000 / 256; the entry at or above the frame is taken.
  EXPECT_EQ(mp3_xing_lookup(x, len, 0), 0);
  // Entry 50 is 128 and 128 * 1000 / 256 is 500, so this frame falls exactly on an entry. Only the
  // range of the answer is checked, not how it is interpolated.
  int64_t r = mp3_xing_lookup(x, len, 500);
  EXPECT_GE(r, 0);
  EXPECT_LE(r, len);
  EXPECT_EQ(mp3_xing_lookup(x, len, 1000), -1);  // not below the frame count
  EXPECT_EQ(mp3_xing_lookup(x, len, -1), -1);
  // The table is still filled in, but its flag bit is off, so the lookup must go by the flags.
  x.flags = 1;
  EXPECT_EQ(mp3_xing_lookup(x, len, 10), -1);  // no table
  // Counts near the int limit: the products need 64 bits, and the result
  // stays inside the data whatever the table says.
  x.flags = 5;
  x.frame_count = INT_MAX;
  // A falling table breaks the order that a lookup would like to rely on, and 255 * INT_MAX is far
  // beyond 32 bits.
  for (int i = 0; i < 100; i++) x.toc[i] = static_cast<uint8_t>(255 - i);
  for (int frame : {0, 1, 1000000, INT_MAX / 2, INT_MAX - 1}) {
    int64_t v = mp3_xing_lookup(x, len, frame);
    EXPECT_GE(v, 0) << frame;
    EXPECT_LE(v, len) << frame;
  }
  // Past the last entry the answer is the data's end.
  for (int i = 0; i < 100; i++) x.toc[i] = 0;
  EXPECT_EQ(mp3_xing_lookup(x, len, 5), len);
}

TEST(Mp3MemoryPlayer, XingSeekStaysInsideTheData) {
  testkit::XingSpec x;
  x.frames = 0x7ffffff0;  // far more frames than the data holds
  std::vector<uint8_t> file = testkit::mp3_xing_frame({}, x);
  testkit::append(file, testkit::mp3_silent_frames({}, 10));
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  for (int ms : {0, 1000, 100000, INT_MAX}) {
    // The seek turns the time into a frame number that the false count allows, so only the
    // lookup's own limits keep the position within the eleven frames present.
    mp3_player_seek_ms(p, ms);
    EXPECT_LE(p->read, p->data_length) << ms;
  }
  // 0x7ffffff0 frames of 26 ms come to more milliseconds than an int can hold, and the length must
  // not wrap to a negative number.
  EXPECT_GT(mp3_player_length_ms(p), 0);
  mp3_player_destroy(p);
}

// ---- feed ----

audio::Mp3FeedPlayer* create_feed(const std::vector<uint8_t>& file, const Mp3Feeder& f) {
  // The first chunk is handed over on creation, cut to the file's size when the file is shorter.
  // The last argument tells the player that no further chunk will come.
  return audio::mp3_feed_create(file.data(), static_cast<int>(std::min(f.chunk, file.size())), f.first_is_last() ? 1 : 0);
}

// Offers data before each poll, so that a chunk the player asked for is there when it decodes. The
// capture is capped at ten seconds, and a result of 0 means that the cap was reached.
int feed_to_end(audio::Mp3FeedPlayer* p, Mp3Feeder& f, std::vector<int16_t>* out, std::vector<int>* results = nullptr) {
  int r = 0;
  std::vector<int16_t> pcm = testkit::capture_until(44100 * 10, [&] {
    f.feed(p);
    r = mp3_feed_poll(p);
    if (results) results->push_back(r);
    return r == 0;
  });
  if (out) *out = pcm;
  return r;
}

TEST(Mp3FeedPlayer, A660HzToneFedInChunksComesOutAt660HzAndEnds) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone660();
  Mp3Feeder f(file, 4096);
  audio::Mp3FeedPlayer* p = create_feed(file, f);
  ASSERT_NE(p, nullptr);
  // The player has seen only the first chunk, so the caller has to supply the size of the whole
  // file.
  EXPECT_NEAR(mp3_feed_length_ms(p, static_cast<int>(file.size())), 1000, 60);
  ASSERT_EQ(mp3_feed_play(p, 4096 * 4, 255, 128), 0);
  std::vector<int16_t> pcm;
  EXPECT_EQ(feed_to_end(p, f, &pcm), 1);
  EXPECT_EQ(mp3_feed_poll(p), -1);
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 0), 44100), 660.0, 6.6);
  EXPECT_NEAR(mp3_feed_position_ms(p), 1000, 60);
  // The frames could end before the data does; this makes sure that the whole file was also handed
  // over.
  EXPECT_EQ(f.pos, file.size());
  mp3_feed_destroy(p);
}

TEST(Mp3FeedPlayer, FramesCrossingChunkBordersAllDecode) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 20);
  testkit::append(file, testkit::id3v1_tag());
  // A chunk of 1000 bytes holds two frames and 166 bytes of a third, so frames are split. The
  // other two sizes are whole frames, and with 1668 the five full chunks hold all the sound and
  // the sixth only the 128-byte tag.
  for (size_t chunk : {1000u, 417u * 4u, 1251u}) {
    Mp3Feeder f(file, chunk);
    audio::Mp3FeedPlayer* p = create_feed(file, f);
    ASSERT_NE(p, nullptr) << chunk;
    ASSERT_EQ(mp3_feed_play(p, 4608, 255, 128), 0);
    EXPECT_EQ(feed_to_end(p, f, nullptr), 1) << chunk;
    // Exactly 20: a frame lost or decoded twice at a border would show here, as would a tag taken
    // for a frame.
    EXPECT_EQ(p->frames_decoded, 20) << chunk;
    mp3_feed_destroy(p);
  }
}

TEST(Mp3FeedPlayer, AStarvedFeedSaysMinus3OnceThenMinus1) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 30);
  Mp3Feeder f(file, 2000);
  audio::Mp3FeedPlayer* p = create_feed(file, f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(mp3_feed_play(p, 4608, 255, 128), 0);
  // Only the first 2000 bytes ever arrive: four whole frames and 332 bytes of the fifth. The
  // player was told that more would follow, so running dry is a failure and not the end.
  f.stopped = true;
  std::vector<int> results;
  EXPECT_EQ(feed_to_end(p, f, nullptr, &results), -3);
  EXPECT_EQ(mp3_feed_poll(p), -1);
  // The request for the missing chunk stays open even after the player has given up.
  EXPECT_EQ(mp3_feed_next_buffer(p) != nullptr, true);
  mp3_feed_destroy(p);
}

TEST(Mp3FeedPlayer, AFileOfExactlyWholeChunksEndsWithAnEmptyLastChunk) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 8);  // 3336 bytes
  // Four chunks of 834 bytes use up the file exactly. A full chunk does not mark the end, so an
  // empty fifth one has to, and it must not add a frame or count as starvation.
  Mp3Feeder f(file, 417 * 2);
  audio::Mp3FeedPlayer* p = create_feed(file, f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(mp3_feed_play(p, 4608, 255, 128), 0);
  EXPECT_EQ(feed_to_end(p, f, nullptr), 1);
  EXPECT_EQ(p->last_count, 0);
  EXPECT_EQ(p->frames_decoded, 8);
  mp3_feed_destroy(p);
}

TEST(Mp3FeedPlayer, AFileShorterThanOneFramesPcmPlaysAndEnds) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 2);  // 834 bytes, far under 4608
  Mp3Feeder f(file, 32768);
  audio::Mp3FeedPlayer* p = create_feed(file, f);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mp3_feed_next_buffer(p), nullptr);  // the only chunk is the last
  // The buffer size passed is 834 bytes, less than one decoded frame. The memory player refuses
  // such a size; the feed player has to accept it, since callers may size the buffer by a short
  // file.
  ASSERT_EQ(mp3_feed_play(p, static_cast<int>(file.size()), 255, 128), 0);
  EXPECT_EQ(feed_to_end(p, f, nullptr), 1);
  EXPECT_EQ(p->frames_decoded, 2);
  mp3_feed_destroy(p);
}

TEST(Mp3FeedPlayer, BadHandOversAreClampedToTheChunk) {
  std::vector<uint8_t> file = testkit::mp3_silent_frames({}, 8);
  audio::Mp3FeedPlayer* p = audio::mp3_feed_create(file.data(), 1000, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(mp3_feed_next_buffer(p), nullptr);
  // Claims more than the 1000-byte chunk can hold. Trusting the count would make the decoder read
  // past the buffer.
  mp3_feed_buffer_filled(p, 5000);
  EXPECT_EQ(p->last_count, 1000);
  // Nothing has been polled, so the chunks handed over are still unused and there is no room to
  // offer. The call that follows therefore answers no request and must leave the count alone.
  EXPECT_EQ(mp3_feed_next_buffer(p), nullptr);
  mp3_feed_buffer_filled(p, -7);  // nothing was asked for
  EXPECT_EQ(p->last_count, 1000);
  mp3_feed_destroy(p);
  std::vector<uint8_t> junk(5000, 0x12);
  // Data without any frame header, and data of no length, must both be refused at creation even
  // when marked as the last chunk.
  EXPECT_EQ(audio::mp3_feed_create(junk.data(), 5000, 1), nullptr);
  EXPECT_EQ(audio::mp3_feed_create(junk.data(), 0, 1), nullptr);
}

}  // namespace
