/*
 * Pairs each room command's script name with its C++ function, wrapped by the script_command
 * template so all entries share one type, and hands the table out through one accessor.
 */
#include "world/room_commands.h"

#include "world/room.h"

namespace world {

namespace {

const script::ScriptCommand kRoomCommands[] = {
    {"CallRoomScript", script::script_command<&CallRoomScript>},
    {"HasPlayerBeenInRoom", script::script_command<&HasPlayerBeenInRoom>},
    {"NewRoom", script::script_command<&NewRoom>},
    {"NewRoomEx", script::script_command<&NewRoomEx>},
    {"ResetRoom", script::script_command<&ResetRoom>},
    {"SetRestartPoint", script::script_command<&SetRestartPoint>},
};

}  // namespace

script::ScriptCommandTable room_script_commands() { return kRoomCommands; }

}  // namespace world
