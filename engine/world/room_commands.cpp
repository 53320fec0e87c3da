#include "world/room_commands.h"

#include "world/room.h"

namespace world {

namespace {

const ScriptCommand kRoomCommands[] = {
    {"CallRoomScript", script_command<&CallRoomScript>},
    {"HasPlayerBeenInRoom", script_command<&HasPlayerBeenInRoom>},
    {"NewRoom", script_command<&NewRoom>},
    {"NewRoomEx", script_command<&NewRoomEx>},
    {"ResetRoom", script_command<&ResetRoom>},
    {"SetRestartPoint", script_command<&SetRestartPoint>},
};

}  // namespace

ScriptCommandTable room_script_commands() { return kRoomCommands; }

}  // namespace world
