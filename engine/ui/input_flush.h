// Reading away what the player typed and clicked before a change of scene,
// through the input layer (ui/input.h), so that a recording holds these
// reads and its playback makes them at the same moments.
#pragma once

namespace ui {

// Reads away the pending keys (a key code 0 is followed by a second read)
// and the pending mouse clicks.
void flush_pending_input();

}  // namespace ui
