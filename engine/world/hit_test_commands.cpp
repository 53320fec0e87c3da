/*
 * Binds script command names to the hit-test functions and adapts the one query that returns text.
 * The other entries go straight to functions that take and return plain integers. GetLocationName
 * is defined here because its result lands in script memory: it checks the address, asks how much
 * room the buffer has, and lets location_name_at write there directly.
 */
#include "world/hit_test_commands.h"

#include "base/fatal.h"
#include "script/script_memory.h"
#include "world/hit_test.h"

namespace world {

namespace {

const script::ScriptCommand kHitTestCommands[] = {
    {"AreCharObjColliding", script::script_command<&AreCharObjColliding>},
    {"AreCharactersColliding", script::script_command<&AreCharactersColliding>},
    {"AreObjectsColliding", script::script_command<&AreObjectsColliding>},
    {"AreThingsOverlapping", script::script_command<&AreThingsOverlapping>},
    {"GetCharacterAt", script::script_command<&GetCharacterAt>},
    {"GetHotspotAt", script::script_command<&GetHotspotAt>},
    {"GetHotspotPointX", script::script_command<&GetHotspotPointX>},
    {"GetHotspotPointY", script::script_command<&GetHotspotPointY>},
    {"GetLocationName", script::script_command<&GetLocationName>},
    {"GetLocationType", script::script_command<&GetLocationType>},
    {"GetObjectAt", script::script_command<&GetObjectAt>},
    {"GetWalkableAreaAt", script::script_command<&GetWalkableAreaAt>},
};

}  // namespace

script::ScriptCommandTable hit_test_script_commands() { return kHitTestCommands; }

void GetLocationName(int x, int y, int32_t buffer) {
  if (buffer <= 4096)
    base::shutdown_with_message("!String argument was null: make sure you pass a string, not an int, as a buffer");
  // The copy is bounded by the script's buffer (200 bytes, 30 in a
  // character record).
  const uint32_t limit = script::script_string_limit(buffer);
  // The pointer is requested for the same limit that location_name_at is then given, so the two
  // must change together. A null pointer skips the query too, leaving location_under_mouse as it
  // was.
  char* out = reinterpret_cast<char*>(script::script_buffer(buffer, limit));
  if (!out) return;
  location_name_at(x, y, out, static_cast<int>(limit));
}

}  // namespace world
