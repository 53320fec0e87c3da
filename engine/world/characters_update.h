// Characters: the per-frame update (turning, walking, animating, bumping into
// solid characters, following and idle views) and the stop routine that
// commands and the update share.
#pragma once

#include "data/character.h"

namespace world {

struct MoveList;

// Walking loops: 0 down, 1 left, 2 right, 3 up, 4 down-right, 5 up-right,
// 6 down-left, 7 up-left.
// The follow_info of an exact follower.
constexpr int kExactFollower = 32766;
constexpr int kMaxExactFollowers = 30;

// Set when a character stops walking; cleared after each frame's characters.
extern int any_character_stopped;

// StopMoving: ends the walk of `character` (frame 0).
void stop_moving(int character);

// Once per frame unless the game is paused.
void update_objects_and_characters();

// y - z: where the character is drawn (its baseline: data::character_baseline).
int character_effective_y(const data::Character& c);
// The size it was last drawn at, else its frame's sprite size (screen pixels).
int character_drawn_width(int character);
int character_drawn_height(int character);
// The walkable area under its feet.
int walkable_area_under_character(const data::Character& c);
// 1 when its view has fewer than 8 loops or it has no diagonal loops; 2 when
// loop 4 has fewer than 2 frames; else 0 (diagonal loops are used).
int diagonal_loop_mode(const data::Character& c);
bool view_has_vertical_loops(const data::Character& c);
// The loop for the stage of `list` being entered; shown at once or through a
// gradual turn.
int choose_direction_loop(const MoveList& list, data::Character& c);
void turn_character_gradually(data::Character& c, int target_loop, int diagonal_mode);
// Movement steps this frame (-1 a half step) from the zoom and walk_counter.
int movement_steps_this_frame(int character);
// One move along the character's move list; true when it bumped into a
// solid character (then the step is undone and it waits).
bool character_move_step(int character);
// The solid walking character whose foot rectangle holds the feet of
// `character`, -1 none.
int find_blocking_character(int character);
bool inside_blocking_rectangle(int other, const data::Character& c);
// The columns of the foot rectangle of `other` (its rows are y - 2 to y + 3).
void character_foot_columns(int other, int* left, int* width);
// Plays the view frame's sound, when it has one, as a sound effect.
void play_frame_sound(int view, int loop, int frame);

}  // namespace world
