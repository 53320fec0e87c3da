// The two game options that choose how text and GUIs behave: how speech and
// text windows may be skipped (option 7 and SetSkipSpeech), and how GUIs look
// while the interface is disabled (option 8).
#pragma once

namespace ui {

// Skip flags: 1 the time runs out, 2 a key, 4 a mouse click.
constexpr int kSkipOnTime = 1;
constexpr int kSkipOnKey = 2;
constexpr int kSkipOnMouse = 4;

// The player-facing skip mode 0..4 as flags; any other value ends the game.
int user_to_internal_skip_speech(int value);

// gui_disabled_mode values.
constexpr int kGuiDisabledGreyOut = 1;
constexpr int kGuiDisabledHideControls = 2;
constexpr int kGuiDisabledUnchanged = 4;
constexpr int kGuiDisabledHideGuis = 128;

// How GUIs look while the interface is disabled; set from game option 8 when
// a game starts, is restored, or the option is set.
extern int gui_disabled_mode;
int gui_disabled_style_to_mode(int style);

}  // namespace ui
