#include "testkit/allegro_env.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace testkit {

void pin_colour_shifts() {
  _rgb_r_shift_15 = 10;
  _rgb_g_shift_15 = 5;
  _rgb_b_shift_15 = 0;
  _rgb_r_shift_16 = 11;
  _rgb_g_shift_16 = 5;
  _rgb_b_shift_16 = 0;
  _rgb_r_shift_24 = 16;
  _rgb_g_shift_24 = 8;
  _rgb_b_shift_24 = 0;
  _rgb_r_shift_32 = 16;
  _rgb_g_shift_32 = 8;
  _rgb_b_shift_32 = 0;
  _rgb_a_shift_32 = 24;
}

void start_allegro_headless() {
  static bool started = false;
  if (!started) {
    set_uformat(U_ASCII);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    started = true;
  }
  pin_colour_shifts();
}

}  // namespace testkit
