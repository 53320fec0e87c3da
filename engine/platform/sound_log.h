// The sound library under the graphics library (ALSA) reports its trouble,
// such as a machine with no sound card, on stderr. Routed, each report
// becomes one line for the engine's log instead.
#pragma once

namespace platform {

using SoundLogFn = void (*)(const char* line);
// Every later report of the sound library goes to `log` as one line, in the
// library's own form ("ALSA lib pcm.c:2660:(snd_pcm_open_noupdate) Unknown
// PCM ..."); null puts the library's own printing back.
void route_sound_library_errors(SoundLogFn log);

}  // namespace platform
