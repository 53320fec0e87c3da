// Whether a sound driver of the graphics library is present on this machine,
// asked before the sound system is installed.
#pragma once

namespace platform {

// The graphics library's four-character driver identifier: the characters from
// the most significant byte down ("ALSA" is 0x414C5341).
constexpr int four_cc(char a, char b, char c, char d) {
  return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(a)) << 24) |
                          (static_cast<unsigned>(static_cast<unsigned char>(b)) << 16) |
                          (static_cast<unsigned>(static_cast<unsigned char>(c)) << 8) |
                          static_cast<unsigned>(static_cast<unsigned char>(d)));
}

// Autodetect (-1) and "none" (0) are always present. Any other identifier is
// present when the library has a driver of that identifier and the driver
// finds its hardware. The library is started, its sound system not yet.
bool digital_driver_present(int id);
bool midi_driver_present(int id);

}  // namespace platform
