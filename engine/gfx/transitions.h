// Screen transitions between rooms and the script's fades. Not built yet:
// its steps say so and leave the screen as it is.
#pragma once

namespace gfx {

// The exit half of the room transition, run when a room is left.
void room_exit_transition();

}  // namespace gfx
