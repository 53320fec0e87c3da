// A new game. After a game data file is loaded, reset_game_state_after_load
// turns the loaded records into a playable start: what the editor stored in
// game units is scaled to screen pixels, the characters and the game state
// record take their defaults, the sprites that must always be at hand are
// locked and the translation is loaded. begin_new_game then starts play: the
// global script's "game_start", the player's first room, the frames that run
// the room's entry events, and the restart point.
#pragma once

#include <functional>
#include <string>

namespace core {

// The room shown when the new game's first frames ran; -1 before.
extern int starting_room;

// The steps of other parts that a new game calls at their places. An empty
// member means the part is not built yet and the step is skipped.
struct NewGameHooks {
  // Room rendering: the bitmaps of the 20 room-object image caches are forgotten.
  std::function<void()> forget_object_image_caches;
  // GUI runtime: GUI `gui`'s cached bitmap becomes a new one of its (scaled)
  // size at the mode's colour depth.
  std::function<void(int gui)> create_gui_bitmap;
  // Sound effects: the sound numbers of channels 0 to 5 become -1.
  std::function<void()> reset_channel_sound_numbers;
  // Translations: loads "<name>.tra".
  std::function<void(const std::string& name)> load_translation;
  // Inventory: rebuilds the player's inventory list (UpdateInventory).
  std::function<void()> update_inventory;
  // Saved games: saves slot `slot` with `description` (the restart point).
  std::function<void(int slot, const char* description)> save_game_slot;
};
NewGameHooks& new_game_hooks();

// Locks in the sprite cache the sprite of every frame of every loop of view
// `view` (0-based, as records store it); a view the game lacks locks nothing.
void preload_view_sprites(int view);

void reset_game_state_after_load();
void begin_new_game();

}  // namespace core
