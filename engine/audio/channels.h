// The sound channels: every channel's clip polled while it plays, the
// channels' volumes and ends.
#pragma once

namespace audio {

// Feeds every channel whose clip is not done.
void poll_playing_clips();
// The channels' end-of-clip and volume bookkeeping, once a frame and while
// the frame waits for its tick.
void poll_sound_channels();

}  // namespace audio
