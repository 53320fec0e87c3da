// Both MP3 players on fuzzed bytes: created, started and polled through the
// capture driver, the memory one seeking and looping, the feed one fed in
// chunks. The first byte picks the variant, the loop flag and the chunk size.
#include "audio/mp3_player.h"
#include "platform/sound_capture.h"
#include "support/fuzz_seeds.h"
#include "testkit/audio_writer.h"
#include "testkit/sound_probe.h"

#include <algorithm>
#include <cstring>

// Strips the mode byte and lets its lowest bit choose between the feed player and the memory
// player. The feed path hands over a first chunk at creation, then refills, polls and pulls in a
// loop; the memory path gets the whole file at once and may seek before and during play. Both stop
// at the first non-zero poll, and both ask for the position before destroying the player.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 200000 || !testkit::start_capture_sound()) return 0;
  const uint8_t mode = data[0];
  data++;
  size--;
  const int polls = 48;
  if (mode & 1) {
    // Mode 1 gives 256 bytes and mode 27 gives (13 + 1) * 256 = 3584.
    size_t chunk = std::max<size_t>(64, (static_cast<size_t>(mode >> 1) + 1) * 256);
    size_t first = std::min(chunk, size);
    // The last argument is true when the first chunk is already the whole file.
    audio::Mp3FeedPlayer* p = audio::mp3_feed_create(data, static_cast<int>(first), first == size);
    if (!p) return 0;
    mp3_feed_length_ms(p, static_cast<int>(size));
    size_t pos = first;
    if (mp3_feed_play(p, static_cast<int>(first), 200, 128) == 0) {
      for (int i = 0; i < polls; i++) {
        if (uint8_t* b = mp3_feed_next_buffer(p)) {
          // n never exceeds the size given at creation: if the first chunk was the whole file,
          // nothing remains and n is 0.
          size_t n = std::min(chunk, size - pos);
          std::memcpy(b, data + pos, n);
          pos += n;
          // A full chunk is reported as -1 and a shorter one by its length. With 1000 bytes left
          // and chunks of 256, three calls pass -1, the fourth passes 232 and later ones pass 0.
          mp3_feed_buffer_filled(p, n == chunk ? -1 : static_cast<int>(n));
        }
        if (mp3_feed_poll(p) != 0) break;
        platform::pull(platform::kBlockFrames);
      }
    }
    mp3_feed_position_ms(p);
    mp3_feed_destroy(p);
    return 0;
  }
  audio::Mp3MemoryPlayer* p = audio::mp3_player_create(data, static_cast<int>(size));
  if (!p) return 0;
  int length = mp3_player_length_ms(p);
  if (mode & 2) mp3_player_seek_ms(p, length / 2);
  // Bit 2 selects 1500 instead of 1000, and bit 3 sets the last argument.
  if (mp3_player_start(p, 16384, 200, 128, (mode & 4) ? 1500 : 1000, (mode & 8) ? 1 : 0) == 0) {
    for (int i = 0; i < polls; i++) {
      if (mp3_player_poll(p) != 0) break;
      if (i == polls / 2 && (mode & 16)) mp3_player_seek_ms(p, length / 3);
      platform::pull(platform::kBlockFrames);
    }
  }
  mp3_player_position_ms(p);
  mp3_player_destroy(p);
  return 0;
}

static std::vector<uint8_t> with_mode(uint8_t mode, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> out{mode};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

void qav_fuzz_seeds(SeedSink& sink) {
  testkit::Mp3ToneSpec tone;
  tone.seconds = 0.3;
  std::vector<uint8_t> lame = testkit::mp3_tone(tone);
  std::vector<uint8_t> tagged = testkit::id3v2_tag(300, true);
  // Two runs of frames with different settings, separated by 50 bytes that are not frames, sit
  // between a leading and a trailing tag.
  testkit::append(tagged, testkit::mp3_silent_frames({}, 6));
  testkit::append(tagged, std::vector<uint8_t>(50, 0x33));
  testkit::append(tagged, testkit::mp3_silent_frames({2, 64, 22050, true, false}, 4));
  testkit::append(tagged, testkit::id3v1_tag());
  testkit::XingSpec x;
  x.frames = 8;
  std::vector<uint8_t> xing = testkit::mp3_xing_frame({}, x);
  testkit::append(xing, testkit::mp3_silent_frames({}, 8));
  // Modes 0 and 10 reach the memory player, 10 with a seek first; 1 and 27 reach the feed player
  // with chunks of 256 and 3584 bytes.
  for (uint8_t mode : {0, 1, 10, 27}) {
    sink.add(with_mode(mode, lame));
    sink.add(with_mode(mode, tagged));
    sink.add(with_mode(mode, xing));
  }
}
