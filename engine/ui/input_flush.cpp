/*
 * Drains the waiting keys first and then the waiting clicks, and returns once both queries report
 * nothing.
 */
#include "ui/input_flush.h"

#include "ui/input.h"

namespace ui {

void flush_pending_input() {
  while (input_kbhit()) {
    if (input_getch() == 0) input_getch();
  }
  while (input_mouse_click() >= 0) {
  }
}

}  // namespace ui
