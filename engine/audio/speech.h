// Speech: the speech channel's clips and lip sync.
#pragma once

namespace audio {

// True when the clip on the speech channel has finished (or none plays).
bool speech_clip_done();

}  // namespace audio
