// Screen transitions between rooms and the script's fades. The room's
// transition type is PlayState::fade_effect; a screen tint in force makes
// every transition instant. The instant transition and the game palette are
// built; the fades, the box, the dissolve and the crossfade are not yet:
// their steps say so and leave the screen as it is.
#pragma once

#include <allegro.h>

namespace gfx {

// Transition types (PlayState::fade_effect).
constexpr int kTransitionFade = 0;
constexpr int kTransitionInstant = 1;
constexpr int kTransitionDissolve = 2;
constexpr int kTransitionBoxOut = 3;
constexpr int kTransitionCrossfade = 4;

// The exit half of the room transition, run when a room is left (and before
// a game's first room): a plug-in may take it over; instant, or with a tint
// in force, the whole palette turns black.
void room_exit_transition();

// Fades the screen in from black at `speed`.
void fade_in_screen(int speed);
// The box-in, dissolve and crossfade transitions in (fade effect 2 to 4).
void run_transition_in(int effect);
// Applies the whole game palette (gfx::game_palette()) to the display, at
// once. Components above 63 are shown as 63.
void apply_game_palette();

// ---- Not built yet.
// The script's fade to black (the fade transition's exit half).
void FadeOut(int speed);
// The box-out exit: a black box grows from the centre to cover the screen.
void box_out_screen();
// The dissolve and crossfade exits keep the last frame and its palette for
// the entry.
void keep_transition_screen();

}  // namespace gfx
