/*
 * Outside x86-64, narrows the detected family to 3..6: 2 becomes 3, 7 becomes 6.
 */
#include "platform/machine.h"

#include <allegro.h>

namespace platform {

int cpu_family() {
#if defined(__x86_64__)
  return 6;
#else
  check_cpu();
  int family = ::cpu_family;
  if (family <= 0 || family > 6) return 6;
  return family < 3 ? 3 : family;
#endif
}

}  // namespace platform
