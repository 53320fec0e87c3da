// Screen transitions between rooms and the script's fades. Not built yet:
// its steps say so and leave the screen as it is.
#pragma once

namespace gfx {

// The exit half of the room transition, run when a room is left.
void room_exit_transition();

// Fades the screen in from black at `speed`.
void fade_in_screen(int speed);
// The box-in, dissolve and crossfade transitions in (fade effect 2 to 4).
void run_transition_in(int effect);
// Applies the whole game palette to the display.
void apply_game_palette();

}  // namespace gfx
