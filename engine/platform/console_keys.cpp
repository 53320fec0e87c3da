/*
 * Takes the terminal out of line mode for one blocking read, then puts the saved settings back.
 */
#include "platform/console_keys.h"

#include <termios.h>
#include <unistd.h>

namespace platform {

int wait_key() {
  if (!isatty(STDIN_FILENO)) return -1;
  termios saved;
  bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // One byte is enough to end the read, and no timeout applies.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  unsigned char c = 0;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? c : -1;
}

}  // namespace platform
