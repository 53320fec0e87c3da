// A new game. After a game data file is loaded, reset_game_state_after_load
// turns the loaded records into a playable start: what the editor stored in
// game units is scaled to screen pixels, the characters and the game state
// record take their defaults, the sprites that must always be at hand are
// locked and the translation is loaded. begin_new_game then starts play: the
// global script's "game_start", the player's first room, the frames that run
// the room's entry events, and the restart point.
#pragma once

namespace core {

// The room shown when the new game's first frames ran; -1 before.
extern int starting_room;

// Locks in the sprite cache the sprite of every frame of every loop of view
// `view` (0-based, as records store it); a view the game lacks locks nothing.
void preload_view_sprites(int view);

void reset_game_state_after_load();
void begin_new_game();

}  // namespace core
