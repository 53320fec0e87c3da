// The debugging keys' screens: the debug console on show, the room's
// information (Ctrl+D) and the engine's (Ctrl+V, Debug(1, 0)).
#pragma once

#include <string>

namespace core {

// Shows or hides the debug console (the backquote key in debug mode).
void toggle_debug_console();

// The room information's two boxes: the room, the player and the first 8
// objects; then the characters in the room. "[" breaks a line.
std::string room_information_text();
std::string room_characters_text();
// Ctrl+D in debug mode: both boxes, one after the other.
void show_room_information();
void show_engine_information();

}  // namespace core
