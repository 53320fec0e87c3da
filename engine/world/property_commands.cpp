/*
 * Answers script queries about custom properties and about sprite and view data. A property
 * command first finds the owner's value set, ending the game on a bad number, then looks the name
 * up in the game's schema and falls back to the schema's default. Values are kept as text, and the
 * number commands parse them on each call. GetGameParameter is separate: a code picks the fact,
 * and the other arguments are read according to that code.
 */
#include "world/property_commands.h"

#include <climits>
#include <string>

#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"

namespace world {

namespace {

// Leading blanks, an optional sign, then the digits up to the first other
// character; 0 when there are none. Values beyond an int stop at its limits.
int read_decimal(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') text++;
  bool negative = false;
  // Either sign is stepped over, but only a minus is remembered, so "+7" reads as 7 and "-42abc"
  // as -42.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    v = v * 10 + (*text - '0');
    // Capping after each digit keeps the next multiplication by 10 from overflowing. The cap is
    // one above INT_MAX so that "-2147483648" still comes out right; without a minus the same
    // digits are cut to 2147483647 below.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

// The value text of a property the schema has, of the kind the command reads.
const char* property_text(const data::PropertyValues& values, const char* name, bool text, const char* command,
                          const char* other_command) {
  const data::PropertySchema& schema = data::game_definition.property_schema;
  // The schema decides whether a property exists, so a value stored under a name the schema lacks
  // is never read.
  const int p = schema.find_property(name);
  if (p < 0) {
    base::shutdown_with_message(std::string("!") + command +
                                ": no such property found in schema. Make sure you are using the property's name, "
                                "and not its description, when calling this command.");
  }
  // Fails in both directions: a number command on a text property, and a text command on any other
  // type. The message names the command to use instead.
  if ((schema.types[p] == data::kPropertyTypeText) != text) {
    base::shutdown_with_message(std::string("!") + command + ": need to use " + other_command + " for a " +
                                (text ? "non-text" : "text") + " property");
  }
  const char* v = values.get_value(name);
  // An owner without its own value gets the schema's default, and an empty text if there is no
  // default. A number command then reads that empty text as 0.
  if (v == nullptr) v = schema.defaults[p] ? schema.defaults[p].get() : "";
  return v;
}

}  // namespace

// The schema errors name GetProperty whichever command was called, since only the owner checks
// receive the real command name.
int get_int_property(const data::PropertyValues& values, const char* name) {
  return read_decimal(property_text(values, name, false, "GetProperty", "GetPropertyString"));
}

void get_text_property(const data::PropertyValues& values, const char* name, const script::ScriptBuffer& buffer) {
  buffer.write(property_text(values, name, true, "GetPropertyText", "GetProperty"));
}

namespace {

// The value sets by owner; a number outside its table ends the game.
const data::PropertyValues& character_values(int32_t c, const char* command, const char* message) {
  // The count comes from the game data and the second limit from the fixed table, so a count
  // larger than the table cannot lead past its end.
  if (c < 0 || c >= data::game_definition.character_count || c >= data::kMaxCharacters)
    base::shutdown_with_message(std::string("!") + command + ": " + message);
  return data::game_definition.character_properties[c];
}
const data::PropertyValues& item_values(int32_t item, const char* command) {
  // Checked against the table's capacity only, so a number beyond the items the game defines
  // passes as long as it fits the table.
  if (item < 0 || item >= data::kMaxInventoryItems)
    base::shutdown_with_message(std::string("!") + command + ": invalid inventory item");
  return data::game_definition.inventory_properties[item];
}
const data::PropertyValues& hotspot_values(int32_t hotspot, const char* command) {
  if (hotspot < 0 || hotspot >= data::kMaxHotspots)
    base::shutdown_with_message(std::string("!") + command + ": invalid hotspot");
  return data::current_room.hotspot_properties[hotspot];
}
const data::PropertyValues& object_values(int32_t object, const char* command) {
  // Uses the object count of the loaded room data, capped by the size of the property table.
  if (object < 0 || object >= data::current_room.object_count || object >= data::kMaxRoomObjects)
    base::shutdown_with_message(std::string("!") + command + ": invalid object");
  return data::current_room.object_properties[object];
}

int32_t GetCharacterProperty(int32_t c, script::ScriptString name) {
  // The owner is checked while the arguments are evaluated, so a bad character number is reported
  // before an unknown property name. The commands below work the same way.
  return get_int_property(character_values(c, "GetCharacterProperty", "invalid cjaracter"), name.text);
}
int32_t GetInvProperty(int32_t item, script::ScriptString name) {
  return get_int_property(item_values(item, "GetInvProperty"), name.text);
}
int32_t GetRoomProperty(script::ScriptString name) {
  // The loaded room is the only possible owner, so there is no number to check.
  return get_int_property(data::current_room.room_properties, name.text);
}
int32_t GetHotspotProperty(int32_t hotspot, script::ScriptString name) {
  return get_int_property(hotspot_values(hotspot, "GetHotspotProperty"), name.text);
}
int32_t GetObjectProperty(int32_t object, script::ScriptString name) {
  return get_int_property(object_values(object, "GetObjectProperty"), name.text);
}
void GetCharacterPropertyText(int32_t c, script::ScriptString name, script::ScriptBuffer buffer) {
  get_text_property(character_values(c, "GetCharacterPropertyText", "invalid character"), name.text, buffer);
}
void GetInvPropertyText(int32_t item, script::ScriptString name, script::ScriptBuffer buffer) {
  get_text_property(item_values(item, "GetInvPropertyText"), name.text, buffer);
}
void GetRoomPropertyText(script::ScriptString name, script::ScriptBuffer buffer) {
  get_text_property(data::current_room.room_properties, name.text, buffer);
}
void GetHotspotPropertyText(int32_t hotspot, script::ScriptString name, script::ScriptBuffer buffer) {
  get_text_property(hotspot_values(hotspot, "GetHotspotPropertyText"), name.text, buffer);
}
void GetObjectPropertyText(int32_t object, script::ScriptString name, script::ScriptBuffer buffer) {
  get_text_property(object_values(object, "GetObjectPropertyText"), name.text, buffer);
}

// Marked noreturn so that functions with a result can end on it, as the default case of
// script_GetGameParameter does.
[[noreturn]] void parameter_error(const char* what) {
  base::shutdown_with_message(std::string("!GetGameParameter: ") + what);
}

const data::View& checked_view(int32_t view) {
  // Scripts number views from 1, so view 1 is views[0], and 0 is refused.
  if (view < 1 || view > static_cast<int>(data::views.size())) parameter_error("invalid view specified");
  return data::views[static_cast<size_t>(view - 1)];
}
// Ends the game for a loop the view lacks. The count is held between 0 and the table's size and
// includes a closing run-on marker.
int loop_frames(const data::View& v, int32_t loop) {
  const int loops = v.loop_count < 0 ? 0 : (v.loop_count > data::kMaxLoops ? data::kMaxLoops : v.loop_count);
  if (loop < 0 || loop >= loops) parameter_error("invalid loop specified");
  const int n = v.frame_counts[loop];
  return n < 0 ? 0 : (n > data::kMaxFrames ? data::kMaxFrames : n);
}
const data::ViewFrame& checked_frame(int32_t view, int32_t loop, int32_t frame) {
  // The view is checked first, then the loop inside loop_frames, then the frame, so the first bad
  // argument decides the message.
  const data::View& v = checked_view(view);
  if (frame < 0 || frame >= loop_frames(v, loop)) parameter_error("invalid frame specified");
  return v.frames[loop][frame];
}
// A last frame with sprite -1 means that the animation goes on in the next loop. An empty loop
// does not run on.
bool runs_on(const data::View& v, int32_t loop) {
  const int n = loop_frames(v, loop);
  return n > 0 && v.frames[loop][n - 1].sprite == -1;
}

}  // namespace

int32_t script_GetGameParameter(int32_t code, int32_t a, int32_t b, int32_t c) {
  switch (code) {
    case 1:
    case 2: {
      if (a < 0 || a >= data::kMaxSprites) parameter_error("invalid slot number specified");
      // Sizes are given in script coordinates: a sprite 64 pixels wide with multiplier 2 reports
      // 32.
      if (code == 1) return gfx::sprite_width[a] / gfx::resolution_multiplier_x;
      return gfx::sprite_height[a] / gfx::resolution_multiplier_y;
    }
    case 3:
      return checked_view(a).loop_count;
    case 4: {
      const data::View& v = checked_view(a);
      // The marker is not a picture, so it is left out: 8 entries ending in a marker report 7
      // frames.
      return loop_frames(v, b) - (runs_on(v, b) ? 1 : 0);
    }
    case 5:
      return runs_on(checked_view(a), b) ? 1 : 0;
    case 6:
      return checked_frame(a, b, c).delay;
    case 7:
      // The frame check still counts the marker, so asking for that last entry is valid and
      // returns -1.
      return checked_frame(a, b, c).sprite;
    case 8:
      return checked_frame(a, b, c).sound;
    default:
      parameter_error("unknown parameter specified");
  }
}

namespace {

// Pairs each script name with its function. The names are what scripts use; GetGameParameter is
// the one whose function has a different name.
const script::ScriptCommand kPropertyCommands[] = {
    {"GetCharacterProperty", script::script_command<&GetCharacterProperty>},
    {"GetInvProperty", script::script_command<&GetInvProperty>},
    {"GetRoomProperty", script::script_command<&GetRoomProperty>},
    {"GetHotspotProperty", script::script_command<&GetHotspotProperty>},
    {"GetObjectProperty", script::script_command<&GetObjectProperty>},
    {"GetCharacterPropertyText", script::script_command<&GetCharacterPropertyText>},
    {"GetInvPropertyText", script::script_command<&GetInvPropertyText>},
    {"GetRoomPropertyText", script::script_command<&GetRoomPropertyText>},
    {"GetHotspotPropertyText", script::script_command<&GetHotspotPropertyText>},
    {"GetObjectPropertyText", script::script_command<&GetObjectPropertyText>},
    {"GetGameParameter", script::script_command<&script_GetGameParameter>},
};

}  // namespace

script::ScriptCommandTable property_script_commands() { return kPropertyCommands; }

}  // namespace world
