// A digital sound driver that plays into memory: the library's software mixer
// runs only when the owner pulls the next block, so tests (and runs that want
// the sound written out) hear exactly what the engine mixed, synchronously and
// faster than real time. Output is 16-bit stereo at kFrequency.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

namespace platform {

constexpr int kDriverId = AL_ID('C', 'A', 'P', 'T');
constexpr int kFrequency = 44100;
constexpr int kBlockFrames = 512;  // frames the mixer produces per pull

// Makes the driver known to install_sound; call once the library has started
// (the agnostic system as well as the X one). Safe to call again.
void register_driver();
// True while the capture driver is the installed digital driver.
bool active();
// Mixes at least `frames` stereo frames (whole blocks) and returns them as
// interleaved signed samples; empty while the driver is not installed.
std::vector<int16_t> pull(int frames);

// A run that plays through the capture driver can keep what it mixes: a WAV
// file (16-bit stereo at kFrequency) that grows by one game frame's share of
// sound at each record_frame. The header is kept true after every write, so
// the file is whole however the run ends. False when the file cannot be
// written or the driver is not installed.
bool start_recording(const char* path);
bool recording();
// Mixes and appends kFrequency / fps frames (carrying the remainder over).
void record_frame(int fps);
void stop_recording();

}  // namespace platform
