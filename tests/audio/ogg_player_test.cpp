// The Ogg Vorbis stream players: tones through the mixer, the end of the
// stream, looping, seeking, the feed's blocks and the mix-down of more than
// two channels.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/ogg_player.h"
#include "sound_env.h"
#include "testkit/audio_writer.h"

namespace {

using OggFeeder = ChunkFeeder<audio::OggFeedPlayer, audio::ogg_feed_next_buffer, audio::ogg_feed_buffer_filled>;

// The file is encoded on first use and shared by the tests that follow, hence the const reference.
// A test that wants to alter it takes a copy. The default tone is one second of 44100 Hz stereo.
const std::vector<uint8_t>& tone440() {
  static const std::vector<uint8_t> file = testkit::ogg_tone({});
  return file;
}

// Three seconds make a file that spans several feed blocks, which the starving and hand-over tests
// need.
const std::vector<uint8_t>& long_tone440() {
  static const std::vector<uint8_t> file = [] {
    testkit::OggToneSpec spec;
    spec.seconds = 3;
    return testkit::ogg_tone(spec);
  }();
  return file;
}

// Plays until a poll returns something other than 0 and gives back that code: 1 for a normal end,
// a negative number otherwise. The capture stops after ten seconds at the latest; the result is
// then still 0, so a player that hangs fails the caller's check.
int poll_to_end(audio::OggMemoryPlayer* p, std::vector<int16_t>* out = nullptr) {
  int r = 0;
  std::vector<int16_t> pcm = testkit::capture_until(44100 * 10, [&] {
    r = ogg_player_poll(p);
    return r == 0;
  });
  if (out) *out = pcm;
  return r;
}

// The first block is handed over at creation. If the file is shorter than a block, the count is
// the file's size and the last flag is 1, so the player does not wait for more.
audio::OggFeedPlayer* create_feed(const std::vector<uint8_t>& file, const OggFeeder& f) {
  return audio::ogg_feed_create(file.data(), static_cast<int>(std::min(f.chunk, file.size())), f.first_is_last() ? 1 : 0);
}

int feed_to_end(audio::OggFeedPlayer* p, OggFeeder& f, std::vector<int16_t>* out = nullptr) {
  int r = 0;
  std::vector<int16_t> pcm = testkit::capture_until(44100 * 10, [&] {
    // Feeding comes before polling, so a block the player has asked for is there when it decodes
    // on. With the order reversed, a small block could run dry and end the stream with -3.
    f.feed(p);
    r = ogg_feed_poll(p);
    return r == 0;
  });
  if (out) *out = pcm;
  return r;
}

TEST(OggMemoryPlayer, A440HzToneComesOutAt440HzAndEnds) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone440();
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->stereo);
  EXPECT_EQ(p->frequency, 44100);
  EXPECT_EQ(ogg_player_length_ms(p), 1000);
  ASSERT_EQ(ogg_player_play(p, 32768, 255, 128), 0);
  std::vector<int16_t> pcm;
  // The end is reported once as 1. From then on a poll gives -1 and the audio stream is gone, so
  // callers have to act on the first non-zero code.
  EXPECT_EQ(poll_to_end(p, &pcm), 1);
  EXPECT_EQ(ogg_player_poll(p), -1);
  EXPECT_EQ(ogg_player_audio_stream(p), nullptr);
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 0), 44100), 440.0, 4.4);
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 1), 44100), 440.0, 4.4);
  ogg_player_destroy(p);
}

TEST(OggMemoryPlayer, BufferSizes) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone440();
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  // The smallest buffer accepted is 4096 bytes. A refused call leaves the player without a stream
  // but still usable, as the next play shows.
  EXPECT_EQ(ogg_player_play(p, 4095, 255, 128), -1);
  EXPECT_EQ(ogg_player_audio_stream(p), nullptr);
  ASSERT_EQ(ogg_player_play(p, 4096, 255, 128), 0);
  // A stereo frame of 16-bit samples takes 4 bytes, so 4096 bytes make 1024 frames.
  EXPECT_EQ(ogg_player_audio_stream(p)->len, 1024);
  EXPECT_EQ(p->buffer_length, 4096);
  EXPECT_EQ(ogg_player_play(p, 8192, 255, 128), 0);  // already playing: nothing changes
  EXPECT_EQ(p->buffer_length, 4096);
  ogg_player_destroy(p);
}

TEST(OggMemoryPlayer, LoopingWrapsWithinOneBufferAndNeverEnds) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone440();
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ogg_player_start(p, 32768, 255, 128, 1000, 1), 0);
  bool ended = false;
  // The results are gathered with |= so that one non-zero poll anywhere in the three seconds is
  // remembered.
  std::vector<int16_t> pcm = testkit::capture(44100 * 3, [&] { ended |= ogg_player_poll(p) != 0; });
  EXPECT_FALSE(ended);
  // Vorbis keeps the exact sample count, so three seconds of a one-second
  // 440 Hz file hold one unbroken tone.
  std::vector<int16_t> left = testkit::channel(pcm, 0);
  // The first half second is left out, as it holds the silence before the stream's first buffer is
  // heard. The rest still covers the points where the one-second file wraps.
  std::vector<int16_t> tail(left.begin() + 44100 / 2, left.end());
  EXPECT_NEAR(testkit::tone_frequency(tail, 44100), 440.0, 4.4);
  EXPECT_LT(testkit::longest_quiet(tail), 20);
  ogg_player_destroy(p);
}

TEST(OggMemoryPlayer, SeekingLandsWithinOneFrameAndRewindGoesBack) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone440();
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  // A seek may be off by one Vorbis block of 1024 samples: 1024 * 1000 / 44100 is 23 ms in whole
  // numbers.
  for (int target : {100, 500, 900}) {
    ogg_player_seek_ms(p, target);
    EXPECT_NEAR(ogg_player_position_ms(p), target, 1024 * 1000 / 44100) << target;
  }
  ASSERT_EQ(ogg_player_play(p, 32768, 255, 128), 0);
  std::vector<int16_t> pcm;
  // Playback goes on from the last seek, 900 ms, so about 4410 frames of tone remain. Had play
  // started from the beginning, 44100 frames would have come out, twice the limit below.
  EXPECT_EQ(poll_to_end(p, &pcm), 1);
  // About the last tenth of a second played, then the silent tail.
  EXPECT_LT(testkit::channel(pcm, 0).size(), 44100u / 2);
  // Rewinding also works after the stream has ended, and the position starts from 0 again.
  ogg_player_rewind(p);
  EXPECT_EQ(ogg_player_position_ms(p), 0);
  ogg_player_destroy(p);
}

TEST(OggMemoryPlayer, DataThatIsNotOggVorbisIsRefused) {
  std::vector<uint8_t> junk(5000, 0x4f);
  // Creation reads the headers, so bad data shows up here as null and no player has to be
  // destroyed. An empty file is refused in the same way.
  EXPECT_EQ(audio::ogg_player_create(junk.data(), static_cast<int>(junk.size())), nullptr);
  const std::vector<uint8_t>& file = tone440();
  EXPECT_EQ(audio::ogg_player_create(file.data(), 200), nullptr);  // cut inside the headers
  EXPECT_EQ(audio::ogg_player_create(file.data(), 0), nullptr);
}

TEST(OggMemoryPlayer, DamageInsideTheAudioNeverCrashes) {
  REQUIRE_CAPTURE_SOUND();
  // This is a copy, because the shared file must stay whole for the other tests. The XOR changes
  // each of the 2000 bytes in the middle; the headers at the front stay intact, so creation still
  // succeeds and the damage is met while decoding.
  std::vector<uint8_t> file = long_tone440();
  for (size_t i = file.size() / 2; i < file.size() / 2 + 2000; i++) file[i] ^= 0x5a;
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ogg_player_play(p, 32768, 255, 128), 0);
  int r = poll_to_end(p);
  // The decoder may skip over the damage and reach the end, 1, or give up with -2. Both count as
  // an end, so the next poll is -1 in either case.
  EXPECT_TRUE(r == 1 || r == -2) << r;
  EXPECT_EQ(ogg_player_poll(p), -1);
  ogg_player_destroy(p);
}

TEST(OggMemoryPlayer, MonoStaysMono) {
  REQUIRE_CAPTURE_SOUND();
  testkit::OggToneSpec spec;
  spec.channels = 1;
  spec.rate = 22050;
  std::vector<uint8_t> file = testkit::ogg_tone(spec);
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->stereo);
  EXPECT_EQ(p->frequency, 22050);
  ASSERT_EQ(ogg_player_play(p, 8192, 255, 128), 0);
  // A mono frame takes 2 bytes, so 8192 bytes make 4096 frames. The 22050 Hz stream is brought to
  // the output rate by the mixer, which is why the tone is measured at 44100.
  EXPECT_EQ(ogg_player_audio_stream(p)->len, 4096);
  std::vector<int16_t> pcm;
  EXPECT_EQ(poll_to_end(p, &pcm), 1);
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 0), 44100), 440.0, 4.4);
  ogg_player_destroy(p);
}

TEST(OggMemoryPlayer, SixChannelsAreMixedDownToStereo) {
  REQUIRE_CAPTURE_SOUND();
  // 5.1 in Vorbis order: front left, centre, front right, rear left, rear
  // right, bass. Left-side channels carry 300 Hz, right-side 700 Hz; the
  // centre and the bass are silent.
  testkit::OggToneSpec spec;
  spec.channels = 6;
  spec.quality = 0.5f;
  spec.channel_hz = {300, 0, 700, 300, 700, 0};
  std::vector<uint8_t> file = testkit::ogg_tone(spec);
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(p, nullptr);
  // The player reports stereo although the file has six channels, since it describes what comes
  // out of the mix-down.
  EXPECT_TRUE(p->stereo);
  ASSERT_EQ(ogg_player_play(p, 32768, 255, 128), 0);
  std::vector<int16_t> pcm;
  EXPECT_EQ(poll_to_end(p, &pcm), 1);
  // Each side carries a different tone, so swapped channels or a wrong channel order would show as
  // the wrong frequency.
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 0), 44100), 300.0, 3.0);
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 1), 44100), 700.0, 7.0);
  // About one second came out: the six channels were not played as stereo
  // frames (which would last three times as long).
  EXPECT_LT(pcm.size() / 2, 44100u * 3 / 2);
  ogg_player_destroy(p);
}

// ---- feed ----

TEST(OggFeedPlayer, A440HzToneFedInBlocksComesOutAt440HzAndEnds) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = tone440();
  // Two block sizes make the hand-overs fall at different places in the file. Vorbis pages do not
  // line up with the blocks, so the decoder has to join data across a border.
  for (size_t block : {8192u, 32768u}) {
    OggFeeder f(file, block);
    audio::OggFeedPlayer* p = create_feed(file, f);
    ASSERT_NE(p, nullptr) << block;
    ASSERT_EQ(ogg_feed_play(p, 32768, 255, 128), 0);
    std::vector<int16_t> pcm;
    EXPECT_EQ(feed_to_end(p, f, &pcm), 1) << block;
    EXPECT_EQ(ogg_feed_poll(p), -1);
    EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 0), 44100), 440.0, 4.4) << block;
    // The feeder's position shows that the whole file was handed over and that the end did not
    // come early.
    EXPECT_EQ(f.pos, file.size());
    ogg_feed_destroy(p);
  }
}

TEST(OggFeedPlayer, AStarvedFeedSaysMinus3OnceThenMinus1) {
  REQUIRE_CAPTURE_SOUND();
  const std::vector<uint8_t>& file = long_tone440();
  // The file has to be longer than two blocks, or the player could reach a true end with what it
  // already holds.
  ASSERT_GT(file.size(), 2 * 4096u);
  OggFeeder f(file, 4096);
  audio::OggFeedPlayer* p = create_feed(file, f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ogg_feed_play(p, 4096, 255, 128), 0);
  // Feeding stops before the first poll, so the player has nothing beyond the block it was created
  // with. It plays that, reports -3 for the missing data, and -1 after that.
  f.stopped = true;
  EXPECT_EQ(feed_to_end(p, f), -3);
  EXPECT_EQ(ogg_feed_poll(p), -1);
  ogg_feed_destroy(p);
}

TEST(OggFeedPlayer, AFileOfExactlyWholeBlocksEndsWithAnEmptyLastBlock) {
  REQUIRE_CAPTURE_SOUND();
  // Pad the file with zero bytes after its last page to a multiple of the
  // block; vorbisfile skips bytes that are no page.
  std::vector<uint8_t> file = tone440();
  const size_t block = 4096;
  // The size is rounded up to the next multiple of the block: 10000 bytes would become 3 * 4096 =
  // 12288. A size that is already a multiple stays as it is.
  file.resize((file.size() + block - 1) / block * block, 0);
  OggFeeder f(file, block);
  audio::OggFeedPlayer* p = create_feed(file, f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ogg_feed_play(p, 32768, 255, 128), 0);
  std::vector<int16_t> pcm;
  EXPECT_EQ(feed_to_end(p, f, &pcm), 1);
  // After a full final block the player cannot know that the file is over, so a block of length 0
  // has to follow. Its count is what last_count holds here.
  EXPECT_EQ(p->last_count, 0);
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(pcm, 0), 44100), 440.0, 4.4);
  ogg_feed_destroy(p);
}

TEST(OggFeedPlayer, HeadersLargerThanTheFirstBlockAreRefused) {
  testkit::OggToneSpec spec;
  spec.seconds = 0.2;
  // The 40000 comment bytes push the headers past the 32768 bytes of the first block. Creation
  // needs all headers in that block and does not wait for a second one, even though the last flag
  // is 0.
  spec.comment_bytes = 40000;
  std::vector<uint8_t> file = testkit::ogg_tone(spec);
  EXPECT_EQ(audio::ogg_feed_create(file.data(), 32768, 0), nullptr);
  // The memory player reads them fine.
  audio::OggMemoryPlayer* p = audio::ogg_player_create(file.data(), static_cast<int>(file.size()));
  EXPECT_NE(p, nullptr);
  ogg_player_destroy(p);
  std::vector<uint8_t> junk(4096, 1);
  EXPECT_EQ(audio::ogg_feed_create(junk.data(), 4096, 1), nullptr);
  EXPECT_EQ(audio::ogg_feed_create(junk.data(), 0, 1), nullptr);
}

TEST(OggFeedPlayer, BufferRequestsAndHandOvers) {
  const std::vector<uint8_t>& file = long_tone440();
  // The file must be larger than the block, otherwise a last flag of 0 would be untrue.
  ASSERT_GT(file.size(), 8192u);
  audio::OggFeedPlayer* p = audio::ogg_feed_create(file.data(), 8192, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ogg_feed_play(p, 4095, 255, 128), -1);
  uint8_t* b = ogg_feed_next_buffer(p);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b, p->block_b.get());
  // The count is held to the block size, so 99999 is stored as 8192. Nothing was written to the
  // buffer: this part is about the bookkeeping and decodes nothing.
  ogg_feed_buffer_filled(p, 99999);
  EXPECT_EQ(p->last_count, 8192);
  // The second block is now full and the first has not been used up, so there is no free buffer to
  // give out. A feeder has to take null as "not yet".
  EXPECT_EQ(ogg_feed_next_buffer(p), nullptr);
  ogg_feed_destroy(p);
}

}  // namespace
