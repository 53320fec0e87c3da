// The debugging keys' screens: the debug console on show, the room's
// information (Ctrl+D) and the engine's (Ctrl+V, Debug(1, 0)).
#pragma once

namespace core {

void toggle_debug_console();
void show_room_information();
void show_engine_information();

}  // namespace core
