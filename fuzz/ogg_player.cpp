// Both Ogg Vorbis players on fuzzed bytes: created, started and polled
// through the capture driver, the memory one seeking and looping, the feed one
// fed in blocks. The first byte picks the variant, the loop flag and the block.
#include "audio/ogg_player.h"
#include "platform/sound_capture.h"
#include "support/fuzz_seeds.h"
#include "testkit/audio_writer.h"
#include "testkit/sound_probe.h"

#include <algorithm>
#include <cstring>

// Removes the mode byte, then plays the rest through one of two players, chosen by the lowest bit.
// The feed player starts with one block and is offered more whenever it returns a buffer; the
// memory player owns no feeding loop and is only polled. Each successful poll is followed by a
// pull of one block of sound. Every player that was created is destroyed before returning, even if
// it refused to start.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 200000 || !testkit::start_capture_sound()) return 0;
  const uint8_t mode = data[0];
  data++;
  size--;
  const int polls = 32;
  if (mode & 1) {
    // Mode 7 gives (3 + 1) * 512 = 2048 bytes; the largest block, for mode 255, is 65536.
    size_t block = (static_cast<size_t>(mode >> 1) + 1) * 512;
    size_t first = std::min(block, size);
    audio::OggFeedPlayer* p = audio::ogg_feed_create(data, static_cast<int>(first), first == size);
    if (!p) return 0;
    size_t pos = first;
    if (ogg_feed_play(p, 4096, 200, 128) == 0) {
      for (int i = 0; i < polls; i++) {
        if (uint8_t* b = ogg_feed_next_buffer(p)) {
          // Once pos reaches size, n is 0: nothing is copied and a length of 0 is reported.
          size_t n = std::min(block, size - pos);
          std::memcpy(b, data + pos, n);
          pos += n;
          // -1 stands for a full block, so a file that ends exactly on a block boundary is
          // followed by a report of 0.
          ogg_feed_buffer_filled(p, n == block ? -1 : static_cast<int>(n));
        }
        if (ogg_feed_poll(p) != 0) break;
        platform::pull(platform::kBlockFrames);
      }
    }
    ogg_feed_position_ms(p);
    ogg_feed_destroy(p);
    return 0;
  }
  audio::OggMemoryPlayer* p = audio::ogg_player_create(data, static_cast<int>(size));
  if (!p) return 0;
  int length = ogg_player_length_ms(p);
  if (mode & 2) ogg_player_seek_ms(p, length / 2);
  if (ogg_player_start(p, 4096, 200, 128, (mode & 4) ? 1500 : 1000, (mode & 8) ? 1 : 0) == 0) {
    for (int i = 0; i < polls; i++) {
      if (ogg_player_poll(p) != 0) break;
      // Needs an even mode with bit 4 set, such as 16, and happens once, after the poll at i ==
      // 16.
      if (i == polls / 2 && (mode & 16)) ogg_player_rewind(p);
      platform::pull(platform::kBlockFrames);
    }
  }
  ogg_player_position_ms(p);
  ogg_player_destroy(p);
  return 0;
}

static std::vector<uint8_t> with_mode(uint8_t mode, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> out{mode};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

void qav_fuzz_seeds(SeedSink& sink) {
  testkit::OggToneSpec stereo;
  stereo.seconds = 0.3;
  testkit::OggToneSpec mono = stereo;
  mono.channels = 1;
  mono.rate = 22050;
  testkit::OggToneSpec three = stereo;
  three.channels = 3;
  // 0 and 10 go to the memory player, 7 and 27 to the feed player with blocks of 2048 and 7168
  // bytes.
  for (uint8_t mode : {0, 7, 10, 27}) {
    sink.add(with_mode(mode, testkit::ogg_tone(stereo)));
    sink.add(with_mode(mode, testkit::ogg_tone(mono)));
  }
  sink.add(with_mode(0, testkit::ogg_tone(three)));
}
