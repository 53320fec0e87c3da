/*
 * Runs the library's mixer against a capture driver and measures what comes out. A test starts
 * sound once, pulls interleaved stereo through capture or capture_until, takes one side with
 * channel, and passes it to the measures, which keep no state. Several of them scale their limits
 * by the peak of the samples they are given, so one loud click shifts what counts as a crossing or
 * as quiet.
 */
#include "testkit/sound_probe.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/midi_patches.h"
#include "platform/sound_capture.h"

namespace testkit {

bool start_capture_sound() {
  static const bool ok = [] {
    if (!system_driver && install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return false;
    platform::register_driver();
    if (!digi_driver || digi_driver->id != platform::kDriverId) {
      remove_sound();
      if (install_sound(platform::kDriverId, MIDI_NONE, nullptr) != 0) return false;
    }
    return platform::active();
  }();
  return ok;
}

bool start_capture_sound_with_midi(const char* patches) {
  static const bool ok = [patches] {
    if (!start_capture_sound()) return false;
    // The start above left sound installed without MIDI; it has to go before install_sound can
    // bring in the MIDI driver.
    remove_sound();
    // An override is never written back to a configuration file.
    const std::string cfg = "[sound]\npatches = " + platform::prepare_midi_patch_list(patches) + "\n";
    // The patch path and the voice counts must be set before install_sound, which uses them as it
    // sets up the drivers.
    override_config_data(cfg.data(), static_cast<int>(cfg.size()));
    if (install_timer() != 0) {
      std::fprintf(stderr, "install_timer failed\n");
      return false;
    }
    reserve_voices(16, 16);
    if (install_sound(platform::kDriverId, MIDI_DIGMID, nullptr) != 0) {
      std::fprintf(stderr, "install_sound: %s\n", allegro_error);
      return false;
    }
    return platform::active() && midi_driver && midi_driver->id == MIDI_DIGMID;
  }();
  return ok;
}

std::vector<int16_t> capture(int frames, const std::function<void()>& poll) {
  return capture_until(frames, [&] {
    poll();
    return true;
  });
}

std::vector<int16_t> capture_until(int max_frames, const std::function<bool()>& poll) {
  std::vector<int16_t> out;
  // Frames are counted in whole blocks, so a limit that is not a multiple of kBlockFrames is
  // rounded up.
  for (int done = 0; done < max_frames; done += platform::kBlockFrames) {
    if (!poll()) break;
    std::vector<int16_t> block = platform::pull(platform::kBlockFrames);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

std::vector<int16_t> channel(const std::vector<int16_t>& stereo, int which) {
  std::vector<int16_t> out;
  out.reserve(stereo.size() / 2);
  for (size_t i = static_cast<size_t>(which); i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

int peak(const std::vector<int16_t>& mono) {
  int p = 0;
  for (int16_t v : mono) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

double tone_frequency(const std::vector<int16_t>& mono, int rate) {
  // A peak below 10 gives a threshold of 0 and is treated as no tone.
  const int threshold = peak(mono) / 10;
  if (threshold == 0) return 0;
  bool armed = false;
  double first = -1, last = -1;
  long count = 0;
  for (size_t i = 1; i < mono.size(); i++) {
    // A crossing counts only after a dip below -threshold, so ripple around zero adds no cycles.
    if (mono[i] < -threshold) armed = true;
    if (armed && mono[i - 1] < 0 && mono[i] >= 0) {
      // The crossing lies on the line between two samples: from -30 at index 4 to 10 at index 5 it
      // is 4 + 30 / 40 = 4.75.
      double t = static_cast<double>(i - 1) + static_cast<double>(-mono[i - 1]) / (mono[i] - mono[i - 1]);
      if (first < 0) first = t;
      last = t;
      count++;
      armed = false;
    }
  }
  if (count < 2 || last <= first) return 0;
  // Three crossings bound two cycles: 200 samples from first to last at 8000 Hz give 2 * 8000 /
  // 200 = 80 Hz.
  return static_cast<double>(count - 1) * rate / (last - first);
}

double tone_level(const std::vector<int16_t>& mono, int rate, double hz) {
  if (mono.empty()) return 0;
  const double w = 2.0 * M_PI * hz / rate;
  const double coeff = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t v : mono) {
    double s0 = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  // A sine of amplitude A over N samples builds up a magnitude near A * N / 2, hence the 2 / N.
  // Rounding can push the power just below 0, so it is clamped before the root.
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(mono.size());
}

double loudest_tone_level(const std::vector<int16_t>& mono, int rate, double hz, size_t window) {
  double best = 0;
  // The step stays at least 1 so that windows under 4 samples still advance; a run shorter than
  // the window gives 0.
  const size_t step = std::max<size_t>(window / 4, 1);
  for (size_t at = 0; at + window <= mono.size(); at += step) {
    const std::vector<int16_t> part(mono.begin() + static_cast<long>(at), mono.begin() + static_cast<long>(at + window));
    best = std::max(best, tone_level(part, rate, hz));
  }
  return best;
}

double rms(const std::vector<int16_t>& mono) {
  if (mono.empty()) return 0;
  double sum = 0;
  for (int16_t v : mono) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(mono.size()));
}

long longest_quiet(const std::vector<int16_t>& mono, size_t from) {
  const int quiet = peak(mono) / 100;
  long run = 0, longest = 0;
  for (size_t i = from; i < mono.size(); i++) {
    run = std::abs(static_cast<int>(mono[i])) < quiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

long first_loud(const std::vector<int16_t>& mono, int level) {
  for (size_t i = 0; i < mono.size(); i++) {
    if (std::abs(static_cast<int>(mono[i])) >= level) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace testkit
