// Hearing what the engine's mixer puts out: the library started with the
// capture sound driver, and measurements of the captured samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testkit {

// Starts the library (agnostic system, no display) with the capture driver as
// the digital sound driver and no MIDI. Once per process; true when sound runs.
bool start_capture_sound();
// The same with the library's software MIDI synthesiser, loading the patch
// set whose configuration file is `patches`, as the MIDI driver. Once per
// process (the first call's patches count).
bool start_capture_sound_with_midi(const char* patches);

// Pulls `frames` stereo frames from the mixer, calling `poll` before each
// block the mixer produces, as the engine's frame loop would. Returns the
// interleaved signed stereo samples.
std::vector<int16_t> capture(int frames, const std::function<void()>& poll);
// Keeps pulling until `poll` returns false or `max_frames` have been pulled.
std::vector<int16_t> capture_until(int max_frames, const std::function<bool()>& poll);

// One channel (0 left, 1 right) of interleaved stereo samples.
std::vector<int16_t> channel(const std::vector<int16_t>& stereo, int which);
// The frequency of the tone in `mono`: cycles between the first and the last
// rising zero crossing (with hysteresis at a tenth of the peak, interpolated),
// over the time between them. 0 when fewer than two crossings.
double tone_frequency(const std::vector<int16_t>& mono, int rate);
double rms(const std::vector<int16_t>& mono);
// The amplitude of the `hz` component of `mono` (Goertzel, normalised so
// that a full sine of amplitude A reads about A): levels of two tones
// mixed together can be told apart.
double tone_level(const std::vector<int16_t>& mono, int rate, double hz);
// The greatest tone_level of `hz` over the windows of `window` samples that
// start every quarter window: where in a long run a tone is loudest.
double loudest_tone_level(const std::vector<int16_t>& mono, int rate, double hz, size_t window);
int peak(const std::vector<int16_t>& mono);
// The longest run, from `from` on, of samples below a hundredth of the peak.
long longest_quiet(const std::vector<int16_t>& mono, size_t from = 0);
// The index of the first sample whose magnitude reaches `level`; -1 if none.
long first_loud(const std::vector<int16_t>& mono, int level);

}  // namespace testkit
