// The capture driver: what plays through the library's mixer comes out of
// platform::pull, block by block, at the tone's frequency and level.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sound_capture.h"
#include "sound_env.h"
#include "testkit/audio_writer.h"

namespace {

SAMPLE* tone_sample(double hz, double seconds) {
  std::vector<int16_t> pcm = testkit::tone_pcm(hz, seconds, 44100, 1);
  SAMPLE* s = create_sample(16, FALSE, 44100, static_cast<int>(pcm.size()));
  auto* d = static_cast<uint16_t*>(s->data);
  for (size_t i = 0; i < pcm.size(); i++) d[i] = static_cast<uint16_t>(pcm[i]) ^ 0x8000;
  return s;
}

TEST(SoundCapture, PullsWholeBlocksOfSilenceWhenNothingPlays) {
  REQUIRE_CAPTURE_SOUND();
  std::vector<int16_t> out = platform::pull(platform::kBlockFrames + 1);
  ASSERT_EQ(out.size(), static_cast<size_t>(4 * platform::kBlockFrames));
  EXPECT_EQ(testkit::peak(out), 0);
  EXPECT_TRUE(platform::pull(0).empty());
}

TEST(SoundCapture, HearsASampleAtItsFrequencyAndVolume) {
  REQUIRE_CAPTURE_SOUND();
  SAMPLE* s = tone_sample(440, 1.0);
  int voice = play_sample(s, 255, 128, 1000, FALSE);
  ASSERT_GE(voice, 0);
  std::vector<int16_t> loud = platform::pull(44100);
  stop_sample(s);
  play_sample(s, 64, 128, 1000, FALSE);
  std::vector<int16_t> quiet = platform::pull(44100);
  stop_sample(s);
  destroy_sample(s);

  std::vector<int16_t> left = testkit::channel(loud, 0);
  EXPECT_NEAR(testkit::tone_frequency(left, 44100), 440.0, 440.0 * 0.01);
  EXPECT_NEAR(testkit::tone_frequency(testkit::channel(loud, 1), 44100), 440.0, 440.0 * 0.01);
  // The mixer's overall scale depends on the voices reserved; only the ratio
  // of two volumes is fixed.
  double ratio = testkit::rms(testkit::channel(quiet, 0)) / testkit::rms(left);
  EXPECT_NEAR(ratio, 64.0 / 255.0, 0.03);
}

TEST(SoundCapture, ToneFrequencyMeasuresItsOwnTones) {
  for (double hz : {100.0, 440.0, 660.0, 2000.0}) {
    EXPECT_NEAR(testkit::tone_frequency(testkit::tone_pcm(hz, 0.5, 44100, 1), 44100), hz, hz * 0.002) << hz;
  }
  EXPECT_EQ(testkit::tone_frequency(std::vector<int16_t>(1000, 0), 44100), 0.0);
}

}  // namespace
