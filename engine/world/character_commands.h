// The script commands that act on characters: views and animation, walking
// and turning, following, the player character, speeds, colours, flags,
// baselines and transparency. Each checks its arguments and ends the game
// with a message naming the command.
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
void MoveCharacterStraight(int character, int x, int y);
void MoveCharacterPath(int character, int x, int y);
void MoveCharacterToObject(int character, int object);
// Turns to face (x, y); with game option 27 a gradual turn that blocks.
void FaceLocation(int character, int x, int y);
void FaceCharacter(int character, int other);

// The view and animation commands (views 1-based).
void SetCharacterView(int character, int view);
void ReleaseCharacterView(int character);
void SetCharacterFrame(int character, int view, int loop, int frame);
void SetCharacterViewEx(int character, int view, int loop, int align);
void SetCharacterViewOffset(int character, int view, int x_offset, int y_offset);
void ChangeCharacterView(int character, int view);
void SetCharacterSpeechView(int character, int view);
void SetCharacterBlinkView(int character, int view, int interval);
// A view of 0 or below disables the idle view.
void SetCharacterIdle(int character, int view, int delay);
void AnimateCharacter(int character, int loop, int speed, int repeat);
void AnimateCharacterEx(int character, int loop, int speed, int repeat, int direction, int blocking);
void SetFrameSound(int view, int loop, int frame, int sound);

// Following (leader -1: stop), the player character and the settings.
void FollowCharacterEx(int character, int leader, int distance, int eagerness);
void FollowCharacter(int character, int leader);
void SetPlayerCharacter(int character);
int GetPlayerCharacter();
void SetCharacterSpeed(int character, int speed);
void SetCharacterSpeedEx(int character, int x_speed, int y_speed);
void SetTalkingColor(int character, int colour);
void SetCharacterBaseline(int character, int baseline);
void SetCharacterTransparency(int character, int amount);
void SetCharacterClickable(int character, int clickable);
void SetCharacterIgnoreWalkbehinds(int character, int ignore);
void SetCharacterIgnoreLight(int character, int ignore);
void SetCharacterProperty(int character, int bits, int value);

}  // namespace world
