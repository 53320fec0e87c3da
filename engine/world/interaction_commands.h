// The commands that start interactions from the world: a click's location
// turned into a walk or the interaction of what lies there, the Run...
// Interaction commands for hotspots, objects, characters and regions, and the
// dry runs that answer whether a click would run anything.
#pragma once

#include "script/script_api.h"

namespace world {

script::ScriptCommandTable interaction_script_commands();

// The object / character at a room point run for `mode`; 0 when none is
// there, else 1.
int check_click_on_object(int x, int y, int mode);
int check_click_on_character(int x, int y, int mode);

int RunObjectInteraction(int object, int mode);
int RunCharacterInteraction(int character, int mode);
int RunHotspotInteraction(int hotspot, int mode);
int RunRegionInteraction(int region, int event);
void ProcessClick(int x, int y, int mode);
int IsInteractionAvailable(int x, int y, int mode);
int IsInventoryInteractionAvailable(int item, int mode);

}  // namespace world
