// Screen transitions between rooms and the script's fades. The room's
// transition type is PlayState::fade_effect; a screen tint in force makes
// every transition instant. 8-bit games fade by palette, hi-colour games by
// drawing the picture translucently over black. Every step of every
// transition feeds the sound (RenderHost::poll_sound), and draws on the
// display the render host names.
//
// Fade speeds: a palette fade moves `speed` of 64 levels a step; a speed of
// 0 or below moves one level a step (the slowest fade), and 64 or above
// shows level 0 once and then the target palette. A hi-colour fade moves
// `speed` of 256 alpha levels a step, 16 when the speed is 0 or below.
#pragma once

#include <allegro.h>

namespace gfx {

// Transition types (PlayState::fade_effect).
constexpr int kTransitionFade = 0;
constexpr int kTransitionInstant = 1;
constexpr int kTransitionDissolve = 2;
constexpr int kTransitionBoxOut = 3;
constexpr int kTransitionCrossfade = 4;

// The 16 pixels of each 4 x 4 block in the order the dissolve copies them:
// offset e is the pixel (e / 4, e % 4) of the block.
extern const int dissolve_order[16];

// The exit half of the room transition, run when a room is left (and before
// a game's first room): a plug-in may take it over; instant, or with a tint
// in force, the whole palette turns black; the fade fades out at speed 5;
// the box-out grows a black box; the dissolve and the crossfade keep the
// last frame and its palette for the entry.
void room_exit_transition();

// Fades the screen in from black at `speed` to the game palette. 8-bit: by
// palette. Hi-colour: the palette is set, the faded-out mark cleared, and
// back_buffer fades in unless PlayState::no_hicolour_fade_in is set.
void fade_in_screen(int speed);
// The box-in, dissolve and crossfade transitions in (fade effect 2 to 4).
// The dissolve ends with the game palette set exactly.
void run_transition_in(int effect);
// Applies the whole game palette (gfx::game_palette()) to the display, at
// once. Components above 63 are shown as 63.
void apply_game_palette();

// ---- The steps.
// 8-bit: entries first..last go from `from` to `to` in steps of `speed`
// levels of 64, each set after the retrace and once more after the next,
// with the sound polled between; the last step sets `to` itself.
void fade_between_palettes(const RGB* from, const RGB* to, int speed, int first, int last);
// The current palette's entries first..last fade to black.
void fade_out_palette(int speed, int first, int last);
// Hi-colour: `picture` drawn over black at alpha 0, speed, 2 x speed, ...
// below 256, then copied whole to the display.
void fade_in_hicolour(BITMAP* picture, int speed);
// Hi-colour: the display's picture drawn over black at alpha 255 - speed,
// 255 - 2 x speed, ... above 0, then the display filled with black.
void fade_out_hicolour(int speed);
// The box-out exit: a black box grows from the centre to cover the screen;
// the screen is then marked faded out.
void box_out_screen();
// The dissolve and crossfade exits keep the last frame (a copy of
// draw_target at the size of back_buffer) and the palette in force.
void keep_transition_screen();
// Frees the kept frame, if any.
void free_transition_screen();
// The kept frame and palette (null while none is kept).
BITMAP* transition_screen();
const RGB* transition_palette();

// The game screen's height in game units: the game's base height when it is
// above 240; else 240 when the player wants letterboxing and the room is
// taller than 200 units; else 200.
int game_height_units();

// ---- Script commands.
// Ends a running SkipUntilCharacterStops; nothing more while a cutscene is
// skipped. 8-bit: fade_out_palette(speed, 0, 255); hi-colour:
// fade_out_hicolour(speed x 4) and the screen is marked faded out.
void FadeOut(int speed);
// Ends a running SkipUntilCharacterStops; unless a cutscene is skipped,
// fade_in_screen(speed).
void FadeIn(int speed);
// 0 to 4, else the fatal error "!SetScreenTransition: invalid transition
// type"; sets PlayState::fade_effect.
void SetScreenTransition(int type);

}  // namespace gfx
