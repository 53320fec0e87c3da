/*
 * Maps two option numbers to the internal flags and modes; an unknown skip number ends the game,
 * while an unknown style greys GUIs out.
 */
#include "ui/text_modes.h"

#include "base/fatal.h"

namespace ui {

int gui_disabled_mode = kGuiDisabledGreyOut;

int user_to_internal_skip_speech(int value) {
  switch (value) {
    case 0:
      return kSkipOnTime | kSkipOnKey | kSkipOnMouse;
    case 1:
      return kSkipOnTime | kSkipOnKey;
    case 2:
      return kSkipOnTime;
    case 3:
      // Time is left out here, so the text waits for the player: 2 | 4 = 6.
      return kSkipOnKey | kSkipOnMouse;
    case 4:
      return kSkipOnTime | kSkipOnMouse;
    default:
      base::shutdown_with_message("user_to_internal_skip_speech: unknown userval");
  }
}

int gui_disabled_style_to_mode(int style) {
  switch (style) {
    case 1:
      return kGuiDisabledHideControls;
    case 2:
      return kGuiDisabledUnchanged;
    case 3:
      return kGuiDisabledHideGuis;
    default:
      return kGuiDisabledGreyOut;
  }
}

}  // namespace ui
