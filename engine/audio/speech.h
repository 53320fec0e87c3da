// Speech and lip sync.
#pragma once

#include <cstdint>
#include <vector>

namespace audio {

// Keeps the lip-sync table of the speech archive: `count` records of 620
// bytes, as "syncdata.dat" stores them.
void store_lip_sync_table(int count, std::vector<uint8_t> records);

// True when the clip on the speech channel has finished (or none plays).
bool speech_clip_done();

}  // namespace audio
