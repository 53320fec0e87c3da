// The loops that wait on their own, without game frames: the text box of
// Display, the conversation options, the inventory window, the dialog
// toolkit's event loop and its held push button, and the video player. Each
// of them runs once per frame-timer tick and does, on every pass, the same
// steps the game frame does for them, through this one helper, so that no
// loop forgets one:
//   - the frame timer's count is cleared and the replay stamp advanced;
//   - the mouse is polled and the shown pointer follows it (the way each
//     loop reads the mouse is its own, and kept);
//   - the frame's sound and music step (crossfades, the music queue, the
//     capture driver's share of sound);
//   - a quit request (the window's close button, SIGTERM, SIGINT) ends the
//     game with the same clean end as in the game frame.
// The pass ends by waiting for the next tick while the sound stays fed.
#pragma once

namespace ui {

enum class WaitingLoop {
  kTextBox,              // the box of Display and its relatives, in its own loop
  kConversationOptions,  // the options of a conversation (any layout)
  kInventoryWindow,      // the built-in inventory window
  kDialog,               // the dialog toolkit's event loop
  kDialogButtonHeld,     // a toolkit push button held down
  kVideo,                // the video player, once per frame-timer tick
};

// The first steps of one pass of `loop`. `pointer_shown_here` tells whether
// the loop's pointer is drawn on the target it set (the text box without a
// display, for one, draws none).
void begin_waiting_pass(WaitingLoop loop, bool pointer_shown_here = true);
// The last step: waits for the next frame-timer tick, polling the sound.
void end_waiting_pass();

// Installed by the core: ends the game cleanly when the player asked to quit
// from outside (window close, SIGTERM, SIGINT); returns otherwise. A waiting
// loop before it is installed is a fatal error.
extern void (*waiting_loop_quit_check)();

}  // namespace ui
