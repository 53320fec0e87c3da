// The script commands that walk characters, and the view and animation
// routines that the characters' update shares with the view commands.
#pragma once

#include "script/script_api.h"

namespace world {

script::ScriptCommandTable character_script_commands();

// SetCharacterView: locks character `character` to view `view` (1-based).
void set_character_view(int character, int view);
// ReleaseCharacterView: back to the character's own view.
void release_character_view(int character);
// Starts loop `loop` of the character's view; `from_idle` keeps the idle
// animation going, `backwards` 1 plays the loop from its end.
void animate_character(int character, int loop, int speed, int repeat, bool from_idle, int backwards);

// The walking commands.
void StopMoving(int character);
void MoveCharacter(int character, int x, int y);
void MoveCharacterDirect(int character, int x, int y);
void MoveCharacterBlocking(int character, int x, int y, int direct);
void MoveCharacterToHotspot(int character, int hotspot);

}  // namespace world
