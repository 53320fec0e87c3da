// Custom properties of characters, inventory items, the room, its hotspots
// and objects as scripts read them, and GetGameParameter's facts about
// sprites and views.
#pragma once

#include <cstdint>

#include "data/properties.h"
#include "script/script_api.h"

namespace world {

// A number property of `values` (else the schema's default), read as a
// decimal integer; a name not in the schema or a text property ends the game.
int get_int_property(const data::PropertyValues& values, const char* name);
// A text property of `values` (else the default) into `buffer`; the same checks.
void get_text_property(const data::PropertyValues& values, const char* name, const script::ScriptBuffer& buffer);

int32_t script_GetGameParameter(int32_t code, int32_t a, int32_t b, int32_t c);

script::ScriptCommandTable property_script_commands();

}  // namespace world
