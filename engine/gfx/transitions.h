// Screen transitions and the game palette on the display.
#pragma once

namespace gfx {

// Fades the screen in from black at `speed`.
void fade_in_screen(int speed);
// The box-in, dissolve and crossfade transitions in (fade effect 2 to 4).
void run_transition_in(int effect);
// Applies the whole game palette to the display.
void apply_game_palette();

}  // namespace gfx
