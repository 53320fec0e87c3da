// Test sound files of the formats the engine plays through the graphics
// library and the module player: WAV, VOC, standard MIDI files, and small
// MOD and XM modules holding one looped tone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// RIFF WAVE of 8- or 16-bit PCM from interleaved signed 16-bit samples.
std::vector<uint8_t> wav_file(const std::vector<int16_t>& pcm, int rate, int channels, int bits = 16);
// Creative Voice file: 8-bit mono in a classic sound block (type 1), or in a
// new-style block (type 9) for 16 bits or stereo.
std::vector<uint8_t> voc_file(const std::vector<int16_t>& pcm, int rate, int channels, int bits = 8);

// A format-0 MIDI file that holds one note: `program` (0-based General MIDI
// number) playing `note` for `seconds` at velocity 127 (120 beats a minute,
// 96 ticks a beat).
std::vector<uint8_t> midi_file(int program, int note, double seconds);
// The note's frequency in Hz (69 is 440).
double midi_note_hz(int note);

// The tone both module writers hold: kModuleToneCycles sine cycles in
// kModuleToneSamples 8-bit samples, looped, played at the module base rate
// of 8363 Hz (MOD period 428, XM note C-4), so it sounds at
// kModuleToneHz.
constexpr int kModuleToneSamples = 1900;
constexpr int kModuleToneCycles = 100;
constexpr double kModuleToneHz = 8363.0 * kModuleToneCycles / kModuleToneSamples;
// A 4-channel "M.K." module with `orders` orders of one pattern each; the
// tone starts on row 0 of the first pattern and plays through. `rows_per_order`
// rows at speed 1 (a pattern break cuts the pattern short).
std::vector<uint8_t> mod_file(int orders = 1, int rows_per_order = 64);
// A 2-channel XM module, one pattern of `rows` rows at speed 1, the tone on row 0.
std::vector<uint8_t> xm_file(int rows = 64);
// A Scream Tracker 3 module: one pattern of 64 rows at speed 1 on two
// channels, the tone on row 0 (C-4 of an instrument at C2 speed 8363 Hz,
// 8-bit unsigned, looped).
std::vector<uint8_t> s3m_file();

}  // namespace testkit
