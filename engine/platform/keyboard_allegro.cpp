// The keyboard on the graphics library, renumbered to the 4.0 key indices.
#include <allegro.h>

#include "platform/keyboard.h"

namespace platform {

bool AllegroKeySource::keypressed() { return ::keypressed() != 0; }

int AllegroKeySource::readkey() {
  int r = ::readkey();
  int index40 = allegro_to_key40((r >> 8) & 0xff);
  int ch = r & 0xff;
  // Alt with a letter must read as a key without a character (the abort key
  // Alt+X and the replay key Alt+R rely on it); X11's translation of such
  // combinations varies.
  if ((key_shifts & KB_ALT_FLAG) && index40 >= 1 && index40 <= 26) ch = 0;
  return (index40 << 8) | ch;
}

int AllegroKeySource::key_state(int index40) {
  int index44 = key40_to_allegro(index40);
  if (index44 <= 0 || index44 >= KEY_MAX) return 0;
  return static_cast<signed char>(::key[index44]);
}

void AllegroKeySource::poll() {
  if (keyboard_needs_poll()) poll_keyboard();
}

}  // namespace platform
