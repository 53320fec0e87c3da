/*
 * Brings Allegro up without a display driver and fixes how red, green and blue are packed into
 * pixels.
 */
#include "testkit/allegro_env.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace testkit {

namespace {

void pin(int& r, int& g, int& b, int rs, int gs, int bs) {
  r = rs;
  g = gs;
  b = bs;
}

}  // namespace

void pin_colour_shifts() {
  pin(_rgb_r_shift_15, _rgb_g_shift_15, _rgb_b_shift_15, 10, 5, 0);
  pin(_rgb_r_shift_16, _rgb_g_shift_16, _rgb_b_shift_16, 11, 5, 0);
  pin(_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24, 16, 8, 0);
  pin(_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32, 16, 8, 0);
  _rgb_a_shift_32 = 24;
}

void start_allegro_headless() {
  static bool started = false;
  if (!started) {
    set_uformat(U_ASCII);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    started = true;
  }
  // Done on each call, not just the first, so shifts changed in between are set back before the
  // caller draws.
  pin_colour_shifts();
}

}  // namespace testkit
